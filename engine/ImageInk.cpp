/*
 * Chooses a 1-bit raster's ink palette index and points a view at its packed rows, keeping the
 * first row, stride and size; any other raster leaves the view empty.
 */
#include "engine/ImageInk.h"

#include "imagecore/CxRaster.h"
#include "imagecore/RasterColorUtils.h"

int InkIndexOf(const CxRaster& image)
{
    return IsDarkerColor(image.GetPaletteColor(0), image.GetPaletteColor(1)) ? 0 : 1;
}

CImageInk::CImageInk(const CxRaster& image)
{
    if (!image.IsValid() || image.GetBpp() != 1 || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return;
    m_row0 = image.GetRowUnchecked(0);
    m_stride = image.GetRowStride();
    m_width = image.GetWidth();
    m_height = image.GetHeight();
    m_inkBit = InkIndexOf(image);
}
