/*
 * Declares the dialog's two parameter rows, each a slider and a spin box kept in step through a
 * pair of slots, with ApplyFilter and CreateControls overriding the base dialog's hooks. Values
 * reach the filter only through the spin-box slots.
 */
#pragma once
// Gaussian smoothing dialog: smoothing factor (sigma) and mask size.
#include "ui/QRasterBaseDlg.h"

class QDoubleSpinBox;
class QLabel;
class QSlider;
class QSpinBox;

class QRasterGaussianDlg : public QRasterBaseDlg
{
    Q_OBJECT

public:
    explicit QRasterGaussianDlg(QWidget* parent);

    int ApplyFilter(QImage* image) override;
    int CreateControls() override;

    double Sigma() const { return m_sigma; }
    double MaskSize() const { return m_maskSize; }
    QSlider* SigmaSlider() const { return m_sigmaSlider; }
    QDoubleSpinBox* SigmaSpinBox() const { return m_sigmaSpin; }
    QSlider* MaskSizeSlider() const { return m_maskSlider; }
    QSpinBox* MaskSizeSpinBox() const { return m_maskSpin; }

public slots:
    void CatchSigmaFromSpinBox(double x);
    void CatchSigmaFromSlider(int v);
    void CatchMaskSizeFromSpinBox(int a);
    void CatchMaskSizeFromSlider(int v);

private:
    // Set from 0.1 to 5.0 by the spin box; the slider holds ten times this value.
    double m_sigma = 1.0;
    // A double, although it only receives ints from 3 to 21 through the mask spin box; ApplyFilter
    // truncates it to int.
    double m_maskSize = 5.0;
    QLabel* m_sigmaLabel = nullptr;
    QLabel* m_sigmaMin = nullptr;
    QSlider* m_sigmaSlider = nullptr;
    QLabel* m_sigmaMax = nullptr;
    QDoubleSpinBox* m_sigmaSpin = nullptr;
    QLabel* m_maskLabel = nullptr;
    QLabel* m_maskMin = nullptr;
    QSlider* m_maskSlider = nullptr;
    QLabel* m_maskMax = nullptr;
    QSpinBox* m_maskSpin = nullptr;
};
