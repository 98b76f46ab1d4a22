/*
 * Builds the common part of a side panel page: a vertical layout, the image information and preset
 * boxes, and a style sheet read from the side panel resource bundle. The bundle is registered
 * once, on first use.
 */
#include "ui/QSPP.h"

#include <QFile>
#include <QVBoxLayout>

#include "ui/QImageInfoGB.h"
#include "ui/QPresetGB.h"

// Q_INIT_RESOURCE must be used outside any namespace.
static void RegisterSidePanelBundle()
{
    Q_INIT_RESOURCE(qf_sidepanel);
}

void EnsureSidePanelResources()
{
    // A function-local static is initialised only once, so the bundle is registered on the first
    // call however many calls follow.
    static const bool registered = (RegisterSidePanelBundle(), true);
    (void)registered;
}

QSPP::QSPP(const QString& title, MainWindow* mainWindow, QWidget* parent)
    : QWidget(parent), m_title(title), m_mainWindow(mainWindow)
{
    m_pageLayout = new QVBoxLayout(this);
    m_pageLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_imageInfo = new QImageInfoGB(this);
    m_presetBox = new QPresetGB(this);
    setStyleSheet(PageStyleSheet());
}

QString QSPP::PageStyleSheet()
{
    EnsureSidePanelResources();
    QFile file(QStringLiteral(":/QSS/SPP_GB.qss"));
    // The page gets no style sheet when the resource cannot be opened.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll());
}

void QSPP::CatchPresetChanged(int) {}

void QSPP::OnPresetSaveToBtn() {}

// The stacked widget sizes the pages; a page has nothing to rearrange itself.
void QSPP::resizeEvent(QResizeEvent*) {}
