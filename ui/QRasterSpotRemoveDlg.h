/*
 * Declares two int sizes, each with a caption, minimum and maximum labels, a slider and a spin
 * box, and a pair of slots per size that keep the slider and spin box in step.
 */
#pragma once
// Removal of small black spots and white holes of a black-and-white raster through the
// vectorisation engine's spot filter.
#include "ui/QRasterBaseDlg.h"

class QLabel;
class QSlider;
class QSpinBox;

class QRasterSpotRemoveDlg : public QRasterBaseDlg
{
    Q_OBJECT

public:
    explicit QRasterSpotRemoveDlg(QWidget* parent);

    int ApplyFilter(QImage* image) override;
    int CreateControls() override;

    int BlackNoise() const { return m_blackNoise; }
    int WhiteNoise() const { return m_whiteNoise; }
    // Only the spin boxes are exposed; setting one moves its slider through the slots.
    QSpinBox* BlackNoiseSpinBox() const { return m_blackSpin; }
    QSpinBox* WhiteNoiseSpinBox() const { return m_whiteSpin; }

public slots:
    void CatchBlackNoiseFromSpinBox(int a);
    void CatchBlackNoiseFromSlider(int a);
    void CatchWhiteNoiseFromSpinBox(int a);
    void CatchWhiteNoiseFromSlider(int a);

private:
    // Both sizes start at 1, and the constructor sets them again before building the controls.
    int m_blackNoise = 1;
    int m_whiteNoise = 1;
    QLabel* m_blackLabel = nullptr;
    QLabel* m_blackMin = nullptr;
    QSlider* m_blackSlider = nullptr;
    QLabel* m_blackMax = nullptr;
    QSpinBox* m_blackSpin = nullptr;
    QLabel* m_whiteLabel = nullptr;
    QLabel* m_whiteMin = nullptr;
    QSlider* m_whiteSlider = nullptr;
    QLabel* m_whiteMax = nullptr;
    QSpinBox* m_whiteSpin = nullptr;
};
