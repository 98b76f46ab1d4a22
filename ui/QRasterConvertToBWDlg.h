#pragma once
// Conversion of a colour or grey raster to the 1-bit image that vectorisation needs: by a
// fixed brightness threshold, an adaptive (local mean) threshold or a gradient threshold.
#include "ui/QRasterBaseDlg.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSlider;
class QSpinBox;

class QRasterConvertToBWDlg : public QRasterBaseDlg
{
    Q_OBJECT

public:
    enum Method
    {
        Brightness = 0,
        Adaptive = 1,
        Gradient = 2
    };

    explicit QRasterConvertToBWDlg(QWidget* parent);

    int ApplyFilter(QImage* image) override;
    int CreateControls() override;

    // The parameter of the chosen method: the brightness or gradient threshold (0 to 255),
    // or the adaptive method's offset below the local mean (0 to 0.5).
    double Threshold() const { return m_parameter[CurrentMethod()]; }
    // Each method keeps its own parameter while another one is chosen.
    double Parameter(int method) const { return m_parameter[method]; }
    double Radius() const { return m_radius; }
    QComboBox* MethodBox() const { return m_method; }
    QSlider* ThresholdSlider() const { return m_thresholdSlider; }
    QDoubleSpinBox* ThresholdSpinBox() const { return m_thresholdSpin; }
    QSpinBox* RadiusSpinBox() const { return m_radiusSpin; }

public slots:
    void CatchMethod(int index);
    void CatchThresholdFromSpinBox(double x);
    void CatchThresholdFromSlider(int v);
    void CatchRadiusFromSpinBox(int r);
    void CatchRadiusFromSlider(int r);

private:
    void ShowRadiusRow(bool shown);
    // The preview's margin: the neighbourhood the chosen method reads around a pixel.
    void UpdateMargin();
    int CurrentMethod() const;
    // Slider steps per unit of the parameter: whole levels, or thousandths for the offset.
    static double SliderUnits(int method) { return method == Adaptive ? 1000.0 : 1.0; }
    static constexpr int kNeighbourMargin = 3;

    double m_parameter[3] = {128.0, 0.06, 128.0};
    double m_radius = 3.0;
    QComboBox* m_method = nullptr;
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
