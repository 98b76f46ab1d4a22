#include "ui/DrawThinLines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "geometry/C2DBox.h"

void DrawThinLines(QImage& image, const QLineF* lines, size_t count, QRgb colour, double pixelRatio)
{
    if (image.isNull() || lines == nullptr || count == 0)
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        return;
    const int w = image.width(), h = image.height();
    const uint32_t value = 0xFF000000u | colour;  // opaque, so premultiplied is the same
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine() / 4;
    uint32_t* const base = reinterpret_cast<uint32_t*>(bits);
    // Pixel (i, j) covers [i, i + 1) x [j, j + 1) and an end goes to the pixel it lies in, so
    // the whole of the last row and column is inside; the box stops just short of the far
    // edges, and the clamp below absorbs any rounding of the clipped ends.
    const double edge = 1.0 / 1024.0;
    const C2DBox clip(0.0, 0.0, w - edge, h - edge);
    for (size_t i = 0; i < count; ++i)
    {
        C2DPoint a(lines[i].x1() * pixelRatio, lines[i].y1() * pixelRatio);
        C2DPoint b(lines[i].x2() * pixelRatio, lines[i].y2() * pixelRatio);
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
            continue;
        const bool inside = a.x >= 0.0 && a.y >= 0.0 && b.x >= 0.0 && b.y >= 0.0 && a.x <= clip.x1 &&
                            b.x <= clip.x1 && a.y <= clip.y1 && b.y <= clip.y1;
        if (!inside && !clip.ClipToBox(a, b))
            continue;
        int x0 = std::clamp(int(a.x), 0, w - 1), y0 = std::clamp(int(a.y), 0, h - 1);
        const int x1 = std::clamp(int(b.x), 0, w - 1), y1 = std::clamp(int(b.y), 0, h - 1);
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;)
        {
            base[y0 * stride + x0] = value;
            if (x0 == x1 && y0 == y1)
                break;
            const int e2 = 2 * err;
            if (e2 >= dy)
            {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx)
            {
                err += dx;
                y0 += sy;
            }
        }
    }
}
