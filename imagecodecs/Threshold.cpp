// Black and white by a threshold: a fixed level, a per-pixel level image, a band painted in
// a colour, and the automatic choice of the level from a histogram.
#include <cmath>

#include "imagecodecs/PixelOpsCommon.h"

namespace {

// Index 0 is black and index 1 is white, matching the 0 and 1 the thresholds write.
void SetBlackWhitePalette(CxRaster& image) {
  image.SetPaletteColor(0, 0, 0, 0, 0);
  image.SetPaletteColor(1, 255, 255, 255, 0);
}

// The level image's palette index at each pixel is read as that pixel's level, so it must be
// palette grey and the same size as the image.
bool IsUsableLevelImage(const CxRaster& levels, const CxRaster& image) {
  return levels.IsValid() && levels.IsPaletteImage() && levels.IsGrayScale() &&
         levels.GetWidth() == image.GetWidth() && levels.GetHeight() == image.GetHeight();
}

}  // namespace

// Pixels strictly above level become 1 (white), all others 0. Example: at level 128, a grey value
// of 128 gives 0 and 129 gives 1. A 1-bit image is left as it is. The conversion to grey stays in
// place even if creating the result fails afterwards.
bool CxRaster::Threshold(BYTE level) {
  if (!IsValid()) return false;
  if (GetBpp() == 1) return true;
  if (!ConvertToGray()) return false;
  CxRaster bw;
  bw.CopyInfoBlock(*this);
  if (bw.Create(static_cast<DWORD>(GetWidth()), static_cast<DWORD>(GetHeight()), 1, GetType()) == nullptr) {
    SetLastError(bw.GetLastErrorText());
    return false;
  }
  const LONG width = GetWidth();
  const LONG height = GetHeight();
  for (LONG y = 0; y < height; ++y) {
    // A cancel stops the loop, and the partly written result is still transferred.
    if (RowProgress(*this, y, height)) break;
    const BYTE* src = RowAt(y);
    for (LONG x = 0; x < width; ++x) bw.WritePixelIndex(x, y, src[x] > level ? 1 : 0);
  }
  SetBlackWhitePalette(bw);
  return Transfer(bw, false);
}

// Like the fixed level, except each pixel is compared with the index at the same place in
// thresholdImage.
bool CxRaster::Threshold(CxRaster* thresholdImage) {
  if (!IsValid()) return false;
  if (GetBpp() == 1) return true;
  if (thresholdImage == nullptr) return false;
  if (!IsUsableLevelImage(*thresholdImage, *this)) {
    SetLastError("invalid ThresholdMask");
    return false;
  }
  // The mask is checked before the conversion, so a rejected mask leaves this image unchanged.
  if (!ConvertToGray()) return false;
  CxRaster bw;
  bw.CopyInfoBlock(*this);
  if (bw.Create(static_cast<DWORD>(GetWidth()), static_cast<DWORD>(GetHeight()), 1, GetType()) == nullptr) {
    SetLastError(bw.GetLastErrorText());
    return false;
  }
  const LONG width = GetWidth();
  const LONG height = GetHeight();
  for (LONG y = 0; y < height; ++y) {
    if (RowProgress(*this, y, height)) break;
    const BYTE* src = RowAt(y);
    for (LONG x = 0; x < width; ++x) {
      bw.WritePixelIndex(x, y, src[x] > thresholdImage->ReadPixelIndex(x, y) ? 1 : 0);
    }
  }
  SetBlackWhitePalette(bw);
  return Transfer(bw, false);
}

// Paints replacement over selected pixels whose grey value is at least level (direction true) or
// below it (direction false). The grey copy is used only for this test, so the image keeps its own
// depth and colours.
bool CxRaster::ThresholdBand(BYTE level, bool direction, RGBQUAD replacement, bool setAlpha) {
  if (!IsValid()) return false;
  if (GetBpp() == 1) return true;
  CxRaster grey(*this, true, false, false);
  if (!grey.IsValid() || !grey.ConvertToGray()) {
    SetLastError(grey.GetLastErrorText());
    return false;
  }
  const WorkBox box = WorkingBoxOf(*this);
  const LONG height = GetHeight();
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    if (RowProgress(*this, y, height)) break;
    const BYTE* g = grey.RowAt(y);
    for (LONG x = box.xmin; x < box.xmax; ++x) {
      if (!IsSelectedAtFast(x, y)) continue;
      const bool hit = direction ? g[x] >= level : g[x] < level;
      if (hit) SetPixelColorFast(x, y, replacement, setAlpha);
    }
  }
  return true;
}

// Returns 0 for an image without pixels and −1 for a wrong depth, a bad mask, an empty box or an
// empty histogram; otherwise it returns a level. Four criteria are scored at every cut t from gmin
// up to gmax − 1.
int CxRaster::OptimalThreshold(int method, const RECT* box, CxRaster* contrastMask) {
  if (!IsValid()) return 0;
  if (GetBpp() != 8) {
    SetLastError("OptimalThreshold works only on 8 bit images");
    return -1;
  }
  if (contrastMask != nullptr && !IsUsableLevelImage(*contrastMask, *this)) {
    SetLastError("OptimalThreshold invalid ContrastMask");
    return -1;
  }
  LONG xmin = 0, xmax = GetWidth(), ymin = 0, ymax = GetHeight();
  if (box != nullptr) {
    xmin = box->left > 0 ? box->left : 0;
    ymin = box->bottom > 0 ? box->bottom : 0;
    if (box->right < xmax) xmax = box->right;
    if (box->top < ymax) ymax = box->top;
  }
  if (xmax <= xmin || ymax <= ymin) return -1;

  double h[256] = {};
  for (LONG y = ymin; y < ymax; ++y) {
    const BYTE* row = RowAt(y);
    for (LONG x = xmin; x < xmax; ++x) {
      // A grey-ramp mask may be 1 or 4 bits deep: read it by its depth, not as bytes.
      if (contrastMask == nullptr || contrastMask->ReadPixelIndex(x, y) != 0) h[row[x]] += 1.0;
    }
  }
  int gmin = 0;
  while (gmin < 256 && h[gmin] == 0.0) ++gmin;
  int gmax = 255;
  while (gmax >= 0 && h[gmax] == 0.0) --gmax;
  if (gmax < gmin) return -1;
  // A single grey value returns one below it, so the fixed-level Threshold turns every pixel
  // white; a value of 0 returns 0.
  if (gmax == gmin) return gmin > 0 ? gmin - 1 : 0;

  double n = 0, s1 = 0, s2 = 0;
  for (int k = gmin; k <= gmax; ++k) {
    n += h[k];
    s1 += k * h[k];
    s2 += static_cast<double>(k) * k * h[k];
  }
  // A best entry of −1 means that criterion never produced a score.
  int best[4] = {-1, -1, -1, -1};
  double bestValue[4] = {0, 0, 0, 0};
  auto consider = [&](int c, double value, int t) {
    if (best[c] < 0 || value > bestValue[c]) {
      best[c] = t;
      bestValue[c] = value;
    }
  };
  double w1 = 0, m1 = 0, q1 = 0;
  for (int t = gmin; t < gmax; ++t) {
    w1 += h[t];
    m1 += t * h[t];
    q1 += static_cast<double>(t) * t * h[t];
    const double w2 = n - w1;
    if (w1 <= 0.0 || w2 <= 0.0) continue;
    const double varLow = q1 / w1 - (m1 / w1) * (m1 / w1);
    const double varHigh = (s2 - q1) / w2 - ((s1 - m1) / w2) * ((s1 - m1) / w2);
    // Criterion 1 is the smallest weighted sum of the two class variances, negated so that the
    // largest value wins.
    consider(0, -(w1 * varLow + w2 * varHigh), t);
    if (varLow > 0 && varHigh > 0) {
      // Criterion 2 is scored only when both classes have a positive variance, since the log needs
      // a positive square root.
      consider(1, w2 * std::log(w2 / std::sqrt(varHigh)) + w1 * std::log(w1 / std::sqrt(varLow)), t);
    }
    // Criterion 3 sums the entropies of the two halves. Criterion 4 compares the squared distances
    // to t on each side, and scores best (0) when they balance.
    double entropy = 0, a = 0, b = 0;
    for (int k = gmin; k <= gmax; ++k) {
      if (k <= t) {
        if (h[k] > 0) entropy -= (h[k] / w1) * std::log(h[k] / w1);
        a += static_cast<double>(t - k) * (t - k) * h[k];
      } else {
        if (h[k] > 0) entropy -= (h[k] / w2) * std::log(h[k] / w2);
        b += static_cast<double>(k - t) * (k - t) * h[k];
      }
    }
    consider(2, entropy, t);
    consider(3, (a + b) == 0.0 ? 0.0 : -std::fabs((a - b) / (a + b)), t);
  }

  int chosen;
  // method 1 to 4 selects one criterion; any other value averages those that were scored.
  if (method >= 1 && method <= 4) {
    chosen = best[method - 1];
  } else {
    int sum = 0, count = 0;
    for (int c = 0; c < 4; ++c) {
      if (best[c] >= 0) {
        sum += best[c];
        ++count;
      }
    }
    // Integer averaging truncates. Example: 100, 110, 120 and an unscored criterion give 330 / 3 =
    // 110.
    chosen = count > 0 ? sum / count : (gmin + gmax) / 2;
  }
  // A level at or outside the histogram's ends is replaced by the midpoint. Example: gmin 20, gmax
  // 200 and a choice of 20 give 110.
  if (chosen > gmin && chosen < gmax) return chosen;
  return (gmin + gmax) / 2;
}
