#pragma once
// Brightness correction dialog. Its filter is not built: the preview and OK leave the image
// as it is (OK still records an undo step).
#include "ui/QRasterBaseDlg.h"

class QLabel;
class QSlider;
class QSpinBox;

class QRasterCorrectDlg : public QRasterBaseDlg
{
    Q_OBJECT

public:
    explicit QRasterCorrectDlg(QWidget* parent);

    int ApplyFilter(QImage* image) override;
    int CreateControls() override;

    int Brightness() const { return m_brightness; }
    QSlider* BrightnessSlider() const { return m_brightnessSlider; }
    QSpinBox* BrightnessSpinBox() const { return m_brightnessSpin; }

public slots:
    void CatchBrightnessFromSpinBox(int a);
    void CatchBrightnessFromSlider(int v);

private:
    int m_brightness = 0;
    QLabel* m_brightnessLabel = nullptr;
    QLabel* m_brightnessMin = nullptr;
    QSlider* m_brightnessSlider = nullptr;
    QLabel* m_brightnessMax = nullptr;
    QSpinBox* m_brightnessSpin = nullptr;
};
