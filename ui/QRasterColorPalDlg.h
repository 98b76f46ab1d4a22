#pragma once
// Reduction of a colour image to a palette of a chosen number of colours. The palette of each
// colour count is clustered once from the whole image and kept, so previews and OK agree.
#include <string>
#include <vector>

#include "imagecore/CxRaster.h"
#include "platform/WinTypes.h"
#include "ui/QRasterBaseDlg.h"

class QCheckBox;
class QLabel;
class QPalWidget;
class QSlider;
class QSpinBox;

class QRasterColorPalDlg : public QRasterBaseDlg
{
    Q_OBJECT

public:
    explicit QRasterColorPalDlg(QWidget* parent);

    int ApplyFilter(QImage* image) override;
    int CreateControls() override;
    // Copies the whole image for the clustering and empties the palette cache, then shows it.
    int SetImage(QImage* image);

    const std::vector<RGBQUAD>& CurrentPalette() const { return m_palette; }
    // Number of colour counts whose palette has been clustered so far.
    int CachedPaletteCount() const;
    QPalWidget* PaletteWidget() const { return m_palWidget; }
    QSlider* ColorSlider() const { return m_slider; }
    QSpinBox* ColorSpinBox() const { return m_spin; }
    QCheckBox* SmoothBox() const { return m_smooth; }
    QCheckBox* CorrectGradientBox() const { return m_correctGrad; }

public slots:
    void CatchColorNumberFromSlider(int v);
    void CatchColorNumberFromSpinBox(int n);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::vector<RGBQUAD>> m_cache;  // entry n - 1: palette of n colours
    CxRaster m_source;
    std::vector<RGBQUAD> m_palette;
    QPalWidget* m_palWidget = nullptr;
    QLabel* m_colorLabel = nullptr;
    QSlider* m_slider = nullptr;
    QSpinBox* m_spin = nullptr;
    QCheckBox* m_smooth = nullptr;
    QCheckBox* m_correctGrad = nullptr;
};
