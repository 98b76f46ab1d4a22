/*
 * Declares the dialog's two int parameters, each set through a slider and a spin box, together
 * with getters for the values and controls and one slot per control that keeps its pair in step.
 */
#pragma once
// Smart blur dialog. Its filter is not built: the preview and OK leave the image as it is
// (OK still records an undo step).
#include "ui/QRasterBaseDlg.h"

class QLabel;
class QSlider;
class QSpinBox;

class QRasterSmartBlurDlg : public QRasterBaseDlg
{
    Q_OBJECT

public:
    explicit QRasterSmartBlurDlg(QWidget* parent);

    int ApplyFilter(QImage* image) override;
    int CreateControls() override;

    int MaskSize() const { return m_maskSize; }
    int ColorTolerance() const { return m_colorTolerance; }
    QSlider* MaskSizeSlider() const { return m_maskSlider; }
    QSpinBox* MaskSizeSpinBox() const { return m_maskSpin; }
    QSlider* ColorToleranceSlider() const { return m_toleranceSlider; }
    QSpinBox* ColorToleranceSpinBox() const { return m_toleranceSpin; }

public slots:
    void CatchMaskSizeFromSpinBox(int a);
    void CatchMaskSizeFromSlider(int v);
    void CatchColorToleranceFromSpinBox(int a);
    void CatchColorToleranceFromSlider(int v);

private:
    // Starts at 3, the mask slider's minimum; only the mask spin-box slot changes it.
    int m_maskSize = 3;
    // Starts at 10; only the tolerance spin-box slot changes it.
    int m_colorTolerance = 10;
    QLabel* m_maskLabel = nullptr;
    QLabel* m_maskMin = nullptr;
    QSlider* m_maskSlider = nullptr;
    QLabel* m_maskMax = nullptr;
    QSpinBox* m_maskSpin = nullptr;
    QLabel* m_toleranceLabel = nullptr;
    QLabel* m_toleranceMin = nullptr;
    QSlider* m_toleranceSlider = nullptr;
    QLabel* m_toleranceMax = nullptr;
    QSpinBox* m_toleranceSpin = nullptr;
};
