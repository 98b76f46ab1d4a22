/*
 * Smooths an image with a Gaussian mask applied directly to the QImage, with sigma and mask size
 * each set by a slider and a spin box. The spin-box slots store the value and redraw the preview.
 * The slider slots convert their step to the spin box's scale and forward it.
 */
#include "ui/QRasterGaussianDlg.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

#include "raster/GaussianConvolution.h"
#include "ui/AddSliderRow.h"

QRasterGaussianDlg::QRasterGaussianDlg(QWidget* parent) : QRasterBaseDlg(parent)
{
    m_sigma = 1.0;
    m_maskSize = 5.0;
    CreateControls();
    // Set after CreateControls so that the signals fire. The mask spin box moves off its minimum
    // of 3 to 5, which sets the slider to 2, the margin to 5 and redraws the preview.
    m_maskSpin->setValue(5);
    m_sigmaSpin->setValue(1.0);
}

int QRasterGaussianDlg::CreateControls()
{
    m_sigmaLabel = new QLabel(QStringLiteral("Smoothing factor:"), this);
    m_sigmaMin = new QLabel(QStringLiteral("0.1"), this);
    m_sigmaSlider = new QSlider(Qt::Horizontal, this);
    // The slider counts tenths: 1 to 50 stands for 0.1 to 5.0.
    m_sigmaSlider->setRange(1, 50);
    m_sigmaMax = new QLabel(QStringLiteral("5.0"), this);
    m_sigmaSpin = new QDoubleSpinBox(this);
    m_sigmaSpin->setRange(0.1, 5.0);
    m_sigmaSpin->setDecimals(1);
    m_sigmaSpin->setSingleStep(0.1);

    m_maskLabel = new QLabel(QStringLiteral("Mask size:"), this);
    m_maskMin = new QLabel(QStringLiteral("3"), this);
    m_maskSlider = new QSlider(Qt::Horizontal, this);
    // The slider counts steps of two: 1 to 10 stands for masks 3 to 21.
    m_maskSlider->setRange(1, 10);
    m_maskMax = new QLabel(QStringLiteral("21"), this);
    m_maskSpin = new QSpinBox(this);
    m_maskSpin->setRange(3, 21);
    m_maskSpin->setSingleStep(2);

    connect(m_sigmaSpin, SIGNAL(valueChanged(double)), this, SLOT(CatchSigmaFromSpinBox(double)));
    connect(m_sigmaSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchSigmaFromSlider(int)));
    connect(m_maskSpin, SIGNAL(valueChanged(int)), this, SLOT(CatchMaskSizeFromSpinBox(int)));
    connect(m_maskSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchMaskSizeFromSlider(int)));

    QGridLayout* grid = ParamGrid();
    AddSliderRow(grid, 0, m_sigmaLabel, m_sigmaMin, m_sigmaSlider, m_sigmaMax, m_sigmaSpin);
    AddSliderRow(grid, 1, m_maskLabel, m_maskMin, m_maskSlider, m_maskMax, m_maskSpin);
    return 0;
}

void QRasterGaussianDlg::CatchSigmaFromSpinBox(double x)
{
    // Rounds to the nearest tenth, so a spin value held as 2.2999 still puts the slider on 23
    // rather than 22.
    m_sigmaSlider->setValue(int(x * 10.0 + 0.5));
    m_sigma = x;
    UpdateDestView();
}

void QRasterGaussianDlg::CatchSigmaFromSlider(int v) { m_sigmaSpin->setValue(v / 10.0); }

void QRasterGaussianDlg::CatchMaskSizeFromSpinBox(int a)
{
    // Slider step v stands for a mask of 2v+1: mask 7 maps to step 3, and step 3 maps back to 7.
    m_maskSlider->setValue((a - 1) / 2);
    m_maskSize = a;
    // The margin equals the whole mask size, for example 9 for a 9 by 9 mask.
    SetMargin(a);
    UpdateDestView();
}

void QRasterGaussianDlg::CatchMaskSizeFromSlider(int v) { m_maskSpin->setValue(2 * v + 1); }

int QRasterGaussianDlg::ApplyFilter(QImage* image)
{
    if (image == nullptr || image->isNull())
        return 0;
    GaussianBlurQImage(*image, int(m_maskSize), m_sigma);
    return 0;
}
