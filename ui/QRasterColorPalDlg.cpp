/*
 * Reduces the image to a clustered palette. SetImage copies the whole image into a raster and
 * empties a cache of 256 palettes. ApplyFilter runs for both the preview and OK: it takes the
 * colour count from the spin box, clusters that raster once per count and reuses the cached
 * palette afterwards. It then maps its own image onto the palette and hands the palette to the
 * palette widget. The slider only moves the spin box, and the spin box refreshes the preview.
 */
#include "ui/QRasterColorPalDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>

#include "app/CAppSettings.h"
#include "app/WaitCursor.h"
#include "raster/ClusterColors.h"
#include "raster/CxRasterToQImage.h"
#include "raster/MapToPalette.h"
#include "raster/QImageToCxRaster.h"
#include "ui/QPalWidget.h"

namespace
{
constexpr int kMaxColours = 256;
constexpr int kClusterIterations = 10;
constexpr int kMinRegion = 5;
} // namespace

QRasterColorPalDlg::QRasterColorPalDlg(QWidget* parent) : QRasterBaseDlg(parent)
{
    CreateControls();
}

int QRasterColorPalDlg::CreateControls()
{
    m_palWidget = new QPalWidget(this);

    m_slider = new QSlider(Qt::Horizontal, this);
    // The slider and the spin box share the range 2 to kMaxColours, so every count they allow has
    // a slot in the cache.
    m_slider->setRange(2, kMaxColours);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(16);
    m_slider->setValue(8);

    m_colorLabel = new QLabel(tr("Color number:"), this);
    m_colorLabel->setAlignment(Qt::AlignLeft);

    m_spin = new QSpinBox(this);
    m_spin->setRange(2, kMaxColours);
    m_spin->setSingleStep(1);

    m_smooth = new QCheckBox(QStringLiteral("Smooth"), this);
    m_smooth->setChecked(AppSettings().IsPalSmooth);
    m_correctGrad = new QCheckBox(QStringLiteral("Correct Gradient"), this);
    m_correctGrad->setChecked(AppSettings().IsPalCorrectGrad);

    connect(m_slider, SIGNAL(valueChanged(int)), this, SLOT(CatchColorNumberFromSlider(int)));
    connect(m_spin, SIGNAL(valueChanged(int)), this, SLOT(CatchColorNumberFromSpinBox(int)));

    QGridLayout* grid = ParamGrid();
    grid->setSpacing(20);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->addWidget(m_colorLabel, 0, 0);
    grid->addWidget(m_slider, 0, 1);
    grid->addWidget(m_spin, 0, 2);
    grid->addWidget(m_smooth, 1, 0);
    grid->addWidget(m_correctGrad, 1, 1);
    grid->addWidget(m_palWidget, 2, 0, 1, 2);
    return 0;
}

int QRasterColorPalDlg::SetImage(QImage* image)
{
    m_source.Destroy();
    if (image)
        QImageToCxRaster(*image, m_source);
    // A new image makes every palette clustered from the old one stale.
    m_cache.assign(kMaxColours, {});
    return QRasterBaseDlg::SetImage(image);
}

int QRasterColorPalDlg::CachedPaletteCount() const
{
    return static_cast<int>(std::count_if(m_cache.begin(), m_cache.end(),
                                          [](const std::vector<RGBQUAD>& p) { return !p.empty(); }));
}

void QRasterColorPalDlg::CatchColorNumberFromSlider(int v)
{
    m_spin->setValue(v);
}

void QRasterColorPalDlg::CatchColorNumberFromSpinBox(int /*n*/)
{
    UpdateDestView();
    m_palWidget->update();
    update();
}

void QRasterColorPalDlg::paintEvent(QPaintEvent* /*event*/) {}

int QRasterColorPalDlg::ApplyFilter(QImage* image)
{
    if (!image || image->isNull())
        return 0;
    CWaitCursor wait;
    // A filter run before any image was set still finds a cache to consult.
    if (m_cache.size() != kMaxColours)
        m_cache.assign(kMaxColours, {});
    // Clamping keeps the slot index inside the cache; for example, a count of 16 reads
    // m_cache[15].
    const int n = std::max(1, std::min(kMaxColours, m_spin->value()));
    std::vector<RGBQUAD>& cached = m_cache[static_cast<size_t>(n - 1)];
    std::string log;
    // An empty slot means the count has not been clustered yet. A clustering that leaves m_palette
    // empty also leaves the slot empty, so the next call clusters again.
    if (cached.empty())
    {
        ClusterColors(m_source, n, kClusterIterations, m_palette, log);
        cached = m_palette;
    }
    else
    {
        m_palette = cached;
    }

    CxRaster src, dst;
    QImageToCxRaster(*image, src);
    MapToPalette(src, dst, m_palette, 0, 0, kMinRegion, log);
    // When the mapping result is invalid, the image is left unchanged, yet the palette widget
    // still receives the new palette.
    if (dst.IsValid())
        CxRasterToQImage(dst, *image);
    m_palWidget->SetPalette(&m_palette);
    return 0;
}
