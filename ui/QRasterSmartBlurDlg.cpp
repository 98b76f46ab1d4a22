/*
 * Builds the smart blur controls, a mask size and a colour tolerance, each set by a slider and a
 * spin box, and keeps each pair in step. The spin-box slots store the value and redraw the
 * preview, and the slider slots only forward to the spin box. ApplyFilter hands the image back as
 * it came.
 */
#include "ui/QRasterSmartBlurDlg.h"

#include <QLabel>
#include <QSlider>
#include <QSpinBox>

#include "ui/AddSliderRow.h"

QRasterSmartBlurDlg::QRasterSmartBlurDlg(QWidget* parent) : QRasterBaseDlg(parent)
{
    // Set before CreateControls, which uses both as the starting positions of the sliders and spin
    // boxes.
    m_maskSize = 3;
    m_colorTolerance = 10;
    CreateControls();
}

int QRasterSmartBlurDlg::CreateControls()
{
    m_maskLabel = new QLabel(QStringLiteral("Mask Size:"), this);
    m_maskMin = new QLabel(QStringLiteral("3"), this);
    m_maskSlider = new QSlider(Qt::Horizontal, this);
    m_maskSlider->setRange(3, 31);
    m_maskSlider->setSingleStep(2);
    m_maskSlider->setValue(m_maskSize);
    m_maskMax = new QLabel(QStringLiteral("31"), this);
    m_maskSpin = new QSpinBox(this);
    m_maskSpin->setRange(0, 255);
    m_maskSpin->setSingleStep(2);
    m_maskSpin->setValue(m_maskSize);

    m_toleranceLabel = new QLabel(QStringLiteral("Color Tolerance:"), this);
    m_toleranceMin = new QLabel(QStringLiteral("0"), this);
    m_toleranceSlider = new QSlider(Qt::Horizontal, this);
    m_toleranceSlider->setRange(0, 255);
    m_toleranceSlider->setValue(m_colorTolerance);
    m_toleranceMax = new QLabel(QStringLiteral("50"), this);
    m_toleranceSpin = new QSpinBox(this);
    m_toleranceSpin->setRange(3, 50);
    m_toleranceSpin->setSingleStep(1);
    m_toleranceSpin->setValue(m_colorTolerance);

    // Connected after every initial setValue, so building the controls runs no slot and redraws
    // nothing.
    connect(m_maskSpin, SIGNAL(valueChanged(int)), this, SLOT(CatchMaskSizeFromSpinBox(int)));
    connect(m_maskSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchMaskSizeFromSlider(int)));
    connect(m_toleranceSpin, SIGNAL(valueChanged(int)), this, SLOT(CatchColorToleranceFromSpinBox(int)));
    connect(m_toleranceSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchColorToleranceFromSlider(int)));

    AddSliderRow(ParamGrid(), 0, m_maskLabel, m_maskMin, m_maskSlider, m_maskMax, m_maskSpin);
    AddSliderRow(ParamGrid(), 1, m_toleranceLabel, m_toleranceMin, m_toleranceSlider,
                 m_toleranceMax, m_toleranceSpin);
    return 0;
}

void QRasterSmartBlurDlg::CatchMaskSizeFromSpinBox(int a)
{
    m_maskSlider->setValue(a);
    m_maskSize = a;
    // ApplyFilter reads neither value, so this redraw shows the image unchanged.
    UpdateDestView();
}

void QRasterSmartBlurDlg::CatchMaskSizeFromSlider(int v) { m_maskSpin->setValue(v); }

void QRasterSmartBlurDlg::CatchColorToleranceFromSpinBox(int a)
{
    m_toleranceSlider->setValue(a);
    m_colorTolerance = a;
    UpdateDestView();
}

void QRasterSmartBlurDlg::CatchColorToleranceFromSlider(int v) { m_toleranceSpin->setValue(v); }

// Reports 0 for any image, null included, without reading or writing it.
int QRasterSmartBlurDlg::ApplyFilter(QImage*) { return 0; }
