/*
 * Builds a page of six preset command-link buttons under a caption. The buttons are kept in
 * m_presetButtons, and that order sets both each button's icon and its place in the layout. A
 * click reaches the main window only for the drawing button.
 */
#include "ui/QSPP2SimpleMode.h"

#include <QCommandLinkButton>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/MainWindow.h"

QSPP2SimpleMode::QSPP2SimpleMode(MainWindow* mainWindow, QWidget* parent)
    : QSPP(QStringLiteral("Simple Mode"), mainWindow, parent)
{
    m_presetsLabel = new QLabel(QStringLiteral("Presets:"), this);
    m_pageLayout->addWidget(m_presetsLabel);

    auto* outlineSplines = new QCommandLinkButton(QStringLiteral("Outline Splines"), this);
    auto* outline = new QCommandLinkButton(QStringLiteral("Outline"), this);
    auto* map = new QCommandLinkButton(QStringLiteral("Map"), this);
    auto* lineArtSplines = new QCommandLinkButton(QStringLiteral("LineArt Splines"), this);
    auto* lineArt =
        new QCommandLinkButton(QStringLiteral("LineArt"), QStringLiteral("Line Art preset description here"), this);
    auto* drawing =
        new QCommandLinkButton(QStringLiteral("Drawing"), QStringLiteral("Drawing preset description here"), this);
    // Order is drawing, line art, line art splines, map, outline, outline splines, and both loops
    // below depend on it.
    m_presetButtons = {drawing, lineArt, lineArtSplines, map, outline, outlineSplines};

    const QString folder = QStringLiteral(":/images/win");
    // Indexed in step with m_presetButtons, so this array must keep one entry per button; the last
    // three buttons share one icon.
    const char* const icons[] = {"/filenew.png", "/fileopen.png", "/zoomin.png",
                                 "/zoomout.png", "/zoomout.png",  "/zoomout.png"};
    for (int i = 0; i < m_presetButtons.size(); ++i)
        m_presetButtons[i]->setIcon(QIcon(folder + QLatin1String(icons[i])));

    // Only the drawing preset has a command of its own in the main window.
    if (m_mainWindow != nullptr)
        connect(drawing, SIGNAL(clicked()), m_mainWindow, SLOT(OnPresetDrawing()));
    // The stretch factor i + 1 runs from 1 to 6, so later buttons get a larger share of any extra
    // height.
    for (int i = 0; i < m_presetButtons.size(); ++i)
        m_pageLayout->addWidget(m_presetButtons[i], i + 1);
    drawing->setDefault(true);
    // The empty label with stretch 100 soaks up the remaining height below the buttons.
    m_pageLayout->addWidget(new QLabel(this), 100);
    hide();
}
