// Local automatic threshold: a level per box from the histogram, blended with the level of
// the whole image, smoothed over the image by resampling and applied pixel by pixel.
#include <algorithm>

#include "imagecodecs/PixelOpsCommon.h"

bool CxRaster::AdaptiveThreshold(int method, int boxSize, CxRaster* contrastMask, int bias, float balance) {
  if (!IsValid()) return false;
  if (contrastMask != nullptr &&
      !(contrastMask->IsValid() && contrastMask->IsPaletteImage() && contrastMask->IsGrayScale() &&
        contrastMask->GetWidth() == GetWidth() && contrastMask->GetHeight() == GetHeight())) {
    SetLastError("AdaptiveThreshold invalid ContrastMask");
    return false;
  }
  const LONG width = GetWidth(), height = GetHeight();
  if (boxSize < 8) boxSize = 8;
  // A box larger than the image gives a single block anyway; keeping it within the image
  // keeps the resampled map (box x blocks) from growing without bound.
  boxSize = static_cast<int>(std::min<LONG>(boxSize, std::max<LONG>(std::max(width, height), 8)));
  if (!(balance >= 0.0f)) balance = 0.0f;
  if (balance > 1.0f) balance = 1.0f;

  const LONG mw = (width + boxSize - 1) / boxSize;
  const LONG mh = (height + boxSize - 1) / boxSize;
  CxRaster map;
  if (map.Create(static_cast<DWORD>(mw), static_cast<DWORD>(mh), 8, 0) == nullptr || !map.ConvertToGray()) {
    CopyErrorText(*this, map);
    return false;
  }
  if (!ConvertToGray()) return false;

  const int global = OptimalThreshold(method, nullptr, contrastMask);
  if (global < 0) return false;
  const long long blocks = static_cast<long long>(mw) * mh;
  for (LONG i = 0; i < mh; ++i) {
    for (LONG j = 0; j < mw; ++j) {
      info.progress = static_cast<LONG>((static_cast<long long>(i) * mw + j) * 100 / blocks);
      if (info.cancel) break;
      RECT box{};
      box.left = j * boxSize;
      box.right = (j + 1) * boxSize;
      box.bottom = i * boxSize;
      box.top = (i + 1) * boxSize;
      const int local = OptimalThreshold(method, &box, contrastMask);
      if (local < 0) return false;
      map.SetPixelIndex(j, i, ClampByteF(balance * global + (1.0f - balance) * local + bias));
    }
  }

  const LONG fullWidth = boxSize * mw, fullHeight = boxSize * mh;
  if (!map.ResampleFast(fullWidth, fullHeight, 0) || !map.Crop(0, fullHeight, width, fullHeight - height)) {
    CopyErrorText(*this, map);
    return false;
  }
  return Threshold(&map);
}
