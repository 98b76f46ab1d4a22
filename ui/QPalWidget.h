#pragma once
// A grid of colour swatches: 8 rows of 32 cells, palette entry i at row i / 32, column i % 32.
#include <QLabel>
#include <vector>

#include "platform/WinTypes.h"

class QPalWidget : public QLabel
{
    Q_OBJECT

public:
    explicit QPalWidget(QWidget* parent);

    // The palette to show (not owned; null shows nothing).
    void SetPalette(const std::vector<RGBQUAD>* palette) { m_palette = palette; }
    const std::vector<RGBQUAD>* Palette() const { return m_palette; }
    // Side of one swatch for the current size.
    int CellSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const std::vector<RGBQUAD>* m_palette = nullptr;
};
