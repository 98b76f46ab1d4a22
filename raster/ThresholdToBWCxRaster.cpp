/*
 * Performs the same black-and-white conversion for CxRaster images. PrepareBWRaster creates a
 * white 1-bit destination with a black/white palette. The brightness, adaptive and mean-offset
 * routines fill it row by row: they read grey bytes through CGreyRowReader and write packed bits
 * with PackBitRow into the destination's stored rows. The windowed routines take their means from
 * CLocalMeanStream's per-row callback. Each fill routine leaves the destination untouched unless
 * both rasters hold pixels and the destination is 1-bit with exactly the source's size, so
 * preparation must come first; ThresholdToBWCxRaster and ConvertToBWCxRaster perform that order
 * for the caller.
 */
#include "raster/ThresholdToBWCxRaster.h"

#include <cstring>
#include <vector>

#include "raster/AdaptiveThresholdRule.h"
#include "raster/CGreyRowReader.h"
#include "raster/CLocalMeanStream.h"
#include "raster/PackBitRow.h"

namespace {

// Unlike the QImage variant, the size must match exactly; a larger destination is rejected.
bool Fits(const CxRaster& source, const CxRaster& destination) {
  return source.IsValid() && destination.IsValid() && destination.GetBpp() == 1 &&
         destination.GetWidth() == source.GetWidth() && destination.GetHeight() == source.GetHeight();
}

}  // namespace

bool PrepareBWRaster(const CxRaster& source, CxRaster& destination) {
  if (!source.IsValid()) {
    return false;
  }
  const DWORD w = static_cast<DWORD>(source.GetWidth());
  const DWORD h = static_cast<DWORD>(source.GetHeight());
  const int xDpi = source.GetXDpi();
  const int yDpi = source.GetYDpi();
  // A null return from Create counts as failure, and nothing further is set on the destination.
  if (destination.Create(w, h, 1, 0) == nullptr) {
    return false;
  }
  destination.SetXDpi(xDpi);
  destination.SetYDpi(yDpi);
  destination.SetPaletteColor(0, 0, 0, 0, 0);
  destination.SetPaletteColor(1, 255, 255, 255, 0);
  // Every pixel becomes index 1 (white), so a method number with no branch below yields a blank
  // page.
  destination.Clear(1);
  return true;
}

void ThresholdToBWCxRaster(const CxRaster& source, CxRaster& destination, int threshold, int method) {
  // Source and destination must be distinct objects, because preparing the destination recreates
  // and clears its pixels, which here would be the source's own.
  if (&source == &destination || !PrepareBWRaster(source, destination)) {
    return;
  }
  if (method == 0) {
    BrightnessThresholdCxRaster(source, destination, threshold);
  } else if (method == 1) {
    AdaptiveThresholdCxRaster(source, 3, 1.0f, destination);
  }
}

void ConvertToBWCxRaster(CxRaster& image, int threshold, int method) {
  // The temporary starts empty, so when the conversion returns early it stays invalid and the
  // image is left as it was.
  CxRaster result(0);
  ThresholdToBWCxRaster(image, result, threshold, method);
  if (result.IsValid()) {
    // Assignment replaces the image with the 1-bit result, so its former depth and palette are
    // gone.
    image = result;
  }
}

void BrightnessThresholdCxRaster(const CxRaster& source, CxRaster& destination, int threshold) {
  if (!Fits(source, destination)) {
    return;
  }
  const CGreyRowReader reader(source);
  const int w = reader.Width();
  std::vector<BYTE> row(static_cast<size_t>(w));
  for (int y = 0; y < reader.Height(); ++y) {
    reader.Read(y, row.data());
    for (int x = 0; x < w; ++x) {
      // Example: threshold 128 makes grey 128 index 1 and grey 127 index 0. Threshold 0 makes the
      // whole page white.
      row[x] = static_cast<int>(row[x]) >= threshold ? 1 : 0;
    }
    PackBitRow(row.data(), w, destination.GetBits(static_cast<DWORD>(y)));
  }
}

void LocalMeanCxRaster(const CxRaster& source, int window, CArray2D<float>& output) {
  if (!source.IsValid()) {
    // An invalid source yields a 0 x 0 matrix rather than keeping the matrix's previous contents.
    output.Resize(0, 0);
    return;
  }
  const CGreyRowReader reader(source);
  // Matrix row r receives stored row r, because the reader hands rows over in stored order.
  output.Resize(reader.Height(), reader.Width());
  if (output.IsEmpty()) {
    return;
  }
  CLocalMeanStream stream(reader, window);
  stream.Run([&](int y, const BYTE*, const int32_t* mean) {
    float* row = output.Row(y);
    for (int x = 0; x < reader.Width(); ++x) {
      row[x] = static_cast<float>(mean[x]);
    }
  });
}

void AdaptiveThresholdCxRaster(const CxRaster& source, int window, float k, CxRaster& destination) {
  if (!Fits(source, destination)) {
    return;
  }
  const CGreyRowReader reader(source);
  const int w = reader.Width();
  std::vector<BYTE> bits(static_cast<size_t>(w));
  CLocalMeanStream stream(reader, window);
  stream.Run([&](int y, const BYTE* grey, const int32_t* mean) {
    for (int x = 0; x < w; ++x) {
      // The index returned by AdaptiveThresholdIndex is stored directly as the pixel's palette
      // index.
      bits[x] = static_cast<BYTE>(AdaptiveThresholdIndex(grey[x], mean[x], k));
    }
    PackBitRow(bits.data(), w, destination.GetBits(static_cast<DWORD>(y)));
  });
}

void MeanOffsetThresholdCxRaster(const CxRaster& source, int window, int offset, CxRaster& destination) {
  if (!Fits(source, destination)) {
    return;
  }
  const CGreyRowReader reader(source);
  const int w = reader.Width();
  std::vector<BYTE> bits(static_cast<size_t>(w));
  CLocalMeanStream stream(reader, window);
  stream.Run([&](int y, const BYTE* grey, const int32_t* mean) {
    for (int x = 0; x < w; ++x) {
      // The means are whole numbers already, so rounding them changes nothing.
      const int t = mean[x] + offset;
      const int g = grey[x];
      // Example: mean 100 and offset 10 give t = 110, so grey 105 is white (1). Offset -10 gives t
      // = 90, so grey 95 is white and grey 85 black. Offset 0 takes the second branch, so only
      // pixels strictly above their mean become white.
      bits[x] = offset > 0 ? (g < t ? 1 : 0) : (g > t ? 1 : 0);
    }
    PackBitRow(bits.data(), w, destination.GetBits(static_cast<DWORD>(y)));
  });
}
