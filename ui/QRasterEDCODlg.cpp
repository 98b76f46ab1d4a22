/*
 * Runs one of two morphological routes on an image and builds the controls that choose it. Each
 * route has a slider and a spin box kept in step. The spin-box slot is the only place a value is
 * stored, the margin recomputed and the preview redrawn; the slider slot only forwards to the spin
 * box. ApplyFilter converts the image to a CxRaster, runs ErodeDilateOpenClose on the stored
 * values and writes the result back into the same image.
 */
#include "ui/QRasterEDCODlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <cstdlib>

#include "raster/CxRasterToQImage.h"
#include "raster/ErodeDilateStep.h"
#include "raster/QImageToCxRaster.h"

QRasterEDCODlg::QRasterEDCODlg(QWidget* parent) : QRasterBaseDlg(parent)
{
    // Set before CreateControls because it reads both to place the sliders and spin boxes. No slot
    // is connected yet, so nothing is redrawn.
    m_erodeDilate = 0;
    m_openingClosing = 0;
    CreateControls();
}

int QRasterEDCODlg::CreateControls()
{
    auto makeSlider = [this](int value) {
        auto* s = new QSlider(Qt::Horizontal, this);
        // Both rows run from -10 to 10. The captions put erosion or opening at the negative end
        // and dilation or closing at the positive end.
        s->setRange(-10, 10);
        s->setSingleStep(1);
        s->setPageStep(1);
        s->setTickPosition(QSlider::TicksBelow);
        s->setValue(value);
        return s;
    };
    auto makeSpin = [this](int value) {
        auto* s = new QSpinBox(this);
        s->setRange(-10, 10);
        s->setSingleStep(1);
        s->setValue(value);
        return s;
    };
    m_erodeButton = new QRadioButton(QStringLiteral("Erode:"), this);
    m_erodeMin = new QLabel(QStringLiteral("-10"), this);
    m_erodeSlider = makeSlider(m_erodeDilate);
    m_erodeMax = new QLabel(QStringLiteral("10 Dilate"), this);
    m_erodeSpin = makeSpin(m_erodeDilate);
    m_openingButton = new QRadioButton(QStringLiteral("Opening:"), this);
    m_openingMin = new QLabel(QStringLiteral("-10"), this);
    m_openingSlider = makeSlider(m_openingClosing);
    m_openingMax = new QLabel(QStringLiteral("10 Closing"), this);
    m_openingSpin = makeSpin(m_openingClosing);

    connect(m_erodeButton, SIGNAL(clicked()), this, SLOT(OnMethod()));
    connect(m_openingButton, SIGNAL(clicked()), this, SLOT(OnMethod()));
    // Radio buttons sharing this parent exclude each other. Checking one turns the other off, and
    // that button's toggled(false) disables its row's slider and spin box.
    connect(m_erodeButton, SIGNAL(toggled(bool)), m_erodeSpin, SLOT(setEnabled(bool)));
    connect(m_erodeButton, SIGNAL(toggled(bool)), m_erodeSlider, SLOT(setEnabled(bool)));
    connect(m_openingButton, SIGNAL(toggled(bool)), m_openingSpin, SLOT(setEnabled(bool)));
    connect(m_openingButton, SIGNAL(toggled(bool)), m_openingSlider, SLOT(setEnabled(bool)));
    // A spin-box change moves the slider, whose valueChanged sets the spin box to the value it
    // already holds. QSpinBox then emits nothing, so the round trip stops after one step.
    connect(m_erodeSpin, SIGNAL(valueChanged(int)), this, SLOT(CatchErodeDilateFromSpinBox(int)));
    connect(m_erodeSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchErodeDilateFromSlider(int)));
    connect(m_openingSpin, SIGNAL(valueChanged(int)), this, SLOT(CatchOpeningClosingFromSpinBox(int)));
    connect(m_openingSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchOpeningClosingFromSlider(int)));

    QGridLayout* grid = ParamGrid();
    grid->addWidget(m_erodeButton, 0, 0);
    grid->addWidget(m_erodeMin, 0, 1, Qt::AlignRight);
    grid->addWidget(m_erodeSlider, 0, 2);
    grid->addWidget(m_erodeMax, 0, 3, Qt::AlignLeft);
    grid->addWidget(m_erodeSpin, 0, 4);
    grid->addWidget(m_openingButton, 1, 0);
    grid->addWidget(m_openingMin, 1, 1, Qt::AlignRight);
    grid->addWidget(m_openingSlider, 1, 2);
    grid->addWidget(m_openingMax, 1, 3, Qt::AlignLeft);
    grid->addWidget(m_openingSpin, 1, 4);
    return 0;
}

// The checked button decides which amount sets the margin, so a change of button must recompute it
// before the preview is redrawn.
void QRasterEDCODlg::OnMethod()
{
    UpdateMargin();
    UpdateDestView();
}

void QRasterEDCODlg::UpdateMargin()
{
    // Each pass reads one pixel around every pixel, and the filter runs the erode/dilate
    // passes when "Erode:" is checked, else the opening/closing passes twice over: a pixel
    // of the preview is only right when all that reach lies inside the filtered area.
    const int reach = m_erodeButton->isChecked() ? std::abs(m_erodeDilate) : 2 * std::abs(m_openingClosing);
    // With erode checked at -5, the reach is 5 and the margin 5. With opening at 1, the reach is 2
    // and the margin stays 3. Before either button is clicked, the opening branch is taken.
    SetMargin(std::max(kDefaultMargin, reach));
}

void QRasterEDCODlg::CatchErodeDilateFromSpinBox(int a)
{
    m_erodeSlider->setValue(a);
    m_erodeDilate = a;
    UpdateMargin();
    UpdateDestView();
}

void QRasterEDCODlg::CatchErodeDilateFromSlider(int a) { m_erodeSpin->setValue(a); }

void QRasterEDCODlg::CatchOpeningClosingFromSpinBox(int a)
{
    m_openingSlider->setValue(a);
    m_openingClosing = a;
    UpdateMargin();
    UpdateDestView();
}

void QRasterEDCODlg::CatchOpeningClosingFromSlider(int a) { m_openingSpin->setValue(a); }

int QRasterEDCODlg::ApplyFilter(QImage* image)
{
    // A null or empty image is left alone and still reports 0, the only value this method returns.
    if (image == nullptr || image->isNull())
        return 0;
    CxRaster raster;
    QImageToCxRaster(*image, raster);
    ErodeDilateOpenClose(raster, m_erodeButton->isChecked(), m_erodeDilate, m_openingClosing);
    CxRasterToQImage(raster, *image);
    return 0;
}
