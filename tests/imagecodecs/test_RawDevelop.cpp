// The developing half of the raw codec over a context set up by hand, as identification
// would leave it for a plain 16-bit sensor dump: the real loader, processing steps and
// output walk run over a memory file.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "imagecodecs/CxMemFile.h"
#include "imagecodecs/RawDevelop.h"
#include "imagecodecs/RawStreamTable.h"
#include "imagecore/CxRaster.h"
#include "rawdecoder/rawd_loaders.h"
#include "tests/imagecodecs/RawCodecFixtures.h"

using rawfix::Bytes;

namespace {

struct Sensor {
  int width = 40;
  int height = 30;
  uint16_t dark = 500;
  uint16_t bright = 3500;
  uint32_t filter = 0x94949494;  // R G / G B
  int colours = 3;
  int flip = 0;
};

Bytes SensorSamples(const Sensor& s) {
  Bytes b;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) rawfix::Le16(b, x < s.width / 2 ? s.dark : s.bright);
  return b;
}

class DevelopRig {
 public:
  explicit DevelopRig(const Sensor& s) : bytes_(SensorSamples(s)), file_(bytes_.data(), LONG(bytes_.size())) {
    rawd_context& c = *ctx;
    rawd_init_context(&c);
    rawd_read_options(&c, 0, nullptr, nullptr);
    c.input_name = "CxRasterRAW";
    c.error_text = error_;
    c.error_text_size = sizeof error_;
    c.io_ops = RawStreamTable();
    c.io_stream = &file_;
    c.byte_order = 0x4949;
    std::strcpy(c.make, "TestMaker");
    std::strcpy(c.model, "TM-1");
    c.raw_width = c.width = uint16_t(s.width);
    c.raw_height = c.height = uint16_t(s.height);
    c.filter_pattern = s.filter;
    // Identification folds the second green into the first for three-colour sensors.
    if (c.filter_pattern && s.colours == 3) {
      for (int shift = 0; shift < 32; shift += 4) {
        const uint32_t group = (c.filter_pattern >> shift) & 15;
        if (group == 9) c.filter_pattern |= 2u << shift;
        if (group == 6) c.filter_pattern |= 8u << shift;
      }
    }
    c.colour_count = s.colours;
    std::strcpy(c.colour_letters, "RGBG");
    c.saturation_level = 4095;
    c.tiff_bps = 16;
    c.raw_count = 1;
    c.raw_colour_only = 1;
    c.pixel_aspect = 1;
    c.flip = s.flip;
    c.loader = unpacked_load_raw;
    for (int i = 0; i < 4; ++i) {
      c.camera_multipliers[i] = i == 1 ? 1.0f : 0.0f;
      c.preset_multipliers[i] = i < 3 ? 1.0f : 0.0f;
      for (int row = 0; row < 3; ++row) c.rgb_from_camera[row][i] = row == i ? 1.0f : 0.0f;
    }
    for (int i = 0; i < 0x4000; ++i) c.tone_curve[i] = uint16_t(i);
  }
  ~DevelopRig() { rawd_free_context(ctx.get()); }

  std::unique_ptr<rawd_context> ctx = std::make_unique<rawd_context>();

  bool Run(int quality, CxRaster& image, std::string* why) {
    try {
      RawDevelop(*ctx, quality, image);
      return true;
    } catch (const char* text) {
      *why = text;
    } catch (const rawd_failure& failure) {
      *why = failure.what();
    }
    return false;
  }

 private:
  Bytes bytes_;
  CxMemFile file_;
  char error_[256] = {};
};

int Sum(const RGBQUAD& c) { return c.rgbRed + c.rgbGreen + c.rgbBlue; }

TEST(RawDevelop, EveryDemosaicingKeepsSizeAndTones) {
  for (int quality = 0; quality < 4; ++quality) {
    Sensor s;
    DevelopRig rig(s);
    CxRaster image;
    std::string why;
    ASSERT_TRUE(rig.Run(quality, image, &why)) << why;
    EXPECT_EQ(image.GetWidth(), s.width);
    EXPECT_EQ(image.GetHeight(), s.height);
    EXPECT_EQ(image.GetBpp(), 24);
    EXPECT_EQ(image.GetType(), DWORD(FormatRaw));
    const RGBQUAD left = image.GetPixelColor(s.width / 4, s.height / 2);
    const RGBQUAD right = image.GetPixelColor(3 * s.width / 4, s.height / 2);
    EXPECT_LT(Sum(left) + 60, Sum(right)) << "quality " << quality;
    // Flat areas of a neutral sensor stay neutral.
    EXPECT_NEAR(right.rgbRed, right.rgbGreen, 8) << "quality " << quality;
    EXPECT_NEAR(right.rgbBlue, right.rgbGreen, 8) << "quality " << quality;
  }
}

TEST(RawDevelop, QuarterTurnedCameraExchangesSizeAndTurnsThePicture) {
  Sensor s;
  s.flip = 6;  // a quarter turn clockwise: the sensor's right half becomes the bottom
  DevelopRig rig(s);
  CxRaster image;
  std::string why;
  ASSERT_TRUE(rig.Run(0, image, &why)) << why;
  ASSERT_EQ(image.GetWidth(), s.height);
  ASSERT_EQ(image.GetHeight(), s.width);
  // Stored row 0 is the bottom row.
  const RGBQUAD bottom = image.GetPixelColor(s.height / 2, s.width / 4);
  const RGBQUAD top = image.GetPixelColor(s.height / 2, 3 * s.width / 4);
  EXPECT_LT(Sum(top) + 60, Sum(bottom));
}

TEST(RawDevelop, MonochromeSensorGivesGreyPixels) {
  Sensor s;
  s.filter = 0;
  s.colours = 1;
  DevelopRig rig(s);
  CxRaster image;
  std::string why;
  ASSERT_TRUE(rig.Run(2, image, &why)) << why;
  ASSERT_EQ(image.GetWidth(), s.width);
  for (int x : {2, s.width - 3}) {
    const RGBQUAD c = image.GetPixelColor(x, s.height / 2);
    EXPECT_EQ(c.rgbRed, c.rgbGreen) << x;
    EXPECT_EQ(c.rgbBlue, c.rgbGreen) << x;
  }
  EXPECT_LT(image.GetPixelColor(2, 5).rgbGreen, image.GetPixelColor(s.width - 3, 5).rgbGreen);
}

// Beyond what a file position can hold: refused before the loader runs.
TEST(RawDevelop, RawDataOffsetBeyondAnyFileFails) {
  Sensor s;
  DevelopRig rig(s);
  rig.ctx->data_offset = 0xFFFFFFF0u;
  CxRaster image;
  std::string why;
  EXPECT_FALSE(rig.Run(0, image, &why));
  EXPECT_NE(why, "");
}

}  // namespace

namespace {

// Every orientation walks inside the working image; bit 4 exchanges the sides.
TEST(RawDevelop, EveryOrientationGivesItsSize) {
  for (int flip = 0; flip < 8; ++flip) {
    Sensor s;
    s.width = 24;
    s.height = 22;
    s.flip = flip;
    DevelopRig rig(s);
    CxRaster image;
    std::string why;
    ASSERT_TRUE(rig.Run(flip & 3, image, &why)) << "flip " << flip << ": " << why;
    EXPECT_EQ(image.GetWidth(), (flip & 4) ? s.height : s.width) << flip;
    EXPECT_EQ(image.GetHeight(), (flip & 4) ? s.width : s.height) << flip;
  }
}

// Samples beyond the white level, odd sizes and every demosaicing: an answer, never a crash.
TEST(RawDevelop, WildSamplesAndOddSizesAreSafe) {
  uint32_t state = 5;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int round = 0; round < 24; ++round) {
    Sensor s;
    s.width = 22 + int(next() % 9);
    s.height = 22 + int(next() % 7);
    s.dark = uint16_t(next());
    s.bright = uint16_t(next());
    s.flip = int(next() % 8);
    DevelopRig rig(s);
    CxRaster image;
    std::string why;
    if (rig.Run(round % 4, image, &why)) {
      EXPECT_EQ(image.GetWidth() * image.GetHeight(), s.width * s.height) << round;
    } else {
      EXPECT_NE(why, "") << round;
    }
  }
}

}  // namespace
