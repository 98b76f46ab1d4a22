/*
 * Builds the Canny dialog's three parameter rows and a group box, keeps each slider and spin box
 * pair in step, and filters by setting the lowest byte of every pixel to 255. The sigma slider
 * counts tenths, so 1 to 50 stands for 0.1 to 5.0. Both threshold sliders count whole percent,
 * while every spin box carries one decimal. No slot here asks the base dialog for a new preview,
 * so changing a parameter leaves the preview as it was.
 */
#include "ui/QRasterCannyDlg.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>

#include "ui/AddSliderRow.h"

namespace
{
// Shared spin box setup: one decimal and steps of 0.1, which line the values up with the sigma
// slider's tenths.
QDoubleSpinBox* OneDecimalSpinBox(QWidget* parent, double minimum, double maximum)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setDecimals(1);
    spin->setSingleStep(0.1);
    return spin;
}
} // namespace

// CreateControls is called from the derived constructor, so this class's override is the one that
// runs.
QRasterCannyDlg::QRasterCannyDlg(QWidget* parent) : QRasterBaseDlg(parent) { CreateControls(); }

int QRasterCannyDlg::CreateControls()
{
    m_sigmaLabel = new QLabel(QStringLiteral("Gaussian standard deviation:"), this);
    m_sigmaMin = new QLabel(QStringLiteral("0.1"), this);
    m_sigmaSlider = new QSlider(Qt::Horizontal, this);
    m_sigmaSlider->setRange(1, 50);
    m_sigmaMax = new QLabel(QStringLiteral("5.0"), this);
    m_sigmaSpin = OneDecimalSpinBox(this, 0.1, 5.0);

    m_highLabel = new QLabel(QStringLiteral("High threshold  (%):"), this);
    m_highMin = new QLabel(QStringLiteral("0"), this);
    m_highSlider = new QSlider(Qt::Horizontal, this);
    m_highSlider->setRange(0, 100);
    m_highMax = new QLabel(QStringLiteral("100"), this);
    m_highSpin = OneDecimalSpinBox(this, 0.0, 100.0);

    m_lowLabel = new QLabel(QStringLiteral("Low threshold  (%):"), this);
    m_lowMin = new QLabel(QStringLiteral("0"), this);
    m_lowSlider = new QSlider(Qt::Horizontal, this);
    m_lowSlider->setRange(0, 100);
    m_lowMax = new QLabel(QStringLiteral("100"), this);
    m_lowSpin = OneDecimalSpinBox(this, 0.0, 100.0);

    m_testGroup = new QGroupBox(QStringLiteral("Test GB"), this);
    m_testGroup->setFlat(false);
    m_testGroup->setStyleSheet(QStringLiteral("QGroupBox::indicator { width: 13px; height: 13px;}"));

    // The pairs are connected only after their ranges are set, so none of the setup above fires
    // these slots.
    connect(m_sigmaSpin, SIGNAL(valueChanged(double)), this, SLOT(CatchSigmaFromSpinBox(double)));
    connect(m_sigmaSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchSigmaFromSlider(int)));
    connect(m_lowSpin, SIGNAL(valueChanged(double)), this, SLOT(CatchLowThresholdFromSpinBox(double)));
    connect(m_lowSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchLowThresholdFromSlider(int)));
    connect(m_highSpin, SIGNAL(valueChanged(double)), this, SLOT(CatchHighThresholdFromSpinBox(double)));
    connect(m_highSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchHighThresholdFromSlider(int)));

    QGridLayout* grid = ParamGrid();
    AddSliderRow(grid, 0, m_sigmaLabel, m_sigmaMin, m_sigmaSlider, m_sigmaMax, m_sigmaSpin);
    AddSliderRow(grid, 1, m_highLabel, m_highMin, m_highSlider, m_highMax, m_highSpin);
    AddSliderRow(grid, 2, m_lowLabel, m_lowMin, m_lowSlider, m_lowMax, m_lowSpin);
    grid->addWidget(m_testGroup, 3, 1, 1, 5);
    return 0;
}

// Adding 0.5 before truncation rounds to the nearest tenth step: 2.3 gives 23 even when 2.3 times
// 10 lands a hair under 23. The slider's echo then sets the spin box to the value it already
// holds, which emits nothing, so the loop stops.
void QRasterCannyDlg::CatchSigmaFromSpinBox(double x) { m_sigmaSlider->setValue(int(x * 10.0 + 0.5)); }

void QRasterCannyDlg::CatchSigmaFromSlider(int v) { m_sigmaSpin->setValue(v / 10.0); }

void QRasterCannyDlg::CatchLowThresholdFromSpinBox(double x) { m_lowSlider->setValue(int(x + 0.5)); }

void QRasterCannyDlg::CatchLowThresholdFromSlider(int v) { m_lowSpin->setValue(v); }

void QRasterCannyDlg::CatchHighThresholdFromSpinBox(double x) { m_highSlider->setValue(int(x + 0.5)); }

void QRasterCannyDlg::CatchHighThresholdFromSlider(int v) { m_highSpin->setValue(v); }

int QRasterCannyDlg::ApplyFilter(QImage* image)
{
    // A null pointer or an empty image is left as it is and still reports 0.
    if (image == nullptr || image->isNull())
        return 0;
    // A palette image would take the colour values for palette indices.
    if (image->depth() <= 8)
        *image = image->convertToFormat(QImage::Format_RGB32);
    // pixel() returns 0xAARRGGBB, so ORing in 0xFF sets the blue channel to 255 and keeps red,
    // green and alpha.
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
            image->setPixel(x, y, image->pixel(x, y) | 0xFFu);
    return 0;
}
