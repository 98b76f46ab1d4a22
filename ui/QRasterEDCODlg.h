/*
 * Declares the dialog where two radio buttons choose between an erode/dilate amount and an
 * opening/closing amount, each set by a slider and a spin box. The spin-box slots store a value
 * and refresh the preview, the slider slots only forward to their spin box, and OnMethod answers a
 * change of button.
 */
#pragma once
// Erosion or dilation, or opening or closing, of a black-and-white raster.
#include "ui/QRasterBaseDlg.h"

class QLabel;
class QRadioButton;
class QSlider;
class QSpinBox;

class QRasterEDCODlg : public QRasterBaseDlg
{
    Q_OBJECT

public:
    explicit QRasterEDCODlg(QWidget* parent);

    int ApplyFilter(QImage* image) override;
    int CreateControls() override;

    int ErodeDilate() const { return m_erodeDilate; }
    int OpeningClosing() const { return m_openingClosing; }
    QRadioButton* ErodeButton() const { return m_erodeButton; }
    QRadioButton* OpeningButton() const { return m_openingButton; }
    QSlider* ErodeDilateSlider() const { return m_erodeSlider; }
    QSpinBox* ErodeDilateSpinBox() const { return m_erodeSpin; }
    QSlider* OpeningClosingSlider() const { return m_openingSlider; }
    QSpinBox* OpeningClosingSpinBox() const { return m_openingSpin; }

public slots:
    void OnMethod();
    void CatchErodeDilateFromSpinBox(int a);
    void CatchErodeDilateFromSlider(int a);
    void CatchOpeningClosingFromSpinBox(int a);
    void CatchOpeningClosingFromSlider(int a);

private:
    // The preview's margin: how far the chosen passes carry a pixel's neighbourhood.
    void UpdateMargin();
    // The smallest preview margin. UpdateMargin never sets less, so a reach of 0 to 3 still gives
    // 3.
    static constexpr int kDefaultMargin = 3;

    // Signed erode/dilate amount, read by ApplyFilter only while the erode button is checked.
    int m_erodeDilate = 0;
    // Signed opening/closing amount. It is used whenever the erode button is unchecked, including
    // before either button has been clicked.
    int m_openingClosing = 0;
    QRadioButton* m_erodeButton = nullptr;
    QLabel* m_erodeMin = nullptr;
    QSlider* m_erodeSlider = nullptr;
    QLabel* m_erodeMax = nullptr;
    QSpinBox* m_erodeSpin = nullptr;
    QRadioButton* m_openingButton = nullptr;
    QLabel* m_openingMin = nullptr;
    QSlider* m_openingSlider = nullptr;
    QLabel* m_openingMax = nullptr;
    QSpinBox* m_openingSpin = nullptr;
};
