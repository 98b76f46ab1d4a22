// TIFF pages read through libtiff's RGBA reader (JPEG-coded YCbCr in strips and in tiles,
// 16-bit RGB), written by GDAL with the directory ahead of the data: whole files decode as
// ImageMagick reads them, and copies cut inside a strip or tile decode the strips (or rows of
// tiles) before the cut, leave the rest as Create leaves it and say so.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imagecodecs/CodecGuards.h"
#include "tests/imagecodecs/CodecDataFiles.h"
#include "tests/imagecodecs/TiffJ2kFixtures.h"

namespace {

using tj::Bytes;

// Where each strip or tile's data ends, and the rows a strip or row of tiles covers.
struct Layout {
  uint32_t height = 0, blockRows = 0, blocksAcross = 1;
  std::vector<uint64_t> ends;
};

Layout ReadLayout(const std::string& path) {
  Layout l;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return l;
  uint32_t width = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
  const bool tiled = TIFFIsTiled(tif) != 0;
  if (tiled) {
    uint32_t tileWidth = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &l.blockRows);
    l.blocksAcross = (width + tileWidth - 1) / tileWidth;
  } else {
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &l.blockRows);
  }
  const uint32_t blocks = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  for (uint32_t i = 0; i < blocks; ++i) {
    l.ends.push_back(TIFFGetStrileOffset(tif, i) + TIFFGetStrileByteCount(tif, i));
  }
  TIFFClose(tif);
  return l;
}

// Rows of the leading strips (or rows of tiles) whose data lies wholly before `cut`.
uint32_t RowsBefore(const Layout& l, uint64_t cut) {
  uint32_t rows = 0;
  for (size_t first = 0; first + l.blocksAcross <= l.ends.size(); first += l.blocksAcross) {
    for (size_t i = first; i < first + l.blocksAcross; ++i) {
      if (l.ends[i] > cut) return rows;
    }
    rows = std::min(l.height, rows + l.blockRows);
  }
  return rows;
}

::testing::AssertionResult SameTopRows(const CxRaster& a, const CxRaster& b, LONG rows) {
  for (LONG y = 0; y < rows; ++y) {
    for (LONG x = 0; x < a.GetWidth(); ++x) {
      const RGBQUAD p = TopDownPixel(a, x, y), q = TopDownPixel(b, x, y);
      if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue) {
        return ::testing::AssertionFailure() << "pixel " << x << "," << y;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult BlackFrom(const CxRaster& image, LONG from) {
  for (LONG y = from; y < image.GetHeight(); ++y) {
    for (LONG x = 0; x < image.GetWidth(); ++x) {
      const RGBQUAD p = TopDownPixel(image, x, y);
      if (p.rgbRed || p.rgbGreen || p.rgbBlue) return ::testing::AssertionFailure() << "pixel " << x << "," << y;
    }
  }
  return ::testing::AssertionSuccess();
}

const char* const kFiles[] = {"tif_ycc_strips.tif", "tif_ycc_tiles.tif", "tif_rgb16_strips.tif"};

}  // namespace

TEST(TiffRgbaPages, WholeFilesMatchImageMagick) {
  for (const std::string name : kFiles) {
    SCOPED_TRACE(name);
    CxRaster image;
    ASSERT_TRUE(DecodeDataFile(image, name, FormatTif)) << image.GetLastErrorText();
    EXPECT_STREQ(image.GetLastErrorText(), "");
    const ExpectedPixels e = ReadExpected(name.substr(0, name.size() - 4) + ".expected.pam");
    ASSERT_EQ(image.GetWidth(), e.width);
    ASSERT_EQ(image.GetHeight(), e.height);
    int worst = 0;
    for (LONG y = 0; y < e.height; ++y) {
      for (LONG x = 0; x < e.width; ++x) {
        const RGBQUAD c = TopDownPixel(image, x, y);
        const BYTE* p = e.At(x, y);
        worst = std::max({worst, std::abs(c.rgbRed - p[0]), std::abs(c.rgbGreen - p[1]), std::abs(c.rgbBlue - p[2])});
      }
    }
    // Both go through libtiff and libjpeg; 16-bit samples come down by a shift here and by
    // rounding in ImageMagick.
    EXPECT_LE(worst, 1);
  }
}

TEST(TiffRgbaPages, CutCopiesDecodeTheBlocksBeforeTheCut) {
  for (const std::string name : kFiles) {
    const std::string path = std::string(QF_SOURCE_DIR) + "/tests/imagecodecs/data/" + name;
    const Layout layout = ReadLayout(path);
    ASSERT_GE(layout.ends.size(), 3u * layout.blocksAcross) << name;
    CxRaster whole;
    ASSERT_TRUE(DecodeDataFile(whole, name, FormatTif));
    const Bytes bytes = ReadDataFile(name);
    // Inside the second strip (or the first tile of the second row), and inside the last.
    for (size_t block : {size_t{layout.blocksAcross}, layout.ends.size() - 1}) {
      const uint64_t cut = layout.ends[block] - 3;
      SCOPED_TRACE(name + " cut at " + std::to_string(cut));
      CxRaster image;
      ASSERT_TRUE(tj::DecodeFromMemory(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)), FormatUnknown,
                                       image))
          << image.GetLastErrorText();
      const uint32_t rows = RowsBefore(layout, cut);
      ASSERT_GT(rows, 0u);
      EXPECT_STREQ(image.GetLastErrorText(), codecguard::TruncatedText("TIFF", rows, layout.height).c_str());
      EXPECT_TRUE(SameTopRows(image, whole, static_cast<LONG>(rows)));
      EXPECT_TRUE(BlackFrom(image, static_cast<LONG>(rows)));
    }
    // Cut inside the first strip or tile: no picture, a failure with a text.
    CxRaster none;
    EXPECT_FALSE(tj::DecodeFromMemory(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(layout.ends[0] - 3)),
                                      FormatTif, none));
    EXPECT_STRNE(none.GetLastErrorText(), "");
  }
}
