// Depth changes that keep every pixel in place: widening the palette depth or going to
// 24 bits, reducing to a palette with optional error diffusion, and colour inversion.
#include <algorithm>
#include <new>
#include <vector>

#include "imagecodecs/PixelOpsCommon.h"

bool CxRaster::ExpandBpp(DWORD bpp) {
  if (!IsValid()) return false;
  if (bpp != 4 && bpp != 8 && bpp != 24) {
    SetLastError("ExpandBpp: the target depth must be 4, 8 or 24");
    return false;
  }
  const DWORD current = static_cast<DWORD>(GetBpp());
  if (current == bpp) return true;
  if (current > bpp) return false;

  CxRaster temp;
  if (!MakeTemporaryImage(*this, temp, bpp)) return false;
  const LONG width = GetWidth();
  const LONG height = GetHeight();

  if (bpp < 24) {
    temp.SetPalette(GetPalette(), GetColorCount());
    for (LONG y = 0; y < height && info.cancel == 0; ++y) {
      for (LONG x = 0; x < width; ++x) temp.WritePixelIndex(x, y, ReadPixelIndex(x, y));
    }
    return Transfer(temp, false);
  }

  if (HasBackgroundIndex()) temp.info.backgroundColor = GetPaletteColor(static_cast<DWORD>(info.backgroundIndex));
  // The palette's fourth bytes become the alpha only in a plane made for them: an alpha
  // plane the image already has is real transparency and stays as it is.
  const bool paletteAlpha = PaletteHasAlpha() && !HasAlphaPlane() && temp.CreateAlphaPlane();
  const RGBQUAD* pal = PaletteEntries();
  for (LONG y = 0; y < height && info.cancel == 0; ++y) {
    BYTE* out = temp.RowAt(y);
    for (LONG x = 0; x < width; ++x, out += 3) {
      const RGBQUAD c = pal[ReadPixelIndex(x, y)];
      out[0] = c.rgbBlue;
      out[1] = c.rgbGreen;
      out[2] = c.rgbRed;
      if (paletteAlpha) temp.alpha[temp.PlaneOffset(x, y)] = c.rgbReserved;
    }
  }
  return Transfer(temp, false);
}

namespace {

// Palettes of at most this many searched entries (black and white) are searched for every
// pixel; from 16 entries on the table is faster.
constexpr DWORD kDirectSearchEntries = 2;

// Adds weight/16 of the error to one buffered colour, each channel clamped to a byte.
inline void PushError(RGBQUAD& c, const int e[3], int weight) {
  c.rgbBlue = ClampByte(c.rgbBlue + e[0] * weight / 16);
  c.rgbGreen = ClampByte(c.rgbGreen + e[1] * weight / 16);
  c.rgbRed = ClampByte(c.rgbRed + e[2] * weight / 16);
}

}  // namespace

bool CxRaster::DecreaseBpp(DWORD bpp, bool errorDiffusion, const RGBQUAD* palette, DWORD importantColors) {
  if (!IsValid()) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8) {
    SetLastError("DecreaseBpp: the target depth must be 1, 4 or 8");
    return false;
  }
  const DWORD current = static_cast<DWORD>(GetBpp());
  if (current < bpp) {
    SetLastError("DecreaseBpp: target BPP greater than source BPP");
    return false;
  }
  if (current == bpp) {
    if (importantColors == 0) return true;
    if (header.biClrImportant != 0 && header.biClrImportant < importantColors) return true;
  }

  CxRaster temp;
  if (!MakeTemporaryImage(*this, temp, bpp)) return false;
  const DWORD paletteSize = 1u << bpp;
  // A count larger than the palette would read and write past it.
  const DWORD important = std::min(importantColors, paletteSize);
  if (important != 0) temp.SetImportantColors(important);
  if (palette == nullptr) {
    temp.SetStandardPalette();
  } else {
    temp.SetPalette(palette, important != 0 ? important : paletteSize);
  }

  const LONG width = GetWidth();
  const LONG height = GetHeight();
  const RGBQUAD* tempPal = temp.PaletteEntries();
  // The colours still to be written of this row and the next one, so that diffused error
  // reaches the following pixels without touching this image (reading it stays exact).
  std::vector<RGBQUAD> row(static_cast<size_t>(width));
  std::vector<RGBQUAD> next(static_cast<size_t>(width));
  for (LONG x = 0; x < width; ++x) row[static_cast<size_t>(x)] = GetPixelColorFast(x, 0, false);
  // Large images repeat colours: remember each colour's nearest index (stored + 1, 0 = not
  // yet known) instead of searching the palette for every pixel. A search of a few entries
  // costs less than a lookup in that 32 MiB table, which misses the cache once diffused
  // error scatters the colours.
  std::vector<WORD> nearest;
  const DWORD searched = important != 0 ? important : paletteSize;
  if (searched > kDirectSearchEntries && static_cast<long long>(width) * height >= (1LL << 20)) {
    try {
      nearest.assign(1u << 24, 0);
    } catch (const std::bad_alloc&) {
      nearest.clear();
    }
  }
  auto nearestIndex = [&](RGBQUAD c) -> BYTE {
    if (nearest.empty()) return temp.NearestPaletteIndex(c);
    WORD& slot = nearest[(static_cast<size_t>(c.rgbRed) << 16) | (static_cast<size_t>(c.rgbGreen) << 8) | c.rgbBlue];
    if (slot == 0) slot = static_cast<WORD>(temp.NearestPaletteIndex(c) + 1);
    return static_cast<BYTE>(slot - 1);
  };
  for (LONG y = 0; y < height; ++y) {
    if (RowProgress(*this, y, height)) break;
    const bool hasNext = y + 1 < height;
    if (hasNext) {
      for (LONG x = 0; x < width; ++x) next[static_cast<size_t>(x)] = GetPixelColorFast(x, y + 1, false);
    }
    for (LONG x = 0; x < width; ++x) {
      const RGBQUAD c = row[static_cast<size_t>(x)];
      const BYTE index = nearestIndex(c);
      temp.WritePixelIndex(x, y, index);
      if (!errorDiffusion) continue;
      const RGBQUAD q = tempPal[index];
      const int e[3] = {c.rgbBlue - q.rgbBlue, c.rgbGreen - q.rgbGreen, c.rgbRed - q.rgbRed};
      if (x + 1 < width) PushError(row[static_cast<size_t>(x + 1)], e, 7);
      if (!hasNext) continue;
      if (x > 0) PushError(next[static_cast<size_t>(x - 1)], e, 2);
      PushError(next[static_cast<size_t>(x)], e, 4);
      if (x + 1 < width) PushError(next[static_cast<size_t>(x + 1)], e, 1);
    }
    row.swap(next);
  }
  return Transfer(temp, false);
}

bool CxRaster::InvertColors() {
  if (!IsValid()) return false;
  const LONG height = GetHeight();
  const WorkBox box = WorkingBoxOf(*this);

  if (GetBpp() == 24) {
    if (HasSelection()) {
      for (LONG y = box.ymin; y < box.ymax; ++y) {
        BYTE* p = RowAt(y) + 3 * static_cast<ptrdiff_t>(box.xmin);
        for (LONG x = box.xmin; x < box.xmax; ++x, p += 3) {
          if (!IsSelectedAtFast(x, y)) continue;
          p[0] = static_cast<BYTE>(255 - p[0]);
          p[1] = static_cast<BYTE>(255 - p[1]);
          p[2] = static_cast<BYTE>(255 - p[2]);
        }
      }
    } else {
      for (LONG y = 0; y < height; ++y) {
        BYTE* p = RowAt(y);
        for (LONG i = 0; i < info.rowStride; ++i) p[i] = static_cast<BYTE>(~p[i]);
      }
    }
    RGBQUAD& bg = info.backgroundColor;
    bg.rgbBlue = static_cast<BYTE>(255 - bg.rgbBlue);
    bg.rgbGreen = static_cast<BYTE>(255 - bg.rgbGreen);
    bg.rgbRed = static_cast<BYTE>(255 - bg.rgbRed);
    return true;
  }

  if (!IsGrayScale()) {
    RGBQUAD* pal = PaletteEntries();
    for (DWORD i = 0; i < GetColorCount(); ++i) {
      pal[i].rgbBlue = static_cast<BYTE>(255 - pal[i].rgbBlue);
      pal[i].rgbGreen = static_cast<BYTE>(255 - pal[i].rgbGreen);
      pal[i].rgbRed = static_cast<BYTE>(255 - pal[i].rgbRed);
    }
    return true;
  }

  if (HasSelection()) {
    for (LONG y = box.ymin; y < box.ymax; ++y) {
      for (LONG x = box.xmin; x < box.xmax; ++x) {
        if (IsSelectedAtFast(x, y)) WritePixelIndex(x, y, static_cast<BYTE>(255 - ReadPixelIndex(x, y)));
      }
    }
  } else {
    for (LONG y = 0; y < height; ++y) {
      BYTE* p = RowAt(y);
      for (LONG i = 0; i < info.rowStride; ++i) p[i] = static_cast<BYTE>(~p[i]);
    }
  }
  return true;
}
