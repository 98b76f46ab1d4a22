/*
 * Despeckles an image with a threshold from 0 to 1, which the slider keeps in hundredths, and a
 * mask size from 1 to 10. Spin box changes store the value and refresh the preview, and a new mask
 * size also becomes the preview margin. Slider changes only move the spin box. ApplyFilter
 * converts the image to a raster, runs DespeckleBW on it and converts the result back.
 */
#include "ui/QRasterDespeckleDlg.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

#include "app/WaitCursor.h"
#include "raster/CxRasterToQImage.h"
#include "raster/DespeckleBW.h"
#include "raster/QImageToCxRaster.h"

QRasterDespeckleDlg::QRasterDespeckleDlg(QWidget* parent) : QRasterBaseDlg(parent)
{
    m_threshold = 0.5;
    m_radius = 1.0;
    CreateControls();
}

int QRasterDespeckleDlg::CreateControls()
{
    m_thresholdLabel = new QLabel(QStringLiteral("Threshold:"), this);
    m_thresholdMin = new QLabel(QStringLiteral("0.0"), this);
    m_thresholdSlider = new QSlider(Qt::Horizontal, this);
    m_thresholdSlider->setRange(0, 100);
    // The default 0.5 becomes slider step 50.
    m_thresholdSlider->setValue(int(m_threshold * 100.0 + 0.5));
    m_thresholdMax = new QLabel(QStringLiteral("1.0"), this);
    m_thresholdSpin = new QDoubleSpinBox(this);
    m_thresholdSpin->setRange(0.0, 1.0);
    m_thresholdSpin->setDecimals(2);
    m_thresholdSpin->setSingleStep(0.01);
    m_thresholdSpin->setValue(m_threshold);

    m_radiusLabel = new QLabel(QStringLiteral("Mask size:"), this);
    m_radiusMin = new QLabel(QStringLiteral("1"), this);
    m_radiusSlider = new QSlider(Qt::Horizontal, this);
    m_radiusSlider->setRange(1, 10);
    m_radiusSlider->setValue(int(m_radius));
    m_radiusMax = new QLabel(QStringLiteral("10"), this);
    m_radiusSpin = new QSpinBox(this);
    m_radiusSpin->setRange(1, 10);
    m_radiusSpin->setSingleStep(1);
    m_radiusSpin->setValue(int(m_radius));

    connect(m_thresholdSpin, SIGNAL(valueChanged(double)), this, SLOT(CatchThresholdFromSpinBox(double)));
    connect(m_thresholdSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchThresholdFromSlider(int)));
    connect(m_radiusSpin, SIGNAL(valueChanged(int)), this, SLOT(CatchRadiusFromSpinBox(int)));
    connect(m_radiusSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchRadiusFromSlider(int)));

    QGridLayout* grid = ParamGrid();
    grid->addWidget(m_thresholdLabel, 0, 1, Qt::AlignRight);
    grid->addWidget(m_thresholdMin, 0, 2, Qt::AlignRight);
    grid->addWidget(m_thresholdSlider, 0, 3);
    grid->addWidget(m_thresholdMax, 0, 4, Qt::AlignLeft);
    grid->addWidget(m_thresholdSpin, 0, 5);
    grid->addWidget(m_radiusLabel, 1, 1, Qt::AlignRight);
    grid->addWidget(m_radiusMin, 1, 2, Qt::AlignRight);
    grid->addWidget(m_radiusSlider, 1, 3);
    grid->addWidget(m_radiusMax, 1, 4, Qt::AlignLeft);
    grid->addWidget(m_radiusSpin, 1, 5);
    return 0;
}

void QRasterDespeckleDlg::CatchThresholdFromSpinBox(double x)
{
    // Adding 0.5 before truncation rounds the value: 0.29 times 100 is a hair under 29 in double,
    // and plain truncation would give 28.
    m_thresholdSlider->setValue(int(x * 100.0 + 0.5));
    m_threshold = x;
    UpdateDestView();
}

void QRasterDespeckleDlg::CatchThresholdFromSlider(int v) { m_thresholdSpin->setValue(v / 100.0); }

void QRasterDespeckleDlg::CatchRadiusFromSpinBox(int r)
{
    m_radiusSlider->setValue(r);
    m_radius = r;
    // The preview filters its visible part with r pixels of image beyond it, the same number that
    // ApplyFilter passes to DespeckleBW.
    SetMargin(r);
    UpdateDestView();
}

void QRasterDespeckleDlg::CatchRadiusFromSlider(int r) { m_radiusSpin->setValue(r); }

int QRasterDespeckleDlg::ApplyFilter(QImage* image)
{
    if (image == nullptr || image->isNull())
        return 0;
    // The wait cursor stays up for the whole conversion and filtering and is dropped when the
    // method returns.
    const CWaitCursor wait;
    CxRaster raster;
    QImageToCxRaster(*image, raster);
    DespeckleBW(raster, int(m_radius), m_threshold);
    // The result is written back into the same QImage, which the preview or OK then uses.
    CxRasterToQImage(raster, *image);
    return 0;
}
