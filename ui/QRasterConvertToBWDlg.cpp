/*
 * Converts an image to black and white by one of three methods chosen in a combo box. A single
 * slider and spin box pair edits the chosen method's parameter, which is stored per method in
 * m_parameter and shown on the slider in SliderUnits steps. Switching method therefore swaps the
 * pair's range and value. The radius row, shown only for the adaptive method, sets the window
 * size. Spin box changes store their value and refresh the preview, and a change of method or
 * radius also updates the preview margin.
 */
#include "ui/QRasterConvertToBWDlg.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

#include "raster/ThresholdToBW.h"

QRasterConvertToBWDlg::QRasterConvertToBWDlg(QWidget* parent) : QRasterBaseDlg(parent)
{
    m_radius = 3.0;
    CreateControls();
    // The combo box starts on its first item, Brightness, so the radius row starts hidden, and the
    // labels take the same whole-level text that CatchMethod sets.
    ShowRadiusRow(false);
    m_thresholdMin->setText(QStringLiteral("0"));
    m_thresholdMax->setText(QStringLiteral("255"));
    m_thresholdSlider->setRange(0, 255);
    m_thresholdSpin->setRange(0.0, 255.0);
    UpdateDestView();
}

int QRasterConvertToBWDlg::CreateControls()
{
    m_method = new QComboBox(this);
    // The items must stay in Method order, because CurrentMethod and ApplyFilter use the combo
    // index both as the method and as the index into m_parameter.
    m_method->addItem(QStringLiteral("Brightness Threshold:"));
    m_method->addItem(QStringLiteral("Adaptive Threshold:"));
    m_method->addItem(QStringLiteral("Gradient Threshold:"));

    m_thresholdMin = new QLabel(QStringLiteral("0.0"), this);
    m_thresholdSlider = new QSlider(Qt::Horizontal, this);
    m_thresholdSlider->setRange(0, 255);
    m_thresholdSlider->setValue(int(m_parameter[Brightness]));
    m_thresholdMax = new QLabel(QStringLiteral("255.0"), this);
    m_thresholdSpin = new QDoubleSpinBox(this);
    m_thresholdSpin->setRange(0.0, 255.0);
    m_thresholdSpin->setDecimals(1);
    m_thresholdSpin->setSingleStep(1.0);
    m_thresholdSpin->setValue(m_parameter[Brightness]);

    m_radiusLabel = new QLabel(QStringLiteral("Radius:"), this);
    m_radiusMin = new QLabel(QStringLiteral("3"), this);
    m_radiusSlider = new QSlider(Qt::Horizontal, this);
    m_radiusSlider->setRange(3, 50);
    m_radiusSlider->setValue(int(m_radius));
    m_radiusMax = new QLabel(QStringLiteral("50"), this);
    m_radiusSpin = new QSpinBox(this);
    m_radiusSpin->setRange(3, 50);
    m_radiusSpin->setSingleStep(1);
    m_radiusSpin->setValue(int(m_radius));

    // The connections come after all the initial values are set, so the setup fires no slot while
    // later controls are still null.
    connect(m_method, SIGNAL(currentIndexChanged(int)), this, SLOT(CatchMethod(int)));
    connect(m_thresholdSpin, SIGNAL(valueChanged(double)), this, SLOT(CatchThresholdFromSpinBox(double)));
    connect(m_thresholdSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchThresholdFromSlider(int)));
    connect(m_radiusSpin, SIGNAL(valueChanged(int)), this, SLOT(CatchRadiusFromSpinBox(int)));
    connect(m_radiusSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchRadiusFromSlider(int)));

    QGridLayout* grid = ParamGrid();
    grid->addWidget(m_method, 0, 1);
    grid->addWidget(m_thresholdMin, 0, 2, Qt::AlignRight);
    grid->addWidget(m_thresholdSlider, 0, 3);
    grid->addWidget(m_thresholdMax, 0, 4, Qt::AlignLeft);
    grid->addWidget(m_thresholdSpin, 0, 5);
    grid->addWidget(m_radiusLabel, 1, 1, Qt::AlignRight);
    grid->addWidget(m_radiusMin, 1, 2, Qt::AlignRight);
    grid->addWidget(m_radiusSlider, 1, 3);
    grid->addWidget(m_radiusMax, 1, 4, Qt::AlignLeft);
    grid->addWidget(m_radiusSpin, 1, 5);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    grid->setRowMinimumHeight(0, 32);
    grid->setRowMinimumHeight(1, 32);
    return 0;
}

void QRasterConvertToBWDlg::ShowRadiusRow(bool shown)
{
    for (QWidget* w : {static_cast<QWidget*>(m_radiusLabel), static_cast<QWidget*>(m_radiusMin),
                       static_cast<QWidget*>(m_radiusSlider), static_cast<QWidget*>(m_radiusMax),
                       static_cast<QWidget*>(m_radiusSpin)})
        w->setVisible(shown);
}

void QRasterConvertToBWDlg::UpdateMargin()
{
    // The adaptive threshold compares each pixel with the mean of the window around it, and
    // gives the pixels whose window leaves the filtered area no mean at all: the preview
    // needs the whole half window beyond the visible part. The other methods look at most
    // one pixel away.
    const int method = CurrentMethod();
    SetMargin(method == Adaptive ? std::max(kNeighbourMargin, int(m_radius)) : kNeighbourMargin);
}

int QRasterConvertToBWDlg::CurrentMethod() const
{
    // A missing combo box, no current item (index -1) or an index past Gradient all fall back to
    // Brightness, which keeps the m_parameter index within 0 to 2.
    const int index = m_method != nullptr ? m_method->currentIndex() : Brightness;
    return index >= Brightness && index <= Gradient ? index : Brightness;
}

void QRasterConvertToBWDlg::CatchMethod(int index)
{
    const int method = CurrentMethod();
    ShowRadiusRow(index == Adaptive);
    UpdateMargin();
    // The controls take the chosen method's range and its own value, without passing the
    // other method's value through the new range.
    const QSignalBlocker spinBlock(m_thresholdSpin);
    const QSignalBlocker sliderBlock(m_thresholdSlider);
    if (method == Adaptive)
    {
        m_thresholdMin->setText(QStringLiteral("0.0"));
        m_thresholdMax->setText(QStringLiteral("0.5"));
        // The decimals are set before the value, so the adaptive default 0.06 is not rounded to
        // 0.1 as a one-decimal spin box would round it.
        m_thresholdSpin->setDecimals(3);
        m_thresholdSpin->setSingleStep(0.01);
        m_thresholdSpin->setRange(0.0, 0.5);
        m_thresholdSlider->setRange(0, 500);
    }
    else
    {
        m_thresholdMin->setText(QStringLiteral("0"));
        m_thresholdMax->setText(QStringLiteral("255"));
        m_thresholdSpin->setDecimals(1);
        m_thresholdSpin->setSingleStep(1.0);
        m_thresholdSpin->setRange(0.0, 255.0);
        m_thresholdSlider->setRange(0, 255);
    }
    // For example, switching from Brightness at 128 to Adaptive shows the stored 0.06 and slider
    // step 60. Without the blockers, 128 would be clamped to 0.5 and stored as the adaptive
    // parameter.
    m_thresholdSpin->setValue(m_parameter[method]);
    m_thresholdSlider->setValue(int(std::lround(m_parameter[method] * SliderUnits(method))));
    // The blocked signals started no refresh, so the preview is refreshed here.
    UpdateDestView();
}

void QRasterConvertToBWDlg::CatchThresholdFromSpinBox(double x)
{
    const int method = CurrentMethod();
    const QSignalBlocker sliderBlock(m_thresholdSlider);
    // Whole levels drop the fraction, as the threshold itself does.
    const double steps = x * SliderUnits(method);
    // A brightness of 127.6 puts the slider at 127. An adaptive 0.063 gives 63 after rounding,
    // where a product a hair under 63 would otherwise truncate to 62.
    m_thresholdSlider->setValue(method == Adaptive ? int(std::lround(steps)) : int(steps));
    m_parameter[method] = x;
    UpdateDestView();
}

void QRasterConvertToBWDlg::CatchThresholdFromSlider(int v)
{
    const int method = CurrentMethod();
    const double units = SliderUnits(method);
    // The slider only holds whole steps: its echo of a spin value must not cut the
    // fraction off.
    const double steps = m_thresholdSpin->value() * units;
    const int shown = method == Adaptive ? int(std::lround(steps)) : int(steps);
    // The slider's echo of 127.6 is 127, which equals shown, so the spin box keeps 127.6. A user
    // move to 75 in adaptive mode sets 0.075, and the spin box's own slot then stores that value
    // and refreshes the preview.
    if (shown != v)
        m_thresholdSpin->setValue(v / units);
}

void QRasterConvertToBWDlg::CatchRadiusFromSpinBox(int r)
{
    // The slider's echo sets the spin box to the same value, which emits nothing further.
    m_radiusSlider->setValue(r);
    m_radius = r;
    UpdateMargin();
    UpdateDestView();
}

void QRasterConvertToBWDlg::CatchRadiusFromSlider(int r) { m_radiusSpin->setValue(r); }

int QRasterConvertToBWDlg::ApplyFilter(QImage* image)
{
    if (image == nullptr || image->isNull())
        return 0;
    switch (m_method->currentIndex())
    {
    case Brightness:
    case Gradient:
    {
        QImage result;
        // Both whole-level methods pass the threshold truncated, so 128.7 becomes 128, together
        // with the method number.
        ThresholdToBW(*image, result, int(m_parameter[CurrentMethod()]), CurrentMethod());
        *image = result;
        break;
    }
    case Adaptive:
    {
        QImage result = PrepareBWImage(*image);
        // The window side is 2r + 1 pixels, so radius 3 gives 7. The offset is passed as a float,
        // and the result image starts as PrepareBWImage of the input.
        AdaptiveThresholdQImage(*image, int(2.0 * m_radius + 1.0), float(m_parameter[Adaptive]), result);
        *image = result;
        break;
    }
    // With no current item (index -1), the image is left unchanged.
    default:
        break;
    }
    return 0;
}
