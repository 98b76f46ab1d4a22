/*
 * Builds the preprocessing page: an image-info box, a palette group holding the black-and-white
 * conversion command, and a filters group holding despeckle and spot removal. Each button is wired
 * to a main-window slot. OnImageChanged reads the document image's bit depth and enables the
 * buttons from it. It runs on the main window's image-changed signal and again each time the
 * program shows the page, so the buttons match whatever image is current.
 */
#include "ui/QSPP2AdvancedMode.h"

#include <QCommandLinkButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ui/MainWindow.h"
#include "ui/QImageInfoGB.h"

namespace
{
// Makes one command-link button with a resource icon; every button on this page uses the 26 by 24
// icon size.
QCommandLinkButton* NewCommand(const QString& text, const QString& description, const QString& icon,
                               QWidget* parent)
{
    auto* button = new QCommandLinkButton(text, description, parent);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(26, 24));
    return button;
}
}  // namespace

QSPP2AdvancedMode::QSPP2AdvancedMode(MainWindow* mainWindow, QWidget* parent)
    : QSPP(QStringLiteral("Image preprocessing"), mainWindow, parent)
{
    // Without a main window nothing triggers a refresh on image change, and OnImageChanged works
    // on an empty image.
    if (m_mainWindow != nullptr)
        connect(m_mainWindow, SIGNAL(SignalImageChanged()), this, SLOT(OnImageChanged()));
    m_pageLayout->setSpacing(20);
    m_pageLayout->addWidget(m_imageInfo);
    m_imageInfo->show();

    m_paletteGroup = new QGroupBox(QStringLiteral("Image pallete transformations:"), this);
    m_paletteGrid = new QGridLayout(m_paletteGroup);
    m_convertButton = NewCommand(
        QStringLiteral("Convert to Black-and-White"),
        QStringLiteral("Convert to Black-and-White 1 bpp image by threshold. It is a good method for drawings."),
        QStringLiteral(":/images/raster_convert_to_BW_26_24.png"), m_paletteGroup);
    m_paletteGrid->addWidget(m_convertButton, 0, 0);
    m_pageLayout->addWidget(m_paletteGroup);

    m_filtersGroup = new QGroupBox(QStringLiteral("Image filters (optional):"), this);
    m_filtersGrid = new QGridLayout(m_filtersGroup);
    m_despeckleButton = NewCommand(QStringLiteral("Despeckle"), QStringLiteral("Remove some speckles in image"),
                                   QStringLiteral(":/images/raster_despeckle_26_24.png"), m_filtersGroup);
    m_removeSpotsButton =
        NewCommand(QStringLiteral("Remove Isolated Spots"), QStringLiteral("Remove isolated spots in image"),
                   QStringLiteral(":/images/raster_remove_isolated_spot_26_24.png"), m_filtersGroup);
    m_filtersGrid->addWidget(m_despeckleButton, 0, 0);
    m_filtersGrid->addWidget(m_removeSpotsButton, 1, 0);
    m_pageLayout->addWidget(m_filtersGroup);

    if (m_mainWindow != nullptr) {
        connect(m_convertButton, SIGNAL(clicked()), m_mainWindow, SLOT(OnRasterConvertToBW()));
        connect(m_despeckleButton, SIGNAL(clicked()), m_mainWindow, SLOT(OnRasterDespeckle()));
        connect(m_removeSpotsButton, SIGNAL(clicked()), m_mainWindow, SLOT(OnRasterSpotsRemove()));
    }
    // The empty label with stretch 100 takes the leftover height, so the groups stay packed at the
    // top.
    m_pageLayout->addWidget(new QLabel(this), 100);
    hide();
}

void QSPP2AdvancedMode::OnImageChanged()
{
    // With no main window this is a null QImage, whose depth is 0.
    const QImage image = m_mainWindow != nullptr ? *m_mainWindow->Document().GetImage() : QImage();
    const int depth = image.depth();
    // Depths of 1 to 8 bits count as convertible. For example, an 8-bit image gives true, while a
    // 32-bit image and a null image (depth 0) give false.
    m_isConvertible = depth >= 1 && depth <= 8;
    m_imageInfo->SetImageInfo(image);
    // Conversion is offered for any depth above 1, and the two filters only for 1-bit images. For
    // example, depth 24 enables only Convert, depth 1 enables only the filters, and depth 0
    // enables none.
    m_convertButton->setEnabled(depth > 1);
    m_despeckleButton->setEnabled(depth == 1);
    m_removeSpotsButton->setEnabled(depth == 1);
}

void QSPP2AdvancedMode::showEvent(QShowEvent* event)
{
    // Only shows made by the program, such as a page switch, refresh the buttons; spontaneous
    // shows from the window system skip it.
    if (!event->spontaneous())
        OnImageChanged();
}
