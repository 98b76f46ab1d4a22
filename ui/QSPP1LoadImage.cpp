/*
 * Builds the load page: one tall command-link button that calls the main window's file-open slot
 * when clicked. Its caption follows the image info the main window signals, and an empty info
 * string brings back the open prompt with the accepted formats.
 */
#include "ui/QSPP1LoadImage.h"

#include <QCommandLinkButton>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/MainWindow.h"

QSPP1LoadImage::QSPP1LoadImage(MainWindow* mainWindow, QWidget* parent)
    : QSPP(QStringLiteral("Load Image"), mainWindow, parent)
{
    m_openButton = new QCommandLinkButton(this);
    // Runs after the button exists, because the slot writes to m_openButton; it gives the button
    // its prompt text before the page is laid out.
    OnImageInfo(QString());
    m_openButton->setIcon(QIcon(QStringLiteral(":/images/file_open.png")));
    m_openButton->setIconSize(QSize(24, 24));
    m_openButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    m_openButton->setFixedHeight(200);
    m_pageLayout->addWidget(m_openButton);
    if (m_mainWindow != nullptr) {
        // Without a main window the button does nothing and its text stays at the prompt.
        connect(m_openButton, SIGNAL(clicked()), m_mainWindow, SLOT(OnFileOpen()));
        connect(m_mainWindow, SIGNAL(SignalImageInfo(const QString&)), this, SLOT(OnImageInfo(const QString&)));
    }
    m_pageLayout->addWidget(new QLabel(this));
    hide();
}

void QSPP1LoadImage::OnImageInfo(const QString& info)
{
    if (info.isEmpty()) {
        m_openButton->setText(QStringLiteral("Open Raster Image"));
        m_openButton->setDescription(
            QStringLiteral("Opens raster image one of the following formats:\n\t - JPG\n\t - PNG\n\t - BMP"));
        return;
    }
    // Any non-empty info goes into the caption under a fixed heading, and the description is
    // cleared.
    m_openButton->setText(QStringLiteral("Open Raster Image\n\nImage info:\n") + info);
    m_openButton->setDescription(QString());
}
