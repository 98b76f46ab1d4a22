// Operations that change each pixel (or palette entry) from its own value alone.
#include <algorithm>
#include <cmath>

#include "imagecodecs/PixelOpsCommon.h"

namespace {

// Progress of the box loops: whole percent of the rows of the box done.
inline void BoxProgress(CxRaster& image, LONG done, LONG rows) {
  // Called only after the caller has checked that the box is not empty, so rows is never zero;
  // with rows = 3, done = 1 this sets 33.
  image.SetProgress(static_cast<LONG>(done * (100.0 / rows)));
}

// Fills table[i] = i^(1/gamma) / (255^(1/gamma) / 255), which is 255 * (i / 255)^(1/gamma), so a
// gamma above 1 brightens the mid-tones. For gamma = 2, i = 64 gives 255 * sqrt(64/255) ≈ 127.7,
// stored as 127.
void BuildGammaTable(float gamma, BYTE table[256]) {
  const float p = 1.0f / gamma;
  const float k = std::pow(255.0f, p) / 255.0f;
  for (int i = 0; i < 256; ++i) table[i] = ClampByteF(std::pow(static_cast<float>(i), p) / k);
}

// A level of 255 leaves every value as it is; a level of 0 inverts every value above 0.
inline BYTE SolarizeChannel(BYTE v, BYTE level) { return v > level ? static_cast<BYTE>(255 - v) : v; }

// When linked, the pixel's grey value alone decides, and all three channels invert together.
// Otherwise each channel is tested against level on its own. rgbReserved is never touched.
RGBQUAD SolarizeColor(RGBQUAD c, BYTE level, bool linked) {
  if (linked) {
    if (GreyOf(c) > level) {
      c.rgbRed = static_cast<BYTE>(255 - c.rgbRed);
      c.rgbGreen = static_cast<BYTE>(255 - c.rgbGreen);
      c.rgbBlue = static_cast<BYTE>(255 - c.rgbBlue);
    }
    return c;
  }
  c.rgbRed = SolarizeChannel(c.rgbRed, level);
  c.rgbGreen = SolarizeChannel(c.rgbGreen, level);
  c.rgbBlue = SolarizeChannel(c.rgbBlue, level);
  return c;
}

}  // namespace

bool CxRaster::ApplyLut(const BYTE* table) {
  if (!IsValid() || table == nullptr) return false;
  const WorkBox box = WorkingBoxOf(*this);
  if (IsPaletteImage()) {
    // With a selection, an 8-bit grey palette image has its pixel indices mapped instead of its
    // palette, because the palette is shared by unselected pixels too.
    if (GetBpp() == 8 && IsGrayScale() && HasSelection()) {
      if (box.Empty()) return false;
      for (LONG y = box.ymin; y < box.ymax; ++y) {
        BoxProgress(*this, y - box.ymin, box.Height());
        BYTE* row = RowAt(y);
        for (LONG x = box.xmin; x < box.xmax; ++x) {
          if (IsSelectedAtFast(x, y)) row[x] = table[row[x]];
        }
      }
      return true;
    }
    // Checked before the palette changes so that an image that started grey is turned back into
    // grey afterwards. On this palette path the selection is ignored and the whole image changes.
    const bool wasGrey = IsGrayScale();
    RGBQUAD* pal = PaletteEntries();
    for (DWORD i = 0; i < GetColorCount(); ++i) {
      pal[i].rgbBlue = table[pal[i].rgbBlue];
      pal[i].rgbGreen = table[pal[i].rgbGreen];
      pal[i].rgbRed = table[pal[i].rgbRed];
    }
    if (wasGrey) ConvertToGray();
    return true;
  }
  if (HasSelection()) {
    if (box.Empty()) return false;
    for (LONG y = box.ymin; y < box.ymax; ++y) {
      BoxProgress(*this, y - box.ymin, box.Height());
      // This selection path steps 3 bytes per pixel, and all three bytes go through the same
      // table.
      BYTE* p = RowAt(y) + 3 * static_cast<ptrdiff_t>(box.xmin);
      for (LONG x = box.xmin; x < box.xmax; ++x, p += 3) {
        if (!IsSelectedAtFast(x, y)) continue;
        p[0] = table[p[0]];
        p[1] = table[p[1]];
        p[2] = table[p[2]];
      }
    }
    return true;
  }
  const LONG height = GetHeight();
  for (LONG y = 0; y < height; ++y) {
    BYTE* row = RowAt(y);
    // Without a selection every byte of the row goes through the table, padding bytes up to
    // rowStride included.
    for (LONG i = 0; i < info.rowStride; ++i) row[i] = table[row[i]];
  }
  return true;
}

// Palette images have only their entries mapped; the selection and alphaTable are ignored there.
// Other images go pixel by pixel within the selection, and alpha changes only when alphaTable is
// given.
bool CxRaster::ApplyLut(const BYTE* red, const BYTE* green, const BYTE* blue, const BYTE* alphaTable) {
  if (!IsValid() || red == nullptr || green == nullptr || blue == nullptr) return false;
  if (IsPaletteImage()) {
    const bool wasGrey = IsGrayScale();
    RGBQUAD* pal = PaletteEntries();
    for (DWORD i = 0; i < GetColorCount(); ++i) {
      pal[i].rgbBlue = blue[pal[i].rgbBlue];
      pal[i].rgbGreen = green[pal[i].rgbGreen];
      pal[i].rgbRed = red[pal[i].rgbRed];
    }
    if (wasGrey) ConvertToGray();
    return true;
  }
  const WorkBox box = WorkingBoxOf(*this);
  if (box.Empty()) return false;
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    BoxProgress(*this, y - box.ymin, box.Height());
    for (LONG x = box.xmin; x < box.xmax; ++x) {
      if (!IsSelectedAtFast(x, y)) continue;
      RGBQUAD c = GetPixelColorFast(x, y, true);
      c.rgbRed = red[c.rgbRed];
      c.rgbGreen = green[c.rgbGreen];
      c.rgbBlue = blue[c.rgbBlue];
      if (alphaTable != nullptr) c.rgbReserved = alphaTable[c.rgbReserved];
      SetPixelColorFast(x, y, c, true);
    }
  }
  return true;
}

// Builds a table around the middle value 128: entry j = brightness + 128 + c * (j - 128) + 0.5,
// truncated and clamped. For brightness 10 and contrast 50, c = 1.5, and j = 200 gives 246.5,
// stored as 246. j = 0 gives -53.5, which clamps to 0. A contrast of -100 makes every entry
// brightness + 128.
bool CxRaster::BrightnessContrast(int brightness, int contrast) {
  if (!IsValid()) return false;
  // Widened before the sum: contrast + 100 overflows an int near its upper limit.
  const float c = (static_cast<float>(contrast) + 100.0f) / 100.0f;
  BYTE table[256];
  for (int i = -128; i < 128; ++i) {
    table[i + 128] = ClampByteF(std::trunc(static_cast<float>(brightness) + 128.0f + c * static_cast<float>(i) + 0.5f));
  }
  return ApplyLut(table);
}

void CxRaster::Gamma(float gamma) {
  // A gamma of zero, below zero or NaN leaves the image unchanged. The result of ApplyLut is not
  // reported to the caller.
  if (!(gamma > 0.0f) || !IsValid()) return;
  BYTE table[256];
  BuildGammaTable(gamma, table);
  ApplyLut(table);
}

bool CxRaster::GammaPerChannel(float gammaRed, float gammaGreen, float gammaBlue) {
  if (!IsValid()) return false;
  if (!(gammaRed > 0.0f) || !(gammaGreen > 0.0f) || !(gammaBlue > 0.0f)) return false;
  BYTE r[256], g[256], b[256];
  BuildGammaTable(gammaRed, r);
  BuildGammaTable(gammaGreen, g);
  BuildGammaTable(gammaBlue, b);
  return ApplyLut(r, g, b, nullptr);
}

// Palette images shift their entries and ignore the selection. Other images step 3 bytes per pixel
// in blue, green, red order. The sums are widened to 64 bits so that offsets near the int limits
// cannot overflow before clamping. An empty box changes nothing and still returns true.
bool CxRaster::OffsetChannels(int red, int green, int blue) {
  if (!IsValid()) return false;
  if (IsPaletteImage()) {
    RGBQUAD* pal = PaletteEntries();
    for (DWORD i = 0; i < GetColorCount(); ++i) {
      pal[i].rgbRed = ClampByte(static_cast<long long>(pal[i].rgbRed) + red);
      pal[i].rgbGreen = ClampByte(static_cast<long long>(pal[i].rgbGreen) + green);
      pal[i].rgbBlue = ClampByte(static_cast<long long>(pal[i].rgbBlue) + blue);
    }
    return true;
  }
  const WorkBox box = WorkingBoxOf(*this);
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    BYTE* p = RowAt(y) + 3 * static_cast<ptrdiff_t>(box.xmin);
    for (LONG x = box.xmin; x < box.xmax; ++x, p += 3) {
      if (!IsSelectedAtFast(x, y)) continue;
      p[0] = ClampByte(static_cast<long long>(p[0]) + blue);
      p[1] = ClampByte(static_cast<long long>(p[1]) + green);
      p[2] = ClampByte(static_cast<long long>(p[2]) + red);
    }
  }
  return true;
}

bool CxRaster::Solarize(BYTE level, bool linked) {
  if (!IsValid()) return false;
  const WorkBox box = WorkingBoxOf(*this);
  const bool grey = IsPaletteImage() && IsGrayScale();
  if (!IsPaletteImage()) {
    for (LONG y = box.ymin; y < box.ymax; ++y) {
      for (LONG x = box.xmin; x < box.xmax; ++x) {
        if (IsSelectedAtFast(x, y)) SetPixelColorFast(x, y, SolarizeColor(GetPixelColorRgb(x, y), level, linked), false);
      }
    }
  } else if (grey) {
    const RGBQUAD* pal = PaletteEntries();
    for (LONG y = box.ymin; y < box.ymax; ++y) {
      for (LONG x = box.xmin; x < box.xmax; ++x) {
        if (!IsSelectedAtFast(x, y)) continue;
        // Grey images are solarized by index: a pixel whose palette grey is above level takes
        // index 255 - index.
        const BYTE index = ReadPixelIndex(x, y);
        if (GreyOf(pal[index]) > level) WritePixelIndex(x, y, static_cast<BYTE>(255 - index));
      }
    }
  } else {
    RGBQUAD* pal = PaletteEntries();
    for (DWORD i = 0; i < GetColorCount(); ++i) {
      // The alpha byte of each palette entry is saved and put back, because SolarizeColor leaves
      // it as it was.
      const BYTE keep = pal[i].rgbReserved;
      pal[i] = SolarizeColor(pal[i], level, linked);
      pal[i].rgbReserved = keep;
    }
  }
  // The background colour is solarized only when the change covers the whole image: when there is
  // no selection, or when the palette itself was changed.
  if (!(HasSelection() && (grey || !IsPaletteImage()))) {
    const BYTE keep = info.backgroundColor.rgbReserved;
    info.backgroundColor = SolarizeColor(info.backgroundColor, level, linked);
    info.backgroundColor.rgbReserved = keep;
  }
  return true;
}

// Moves the red of each selected pixel toward min(green, blue) by a weight w = 1 - 5 * d² / area,
// where d is the distance from the box centre. In a 100x100 box, the centre has w = 1, so red
// becomes min(green, blue). At d = 20, w is 0.8. From d ≈ 44.7 onward, w is 0.
bool CxRaster::SoftenRedEye() {
  if (!IsValid()) return false;
  const WorkBox box = WorkingBoxOf(*this);
  if (box.Empty()) return false;
  const float cx = static_cast<float>(box.xmin + box.xmax) / 2.0f;
  const float cy = static_cast<float>(box.ymin + box.ymax) / 2.0f;
  // In floating point: the product of two box sides overflows an int on large images.
  const float area = static_cast<float>(box.Width()) * static_cast<float>(box.Height());
  const LONG height = GetHeight();
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    // Progress is measured against the whole image height, not the box. Cancelling stops early,
    // yet the method still returns true.
    if (RowProgress(*this, y, height)) break;
    for (LONG x = box.xmin; x < box.xmax; ++x) {
      if (!IsSelectedAtFast(x, y)) continue;
      const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
      float w = 1.0f - 5.0f * (dx * dx + dy * dy) / area;
      if (w < 0.0f) w = 0.0f;
      RGBQUAD c = GetPixelColorFast(x, y, false);
      const float low = static_cast<float>(std::min(c.rgbGreen, c.rgbBlue));
      c.rgbRed = ClampByteF(w * low + (1.0f - w) * static_cast<float>(c.rgbRed));
      SetPixelColorFast(x, y, c, false);
    }
  }
  return true;
}

// Averages a grey copy over the whole working box, including any unselected pixels inside it. For
// a 2x2 box of 0, 0, 255, 255 the result is 127.5. A failed copy or an empty box gives 0.
float CxRaster::Mean() {
  if (!IsValid()) return 0.0f;
  CxRaster grey(*this, true, true, true);
  if (!grey.IsValid() || !grey.ConvertToGray()) {
    SetLastError(grey.GetLastErrorText());
    return 0.0f;
  }
  const WorkBox box = WorkingBoxOf(*this);
  if (box.Empty()) return 0.0f;
  // 64 bits: a 100-megapixel box of white sums past the 32-bit range.
  unsigned long long sum = 0;
  const LONG height = GetHeight();
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    RowProgress(*this, y, height);
    const BYTE* row = grey.RowAt(y);
    for (LONG x = box.xmin; x < box.xmax; ++x) sum += row[x];
  }
  return static_cast<float>(static_cast<double>(sum) / box.Width() / box.Height());
}
