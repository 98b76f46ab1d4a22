/*
 * Converts a QImage to a 1-bit Format_Mono image. PrepareBWImage builds a white result of the
 * source's size and resolution. Each threshold routine then reads the source one grey or blue row
 * at a time through CGreyRowReader, turns every pixel into 0 or 1, and packs the row into the
 * result's scan line with PackBitRow. The adaptive routine and LocalMeanQImage take windowed means
 * from CLocalMeanStream, which hands over one row per callback. The threshold routines write
 * nothing when the source is null or the result is not a Mono image at least as large as the
 * source, so the result must be prepared first.
 */
#include "raster/ThresholdToBW.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "raster/AdaptiveThresholdRule.h"
#include "raster/CGreyRowReader.h"
#include "raster/CLocalMeanStream.h"
#include "raster/PackBitRow.h"
#include "raster/SobelMagnitude.h"

namespace {

// Only the source's width and height are written, so a larger Mono result is accepted as well as
// one of equal size.
bool Fits(const QImage& source, const QImage& result) {
  return !result.isNull() && result.format() == QImage::Format_Mono &&
         result.width() >= source.width() && result.height() >= source.height();
}

}  // namespace

QImage PrepareBWImage(const QImage& source) {
  QImage result(source.width(), source.height(), QImage::Format_Mono);
  // A null image, such as one for a zero-sized source, is returned as it is; the threshold
  // routines then reject it in Fits.
  if (result.isNull()) {
    return result;
  }
  result.setDotsPerMeterX(source.dotsPerMeterX());
  result.setDotsPerMeterY(source.dotsPerMeterY());
  // Index 0 is opaque black and index 1 opaque white, which is why the routines below write 1 for
  // background and 0 for ink.
  result.setColorTable(QVector<QRgb>{0xFF000000u, 0xFFFFFFFFu});
  // Every pixel starts at index 1, so a method that writes nothing leaves a white page.
  result.fill(1);
  return result;
}

void ThresholdToBW(const QImage& source, QImage& result, int threshold, int method) {
  result = PrepareBWImage(source);
  if (method == BWBrightness) {
    BrightnessThresholdQImage(source, result, threshold);
  } else if (method == BWGradient) {
    GradientThresholdQImage(source, result, threshold);
  }
}

void BrightnessThresholdQImage(const QImage& source, QImage& result, int threshold) {
  if (source.isNull() || !Fits(source, result)) {
    return;
  }
  const CGreyRowReader reader(source, CGreyRowReader::Channel::Grey);
  const int w = reader.Width();
  std::vector<BYTE> grey(static_cast<size_t>(w));
  for (int y = 0; y < reader.Height(); ++y) {
    reader.Read(y, grey.data());
    for (int x = 0; x < w; ++x) {
      // Example: threshold 128 makes grey 128 white (1) and grey 127 black (0). A threshold of 0
      // makes every pixel white, and one above 255 makes every pixel black.
      grey[x] = static_cast<int>(grey[x]) >= threshold ? 1 : 0;
    }
    PackBitRow(grey.data(), w, result.scanLine(y));
  }
}

void GradientThresholdQImage(const QImage& source, QImage& result, int threshold) {
  if (source.isNull() || !Fits(source, result)) {
    return;
  }
  // Three rows of blue bytes at a time; the frame rows and columns have magnitude 0.
  const CGreyRowReader reader(source, CGreyRowReader::Channel::Blue);
  const int w = reader.Width();
  const int h = reader.Height();
  const size_t n = static_cast<size_t>(w);
  std::vector<BYTE> rows(3 * n);
  std::vector<BYTE> magnitude(n, 0);
  std::vector<BYTE> bits(n);
  // Row y lives in slot y % 3, so rows y-1, y and y+1 always occupy three different slots. Each
  // newly read row overwrites the one two rows back. Example: at y = 5, rows 4, 5 and 6 sit in
  // slots 1, 2 and 0.
  auto slot = [&](int y) { return rows.data() + n * static_cast<size_t>(y % 3); };
  // Rows 0 and 1 are loaded ahead, so the first interior row (y = 1) has both neighbours once row
  // 2 is read. An image of fewer than two rows reads only the rows it has.
  for (int y = 0; y < h && y < 2; ++y) {
    reader.Read(y, slot(y));
  }
  for (int y = 0; y < h; ++y) {
    // The first and last rows lack a neighbour, so their magnitude is 0, and any positive
    // threshold turns them white.
    if (y > 0 && y < h - 1) {
      if (y + 1 >= 2) {
        reader.Read(y + 1, slot(y + 1));
      }
      SobelRow(slot(y - 1), slot(y), slot(y + 1), w, magnitude.data());
    } else {
      std::fill(magnitude.begin(), magnitude.end(), 0);
    }
    for (int x = 0; x < w; ++x) {
      // Low gradient becomes background (1) and strong edges become ink (0), the reverse
      // inequality of the brightness rule.
      bits[x] = static_cast<int>(magnitude[x]) < threshold ? 1 : 0;
    }
    PackBitRow(bits.data(), w, result.scanLine(y));
  }
}

void AdaptiveThresholdQImage(const QImage& source, int window, float k, QImage& result) {
  if (source.isNull() || !Fits(source, result)) {
    return;
  }
  const CGreyRowReader reader(source, CGreyRowReader::Channel::Grey);
  const int w = reader.Width();
  std::vector<BYTE> bits(static_cast<size_t>(w));
  CLocalMeanStream stream(reader, window);
  // The callback receives each row's grey bytes and window means in turn, and result row y is
  // packed inside it.
  stream.Run([&](int y, const BYTE* grey, const int32_t* mean) {
    for (int x = 0; x < w; ++x) {
      bits[x] = static_cast<BYTE>(AdaptiveThresholdIndex(grey[x], mean[x], k));
    }
    PackBitRow(bits.data(), w, result.scanLine(y));
  });
}

// Output is sized height by width from the reader. When that size is empty, nothing is streamed
// and the matrix stays empty.
void LocalMeanQImage(const QImage& source, int window, CArray2D<float>& output) {
  const CGreyRowReader reader(source, CGreyRowReader::Channel::Grey);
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
