/*
 * Declares the Canny dialog, which fills the base class's parameter grid in CreateControls and
 * replaces the base filter with its own ApplyFilter. Accessors expose each control, and six slots
 * tie each slider to its spin box in both directions.
 */
#pragma once
// Canny edge dialog. Its controls only follow each other; the preview marks every pixel with
// full blue, whatever they say.
#include "ui/QRasterBaseDlg.h"

class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QSlider;

class QRasterCannyDlg : public QRasterBaseDlg
{
    Q_OBJECT

public:
    explicit QRasterCannyDlg(QWidget* parent);

    int ApplyFilter(QImage* image) override;
    int CreateControls() override;

    // The accessors hand out the controls themselves, so a caller can set values on them and drive
    // the same slots the user does.
    QSlider* SigmaSlider() const { return m_sigmaSlider; }
    QDoubleSpinBox* SigmaSpinBox() const { return m_sigmaSpin; }
    QSlider* HighThresholdSlider() const { return m_highSlider; }
    QDoubleSpinBox* HighThresholdSpinBox() const { return m_highSpin; }
    QSlider* LowThresholdSlider() const { return m_lowSlider; }
    QDoubleSpinBox* LowThresholdSpinBox() const { return m_lowSpin; }
    QGroupBox* TestGroupBox() const { return m_testGroup; }

public slots:
    // Each spin box slot sets its slider, and each slider slot sets its spin box; neither side
    // stores the value anywhere else.
    void CatchSigmaFromSpinBox(double x);
    void CatchSigmaFromSlider(int v);
    void CatchLowThresholdFromSpinBox(double x);
    void CatchLowThresholdFromSlider(int v);
    void CatchHighThresholdFromSpinBox(double x);
    void CatchHighThresholdFromSlider(int v);

private:
    QLabel* m_sigmaLabel = nullptr;
    QLabel* m_sigmaMin = nullptr;
    QSlider* m_sigmaSlider = nullptr;
    QLabel* m_sigmaMax = nullptr;
    QDoubleSpinBox* m_sigmaSpin = nullptr;
    QLabel* m_highLabel = nullptr;
    QLabel* m_highMin = nullptr;
    QSlider* m_highSlider = nullptr;
    QLabel* m_highMax = nullptr;
    QDoubleSpinBox* m_highSpin = nullptr;
    QLabel* m_lowLabel = nullptr;
    QLabel* m_lowMin = nullptr;
    QSlider* m_lowSlider = nullptr;
    QLabel* m_lowMax = nullptr;
    QDoubleSpinBox* m_lowSpin = nullptr;
    QGroupBox* m_testGroup = nullptr;
};
