/*
 * Segments an image into regions using a sigma, a colour tolerance and a gradient threshold. The
 * values are read from the application settings when the dialog opens and written back on OK. Each
 * value has a slider and a spin box; the spin-box slot stores it and redraws the preview, and the
 * slider slot only forwards to the spin box. ApplyFilter converts the image to a CxRaster, runs
 * SegmentImage with the fixed blur radius and writes the result back into the same image.
 */
#include "ui/QRasterSegmentationDlg.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

#include "app/CAppSettings.h"
#include "raster/CxRasterToQImage.h"
#include "raster/QImageToCxRaster.h"
#include "raster/SegmentImage.h"
#include "ui/AddSliderRow.h"

namespace
{
// The smart-blur radius the segmentation runs with.
constexpr int kBlurRadius = 10;
} // namespace

QRasterSegmentationDlg::QRasterSegmentationDlg(QWidget* parent) : QRasterBaseDlg(parent)
{
    CreateControls();
    const CAppSettings& settings = AppSettings();
    // Each setValue clamps the value into the control's range, so a stored tolerance of 300 shows
    // and runs as 255. A value that changes runs the spin-box slot, which also moves the slider
    // and redraws the preview.
    m_sigmaSpin->setValue(settings.SegmSigma);
    m_toleranceSpin->setValue(settings.SmartBlurTolerance);
    m_gradientSpin->setValue(settings.GradThreshold);
    // The settings file may hold values the controls cannot show; a control that did not
    // move (a value at or below its minimum) sends no signal. The filter runs with what
    // the controls show.
    m_sigma = m_sigmaSpin->value();
    m_colorTolerance = m_toleranceSpin->value();
    m_gradientThreshold = m_gradientSpin->value();
}

int QRasterSegmentationDlg::CreateControls()
{
    m_sigmaLabel = new QLabel(QStringLiteral("Smoothing factor:"), this);
    m_sigmaMin = new QLabel(QStringLiteral("0.0"), this);
    m_sigmaSlider = new QSlider(Qt::Horizontal, this);
    // The sigma slider counts tenths: 0 to 30 stands for 0.0 to 3.0.
    m_sigmaSlider->setRange(0, 30);
    m_sigmaMax = new QLabel(QStringLiteral("3.0"), this);
    m_sigmaSpin = new QDoubleSpinBox(this);
    m_sigmaSpin->setRange(0.0, 3.0);
    m_sigmaSpin->setDecimals(1);
    m_sigmaSpin->setSingleStep(0.1);

    m_toleranceLabel = new QLabel(QStringLiteral("Color tolerance:"), this);
    m_toleranceMin = new QLabel(QStringLiteral("0"), this);
    m_toleranceSlider = new QSlider(Qt::Horizontal, this);
    // The tolerance and gradient rows both run from 0 to 255 on slider and spin box alike, so the
    // slider value equals the stored value.
    m_toleranceSlider->setRange(0, 255);
    m_toleranceMax = new QLabel(QStringLiteral("255"), this);
    m_toleranceSpin = new QSpinBox(this);
    m_toleranceSpin->setRange(0, 255);
    m_toleranceSpin->setSingleStep(1);

    m_gradientLabel = new QLabel(QStringLiteral("Gradient threshold:"), this);
    m_gradientMin = new QLabel(QStringLiteral("0"), this);
    m_gradientSlider = new QSlider(Qt::Horizontal, this);
    m_gradientSlider->setRange(0, 255);
    m_gradientMax = new QLabel(QStringLiteral("255"), this);
    m_gradientSpin = new QSpinBox(this);
    m_gradientSpin->setRange(0, 255);
    m_gradientSpin->setSingleStep(1);

    connect(m_sigmaSpin, SIGNAL(valueChanged(double)), this, SLOT(CatchSigmaFromSpinBox(double)));
    connect(m_sigmaSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchSigmaFromSlider(int)));
    connect(m_toleranceSpin, SIGNAL(valueChanged(int)), this, SLOT(CatchColorToleranceFromSpinBox(int)));
    connect(m_toleranceSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchColorToleranceFromSlider(int)));
    connect(m_gradientSpin, SIGNAL(valueChanged(int)), this, SLOT(CatchGradientThresholdFromSpinBox(int)));
    connect(m_gradientSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchGradientThresholdFromSlider(int)));

    QGridLayout* grid = ParamGrid();
    AddSliderRow(grid, 0, m_sigmaLabel, m_sigmaMin, m_sigmaSlider, m_sigmaMax, m_sigmaSpin);
    AddSliderRow(grid, 1, m_toleranceLabel, m_toleranceMin, m_toleranceSlider, m_toleranceMax,
                 m_toleranceSpin);
    AddSliderRow(grid, 2, m_gradientLabel, m_gradientMin, m_gradientSlider, m_gradientMax,
                 m_gradientSpin);
    return 0;
}

void QRasterSegmentationDlg::CatchSigmaFromSpinBox(double x)
{
    // Rounds to the nearest tenth, so 0.7 held as 0.6999 lands on 7.
    m_sigmaSlider->setValue(int(x * 10.0 + 0.5));
    m_sigma = x;
    UpdateDestView();
}

void QRasterSegmentationDlg::CatchSigmaFromSlider(int v) { m_sigmaSpin->setValue(v / 10.0); }

void QRasterSegmentationDlg::CatchColorToleranceFromSpinBox(int a)
{
    m_toleranceSlider->setValue(a);
    m_colorTolerance = a;
    UpdateDestView();
}

void QRasterSegmentationDlg::CatchColorToleranceFromSlider(int v) { m_toleranceSpin->setValue(v); }

void QRasterSegmentationDlg::CatchGradientThresholdFromSpinBox(int a)
{
    m_gradientSlider->setValue(a);
    m_gradientThreshold = a;
    UpdateDestView();
}

void QRasterSegmentationDlg::CatchGradientThresholdFromSlider(int v) { m_gradientSpin->setValue(v); }

int QRasterSegmentationDlg::ApplyFilter(QImage* image)
{
    // A null or empty image is left alone and reports 0, as every path here does.
    if (image == nullptr || image->isNull())
        return 0;
    CxRaster raster;
    QImageToCxRaster(*image, raster);
    // Tolerance and threshold are held as doubles but are only ever set from int spin boxes, so
    // the int casts lose nothing.
    SegmentImage(raster, m_sigma, kBlurRadius, int(m_colorTolerance), int(m_gradientThreshold),
                 nullptr, nullptr);
    CxRasterToQImage(raster, *image);
    return 0;
}

void QRasterSegmentationDlg::OnOK()
{
    // Writes the values back before the base OnOK runs, so the next dialog opens with them through
    // the constructor.
    CAppSettings& settings = AppSettings();
    settings.SegmSigma = m_sigma;
    settings.SmartBlurTolerance = int(m_colorTolerance);
    settings.GradThreshold = int(m_gradientThreshold);
    QRasterBaseDlg::OnOK();
}
