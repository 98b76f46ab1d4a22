/*
 * Builds the wizard's last page: one tall command-link button that calls the main window's
 * save-as-vector slot. The page starts hidden until the side panel's stack shows it.
 */
#include "ui/QSPP4SaveFile.h"

#include <QCommandLinkButton>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/MainWindow.h"

QSPP4SaveFile::QSPP4SaveFile(MainWindow* mainWindow, QWidget* parent)
    : QSPP(QStringLiteral("Save Vector"), mainWindow, parent)
{
    m_saveButton = new QCommandLinkButton(QStringLiteral("Save Vector"), this);
    m_saveButton->setIcon(QIcon(QStringLiteral(":/images/vector_save.png")));
    m_saveButton->setIconSize(QSize(24, 24));
    m_saveButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    m_saveButton->setFixedHeight(200);
    m_pageLayout->addWidget(m_saveButton);
    m_pageLayout->addWidget(new QLabel(this));
    // Without a main window the button is still built but does nothing when clicked.
    if (m_mainWindow != nullptr)
        connect(m_saveButton, SIGNAL(clicked()), m_mainWindow, SLOT(OnFileSaveAsVector()));
    hide();
}
