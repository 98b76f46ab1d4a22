/*
 * Removes small spots from an image by converting it to a CxRaster, running
 * CVecEngine::FilterSpots with the black and white noise sizes and writing the result back into
 * the same image. Each size has a slider and a spin box from 0 to 20. The spin-box slot stores the
 * value, sets the preview margin and redraws, and the slider slot only forwards to the spin box.
 */
#include "ui/QRasterSpotRemoveDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>

#include "app/WaitCursor.h"
#include "engine/CVecEngine.h"
#include "raster/CxRasterToQImage.h"
#include "raster/QImageToCxRaster.h"

namespace
{
// Places one parameter row in columns 1 to 5, leaving column 0 of the grid empty.
void AddRow(QGridLayout* grid, int row, QLabel* label, QLabel* minLabel, QSlider* slider, QLabel* maxLabel,
            QSpinBox* spin)
{
    grid->addWidget(label, row, 1, Qt::AlignRight);
    grid->addWidget(minLabel, row, 2, Qt::AlignRight);
    grid->addWidget(slider, row, 3);
    grid->addWidget(maxLabel, row, 4, Qt::AlignLeft);
    grid->addWidget(spin, row, 5);
}
} // namespace

QRasterSpotRemoveDlg::QRasterSpotRemoveDlg(QWidget* parent) : QRasterBaseDlg(parent)
{
    m_blackNoise = 1;
    m_whiteNoise = 1;
    CreateControls();
}

int QRasterSpotRemoveDlg::CreateControls()
{
    // The sliders and spin boxes get their values before the connections are made, so construction
    // runs no slot.
    auto makeSlider = [this](int value) {
        auto* s = new QSlider(Qt::Horizontal, this);
        s->setRange(0, 20);
        s->setTickInterval(1);
        s->setTickPosition(QSlider::TicksBelow);
        s->setValue(value);
        return s;
    };
    auto makeSpin = [this](int value) {
        auto* s = new QSpinBox(this);
        s->setRange(0, 20);
        s->setSingleStep(1);
        s->setValue(value);
        return s;
    };
    m_blackLabel = new QLabel(QStringLiteral("Black noise:"), this);
    m_blackMin = new QLabel(QStringLiteral("0"), this);
    m_blackSlider = makeSlider(m_blackNoise);
    m_blackMax = new QLabel(QStringLiteral("20"), this);
    m_blackSpin = makeSpin(m_blackNoise);
    m_whiteLabel = new QLabel(QStringLiteral("White noise:"), this);
    m_whiteMin = new QLabel(QStringLiteral("0"), this);
    m_whiteSlider = makeSlider(m_whiteNoise);
    m_whiteMax = new QLabel(QStringLiteral("20"), this);
    m_whiteSpin = makeSpin(m_whiteNoise);

    connect(m_blackSpin, SIGNAL(valueChanged(int)), this, SLOT(CatchBlackNoiseFromSpinBox(int)));
    connect(m_blackSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchBlackNoiseFromSlider(int)));
    connect(m_whiteSpin, SIGNAL(valueChanged(int)), this, SLOT(CatchWhiteNoiseFromSpinBox(int)));
    connect(m_whiteSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchWhiteNoiseFromSlider(int)));

    AddRow(ParamGrid(), 0, m_blackLabel, m_blackMin, m_blackSlider, m_blackMax, m_blackSpin);
    AddRow(ParamGrid(), 1, m_whiteLabel, m_whiteMin, m_whiteSlider, m_whiteMax, m_whiteSpin);
    return 0;
}

void QRasterSpotRemoveDlg::CatchBlackNoiseFromSpinBox(int a)
{
    m_blackSlider->setValue(a);
    m_blackNoise = a;
    // The margin follows the larger of the two sizes: black 4 and white 7 give 7.
    SetMargin(std::max(a, m_whiteNoise));
    UpdateDestView();
}

void QRasterSpotRemoveDlg::CatchBlackNoiseFromSlider(int a) { m_blackSpin->setValue(a); }

void QRasterSpotRemoveDlg::CatchWhiteNoiseFromSpinBox(int a)
{
    m_whiteSlider->setValue(a);
    m_whiteNoise = a;
    SetMargin(std::max(m_blackNoise, a));
    UpdateDestView();
}

void QRasterSpotRemoveDlg::CatchWhiteNoiseFromSlider(int a) { m_whiteSpin->setValue(a); }

int QRasterSpotRemoveDlg::ApplyFilter(QImage* image)
{
    // A null or empty image is left unchanged, and 0 is reported either way.
    if (image == nullptr || image->isNull())
        return 0;
    // Lives until the method returns, so it spans the conversion, the filtering and the conversion
    // back.
    const CWaitCursor wait;
    CxRaster raster;
    QImageToCxRaster(*image, raster);
    {
        CVecEngine engine;
        engine.FilterSpots(raster, m_blackNoise, m_whiteNoise, 0);  // size mode 0: spots measured by box sides
    }
    CxRasterToQImage(raster, *image);
    return 0;
}
