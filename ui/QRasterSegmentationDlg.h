/*
 * Declares three parameter rows, each with a caption, minimum and maximum labels, a slider and a
 * spin box. The getters expose the stored values and the controls. The slots keep each pair in
 * step, and OnOK is overridden so the values reach the settings before the base dialog finishes.
 */
#pragma once
// Segmentation dialog: smoothing, colour tolerance and gradient threshold of the region
// segmentation, kept in the settings from one opening to the next.
#include "ui/QRasterBaseDlg.h"

class QDoubleSpinBox;
class QLabel;
class QSlider;
class QSpinBox;

class QRasterSegmentationDlg : public QRasterBaseDlg
{
    Q_OBJECT

public:
    explicit QRasterSegmentationDlg(QWidget* parent);

    int ApplyFilter(QImage* image) override;
    int CreateControls() override;

    double Sigma() const { return m_sigma; }
    double ColorTolerance() const { return m_colorTolerance; }
    double GradientThreshold() const { return m_gradientThreshold; }
    QSlider* SigmaSlider() const { return m_sigmaSlider; }
    QDoubleSpinBox* SigmaSpinBox() const { return m_sigmaSpin; }
    QSlider* ColorToleranceSlider() const { return m_toleranceSlider; }
    QSpinBox* ColorToleranceSpinBox() const { return m_toleranceSpin; }
    QSlider* GradientThresholdSlider() const { return m_gradientSlider; }
    QSpinBox* GradientThresholdSpinBox() const { return m_gradientSpin; }

public slots:
    void CatchSigmaFromSpinBox(double x);
    void CatchSigmaFromSlider(int v);
    void CatchColorToleranceFromSpinBox(int a);
    void CatchColorToleranceFromSlider(int v);
    void CatchGradientThresholdFromSpinBox(int a);
    void CatchGradientThresholdFromSlider(int v);
    void OnOK() override;

private:
    // These three defaults never reach the filter: the constructor replaces each with what its
    // spin box shows after loading the settings.
    double m_sigma = 0.5;
    // A double that is set only from an int spin box of 0 to 255; ApplyFilter and OnOK truncate it
    // to int.
    double m_colorTolerance = 30.0;
    // Same range and the same int truncation as the tolerance.
    double m_gradientThreshold = 20.0;
    QLabel* m_sigmaLabel = nullptr;
    QLabel* m_sigmaMin = nullptr;
    QSlider* m_sigmaSlider = nullptr;
    QLabel* m_sigmaMax = nullptr;
    QDoubleSpinBox* m_sigmaSpin = nullptr;
    QLabel* m_toleranceLabel = nullptr;
    QLabel* m_toleranceMin = nullptr;
    QSlider* m_toleranceSlider = nullptr;
    QLabel* m_toleranceMax = nullptr;
    QSpinBox* m_toleranceSpin = nullptr;
    QLabel* m_gradientLabel = nullptr;
    QLabel* m_gradientMin = nullptr;
    QSlider* m_gradientSlider = nullptr;
    QLabel* m_gradientMax = nullptr;
    QSpinBox* m_gradientSpin = nullptr;
};
