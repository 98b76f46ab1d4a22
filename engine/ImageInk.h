#pragma once
// The ink of a 1-bit image, read in place a bit per pixel. The centreline route cleans
// its matrix before thinning (dents and pinholes filled, a noisy page smoothed by a
// majority vote), so the matrix holds paper the caller never drew; the written lines
// are held to this ink as well. It reads the caller's packed rows instead of copying
// them: on a page of 100 megapixels a byte per pixel would cost as much as the
// matrix itself.
#include <cstddef>

#include "platform/WinTypes.h"

class CxRaster;

// The ink palette index of a black-and-white raster: the darker entry, index 1 when
// the two are equally bright.
int InkIndexOf(const CxRaster& image);

class CImageInk
{
public:
    // Empty unless the image is a valid 1-bit raster. The raster must outlive the view
    // and keep its pixels while the view is used.
    explicit CImageInk(const CxRaster& image);

    bool Empty() const { return m_row0 == nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Ink at pixel (x, y); the caller keeps 0 <= x < Width() and 0 <= y < Height().
    bool At(long long x, long long y) const
    {
        const BYTE bits = m_row0[static_cast<std::ptrdiff_t>(y) * m_stride + static_cast<std::ptrdiff_t>(x >> 3)];
        return ((bits >> (7 - (x & 7))) & 1) == m_inkBit;
    }

private:
    const BYTE* m_row0 = nullptr;
    std::ptrdiff_t m_stride = 0;
    int m_width = 0;
    int m_height = 0;
    int m_inkBit = 1;
};
