/*
 * Holds a brightness offset from -255 to 255 in a slider and spin box pair. The spin box stores
 * the value and refreshes the preview, while the slider only forwards to it. ApplyFilter never
 * reads the stored value.
 */
#include "ui/QRasterCorrectDlg.h"

#include <QLabel>
#include <QSlider>
#include <QSpinBox>

#include "ui/AddSliderRow.h"

QRasterCorrectDlg::QRasterCorrectDlg(QWidget* parent) : QRasterBaseDlg(parent)
{
    m_brightness = 0;
    CreateControls();
}

int QRasterCorrectDlg::CreateControls()
{
    m_brightnessLabel = new QLabel(QStringLiteral("Brightness:"), this);
    m_brightnessMin = new QLabel(QStringLiteral("-255"), this);
    m_brightnessSlider = new QSlider(Qt::Horizontal, this);
    m_brightnessSlider->setRange(-255, 255);
    m_brightnessSlider->setValue(m_brightness);
    m_brightnessMax = new QLabel(QStringLiteral("255"), this);
    m_brightnessSpin = new QSpinBox(this);
    m_brightnessSpin->setRange(-255, 255);
    m_brightnessSpin->setSingleStep(1);
    m_brightnessSpin->setValue(m_brightness);

    connect(m_brightnessSpin, SIGNAL(valueChanged(int)), this, SLOT(CatchBrightnessFromSpinBox(int)));
    connect(m_brightnessSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchBrightnessFromSlider(int)));

    AddSliderRow(ParamGrid(), 0, m_brightnessLabel, m_brightnessMin, m_brightnessSlider,
                 m_brightnessMax, m_brightnessSpin);
    return 0;
}

void QRasterCorrectDlg::CatchBrightnessFromSpinBox(int a)
{
    // The slider's echo sets the spin box to its current value, which emits nothing, so the value
    // is stored only once.
    m_brightnessSlider->setValue(a);
    m_brightness = a;
    UpdateDestView();
}

void QRasterCorrectDlg::CatchBrightnessFromSlider(int v) { m_brightnessSpin->setValue(v); }

// Returns 0 for any image, a null pointer included, without touching it.
int QRasterCorrectDlg::ApplyFilter(QImage*) { return 0; }
