#pragma once
// Small shared pieces of the pixel operations: the working box, error-text copying, the
// temporary image that depth-changing operations build, and byte clamping.
#include <cstdio>
#include <cstring>
#include <vector>

#include "imagecore/CxRaster.h"

// Pixels visited by an operation: x in [xmin, xmax), y in [ymin, ymax) (stored rows).
struct WorkBox {
  LONG xmin = 0;
  LONG xmax = 0;
  LONG ymin = 0;
  LONG ymax = 0;
  bool Empty() const { return xmax <= xmin || ymax <= ymin; }
  LONG Width() const { return xmax - xmin; }
  LONG Height() const { return ymax - ymin; }
};

// The selection's bounding box when there is a selection plane, else the whole image; kept
// inside the image so that the unchecked accessors stay in bounds.
inline WorkBox WorkingBoxOf(const CxRaster& image) {
  WorkBox b;
  b.xmax = image.GetWidth();
  b.ymax = image.GetHeight();
  if (!image.HasSelection()) return b;
  RECT r{};
  image.GetSelectionBox(r);
  if (r.left > b.xmin) b.xmin = r.left;
  if (r.bottom > b.ymin) b.ymin = r.bottom;
  if (r.right < b.xmax) b.xmax = r.right;
  if (r.top < b.ymax) b.ymax = r.top;
  return b;
}

inline void SetErrorText(CxRaster& image, const char* text) {
  std::snprintf(image.GetLastErrorText(), kLastErrorSize, "%s", text);
}

inline void CopyErrorText(CxRaster& target, const CxRaster& source) {
  SetErrorText(target, source.GetLastErrorText());
}

// Makes temp an image of this size and type at depth bpp carrying image's information
// block, selection and alpha. A failure leaves its reason in image's last-error text.
inline bool MakeTemporaryImage(CxRaster& image, CxRaster& temp, DWORD bpp) {
  temp.CopyInfoBlock(image);
  if (temp.Create(static_cast<DWORD>(image.GetWidth()), static_cast<DWORD>(image.GetHeight()), bpp,
                  image.GetType()) == nullptr) {
    CopyErrorText(image, temp);
    return false;
  }
  if (image.HasSelection()) temp.CopySelectionPlane(image);
  if (image.HasAlphaPlane()) temp.CopyAlphaPlane(image);
  return true;
}

inline BYTE ClampByte(int v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
inline BYTE ClampByte(long long v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
// Clamps in floating point first, so that huge or NaN values never reach the conversion.
inline BYTE ClampByteF(double v) {
  if (!(v > 0.0)) return 0;
  if (v > 255.0) return 255;
  return static_cast<BYTE>(v);
}

inline BYTE GreyOf(RGBQUAD c) { return CxRaster::GrayOf(c); }

// Progress before row `done` of `total` rows; true when the caller asked to stop.
inline bool RowProgress(CxRaster& image, LONG done, LONG total) {
  image.SetProgress(total > 0 ? static_cast<LONG>(100LL * done / total) : 0);
  return image.GetCancel() != 0;
}

// The blur works on 24-bit and 8-bit grey images; any other image is raised to 24 bits and
// brought back with its own palette afterwards.
class DepthGuard {
 public:
  bool Raise(CxRaster& image) {
    if (image.GetBpp() == 24 || (image.GetBpp() == 8 && image.IsGrayScale())) return true;
    bpp_ = static_cast<DWORD>(image.GetBpp());
    palette_.assign(image.GetPalette(), image.GetPalette() + image.GetColorCount());
    raised_ = true;
    return image.ExpandBpp(24);
  }
  bool Restore(CxRaster& image, bool errorDiffusion = false) const {
    if (!raised_ || !image.IsValid()) return true;
    return image.DecreaseBpp(bpp_, errorDiffusion, palette_.data(), 0);
  }
  bool Raised() const { return raised_; }

 private:
  bool raised_ = false;
  DWORD bpp_ = 0;
  std::vector<RGBQUAD> palette_;
};

// Sets every unselected pixel of result back to image's own bytes.
inline void RestoreUnselected(const CxRaster& image, CxRaster& result) {
  if (!image.HasSelection()) return;
  const int bytes = image.GetBpp() / 8;
  const LONG width = image.GetWidth(), height = image.GetHeight();
  for (LONG y = 0; y < height; ++y) {
    const BYTE* src = image.GetRowUnchecked(y);
    BYTE* dst = result.GetRowUnchecked(y);
    for (LONG x = 0; x < width; ++x) {
      if (image.IsSelectedAtFast(x, y)) continue;
      for (int b = 0; b < bytes; ++b) dst[x * bytes + b] = src[x * bytes + b];
    }
  }
}

