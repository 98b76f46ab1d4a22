/*
 * Declares a filter dialog on QRasterBaseDlg with two parameters, a threshold and a radius. Each
 * is shown as a caption, minimum and maximum labels, a slider and a spin box. ApplyFilter and
 * CreateControls override the base dialog's hooks, and four slots take a new value from either
 * control of each pair.
 */
#pragma once
// Majority smoothing of a black-and-white raster in a square window.
#include "ui/QRasterBaseDlg.h"

class QDoubleSpinBox;
class QLabel;
class QSlider;
class QSpinBox;

class QRasterDespeckleDlg : public QRasterBaseDlg
{
    Q_OBJECT

public:
    explicit QRasterDespeckleDlg(QWidget* parent);

    int ApplyFilter(QImage* image) override;
    int CreateControls() override;

    double Threshold() const { return m_threshold; }
    double Radius() const { return m_radius; }
    QSlider* ThresholdSlider() const { return m_thresholdSlider; }
    QDoubleSpinBox* ThresholdSpinBox() const { return m_thresholdSpin; }
    QSlider* RadiusSlider() const { return m_radiusSlider; }
    QSpinBox* RadiusSpinBox() const { return m_radiusSpin; }

public slots:
    void CatchThresholdFromSpinBox(double x);
    void CatchThresholdFromSlider(int v);
    void CatchRadiusFromSpinBox(int r);
    void CatchRadiusFromSlider(int r);

private:
    // Starts at 0.5. Its spin box and slot carry doubles, while its slider and slider slot carry
    // ints.
    double m_threshold = 0.5;
    // Held as a double, although both radius controls and their slots carry ints.
    double m_radius = 1.0;
    QLabel* m_thresholdLabel = nullptr;
    QLabel* m_thresholdMin = nullptr;
    QSlider* m_thresholdSlider = nullptr;
    QLabel* m_thresholdMax = nullptr;
    QDoubleSpinBox* m_thresholdSpin = nullptr;
    QLabel* m_radiusLabel = nullptr;
    QLabel* m_radiusMin = nullptr;
    QSlider* m_radiusSlider = nullptr;
    QLabel* m_radiusMax = nullptr;
    QSpinBox* m_radiusSpin = nullptr;
};
