// TGA and PCX codecs: round trips per depth, run-length packets, orientation bits, 16-bit
// pixels, PCX packing details and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/imagecodecs/CodecDataFiles.h"
#include "tests/imagecodecs/OwnCodecFixtures.h"

namespace {

struct DepthCase {
  DWORD format;
  DWORD bpp;
  bool alpha;
};

class SmallCodecRoundTrip : public ::testing::TestWithParam<DepthCase> {};

TEST_P(SmallCodecRoundTrip, DecodesToTheSamePicture) {
  const DepthCase c = GetParam();
  for (LONG width : {1, 7, 33}) {
    CxRaster image;
    if (c.bpp == 24) {
      MakeRgbImage(image, width, 5, Pattern);
      if (c.alpha) {
        image.CreateAlphaPlane();
        for (LONG y = 0; y < 5; ++y)
          for (LONG x = 0; x < width; ++x) image.SetAlphaAt(x, y, static_cast<BYTE>(x * 40 + y));
      }
    } else {
      MakePaletteImage(image, width, 5, c.bpp);
      // One-plane PCX files know only black and white.
      if (c.bpp == 1) {
        image.SetPaletteColor(0, 0, 0, 0);
        image.SetPaletteColor(1, 255, 255, 255);
      }
    }
    image.SetXDpi(150);
    image.SetYDpi(75);
    const Bytes file = EncodeToBytes(image, c.format);
    ASSERT_FALSE(file.empty()) << image.GetLastErrorText();
    CxRaster back;
    ASSERT_TRUE(DecodeBytes(back, file, c.format)) << back.GetLastErrorText();
    EXPECT_EQ(back.GetType(), c.format);
    EXPECT_EQ(back.HasAlphaPlane(), c.alpha);
    EXPECT_TRUE(SamePicture(image, back)) << "width " << width;
    if (c.format == FormatPcx) {
      EXPECT_EQ(back.GetXDpi(), 150);
    }
    // The descriptor declares the alpha bits of a 32-bit pixel, or other readers drop them.
    if (c.format == FormatTga) {
      EXPECT_EQ(file[17], c.alpha ? 8 : 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, SmallCodecRoundTrip,
                         ::testing::Values(DepthCase{FormatTga, 8, false}, DepthCase{FormatTga, 24, false},
                                           DepthCase{FormatTga, 24, true}, DepthCase{FormatPcx, 1, false},
                                           DepthCase{FormatPcx, 4, false}, DepthCase{FormatPcx, 8, false},
                                           DepthCase{FormatPcx, 24, false}, DepthCase{FormatPcx, 24, true}));

Bytes TgaHeader(BYTE type, WORD w, WORD h, BYTE depth, BYTE descriptor, WORD mapLength = 0) {
  Bytes f(18, 0);
  f[1] = mapLength ? 1 : 0;
  f[2] = type;
  f[5] = static_cast<BYTE>(mapLength);
  f[6] = static_cast<BYTE>(mapLength >> 8);
  f[7] = mapLength ? 24 : 0;
  f[12] = static_cast<BYTE>(w);
  f[13] = static_cast<BYTE>(w >> 8);
  f[14] = static_cast<BYTE>(h);
  f[15] = static_cast<BYTE>(h >> 8);
  f[16] = depth;
  f[17] = descriptor;
  return f;
}

TEST(TgaDecode, RunLengthPacketsAcrossRowsMatchTheRawTwin) {
  // 3x3 grey: values 1..9 in file order; packets cross both row ends.
  Bytes raw = TgaHeader(3, 3, 3, 8, 0);
  for (BYTE v : {1, 1, 1, 1, 5, 6, 6, 6, 6}) raw.push_back(v);
  Bytes rle = TgaHeader(11, 3, 3, 8, 0);
  rle.insert(rle.end(), {0x83, 1, 0x00, 5, 0x83, 6});  // run of 4, literal of 1, run of 4
  CxRaster a, b;
  ASSERT_TRUE(DecodeBytes(a, raw, FormatTga)) << a.GetLastErrorText();
  ASSERT_TRUE(DecodeBytes(b, rle, FormatTga)) << b.GetLastErrorText();
  EXPECT_TRUE(SamePicture(a, b));
  EXPECT_EQ(b.GetPixelIndex(1, 1), 5);
}

// Files whose pixel data is many times longer than a read buffer, so that packets, pixels
// and the PCX colour map after the lines straddle the ends of the buffered pieces: decoded
// from memory and from a C stream, they give back the picture written.
TEST(TgaPcxDecode, DataLongerThanAReadBufferDecodesWhole) {
  struct Case {
    DWORD format;
    DWORD bpp;
    bool alpha;
  };
  const Case cases[] = {{FormatTga, 8, false}, {FormatTga, 24, false}, {FormatTga, 24, true},
                        {FormatPcx, 8, false}, {FormatPcx, 24, false}};
  for (const Case& c : cases) {
    CxRaster image;
    const LONG width = 701, height = 301;
    unsigned noise = 7;
    const auto next = [&noise] { return noise = noise * 1103515245u + 12345u, static_cast<BYTE>(noise >> 16); };
    if (c.bpp == 24) {
      MakeRgbImage(image, width, height, [&](LONG, LONG) { return RGBQUAD{next(), next(), next(), 0}; });
      if (c.alpha) {
        image.CreateAlphaPlane();
        for (LONG y = 0; y < height; ++y)
          for (LONG x = 0; x < width; ++x) image.SetAlphaAt(x, y, next());
      }
    } else {
      MakePaletteImage(image, width, height, 8);
    }
    const Bytes file = EncodeToBytes(image, c.format);
    ASSERT_GT(file.size(), 3u * 65536u) << c.format << " " << c.bpp;
    CxRaster fromMemory;
    ASSERT_TRUE(DecodeBytes(fromMemory, file, c.format)) << fromMemory.GetLastErrorText();
    EXPECT_TRUE(SamePicture(image, fromMemory)) << c.format << " " << c.bpp;
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), stream), file.size());
    std::rewind(stream);
    CxRaster fromStream;
    EXPECT_TRUE(fromStream.Decode(stream, c.format)) << fromStream.GetLastErrorText();
    std::fclose(stream);
    EXPECT_TRUE(SamePicture(image, fromStream)) << c.format << " " << c.bpp;
  }
  // Run-length TGA of the same length: runs and literal packets of every length, crossing
  // rows and buffer pieces, against its raw twin.
  const WORD side = 700;
  Bytes raw = TgaHeader(3, side, side, 8, 0);
  Bytes rle = TgaHeader(11, side, side, 8, 0);
  const size_t pixels = size_t{side} * side;
  for (size_t n = 0, k = 0; n < pixels; ++k) {
    const size_t length = std::min<size_t>(1 + k % 128, pixels - n);
    const bool run = k % 3 == 0;
    rle.push_back(static_cast<BYTE>((run ? 0x80 : 0) | (length - 1)));
    for (size_t i = 0; i < length; ++i) {
      const BYTE v = static_cast<BYTE>(run ? k : n + i * 13);
      if (!run || i == 0) rle.push_back(v);
      raw.push_back(v);
    }
    n += length;
  }
  CxRaster a, b;
  ASSERT_TRUE(DecodeBytes(a, raw, FormatTga)) << a.GetLastErrorText();
  ASSERT_TRUE(DecodeBytes(b, rle, FormatTga)) << b.GetLastErrorText();
  EXPECT_STREQ(b.GetLastErrorText(), "");
  EXPECT_TRUE(SamePicture(a, b));
}

TEST(TgaDecode, TopDownAndRightToLeftFilesDecodeUpright) {
  Bytes bottomUp = TgaHeader(2, 2, 2, 32, 0);
  Bytes topDown = TgaHeader(2, 2, 2, 32, 0x20);
  Bytes mirrored = TgaHeader(2, 2, 2, 32, 0x10);
  const BYTE px[4][4] = {{1, 2, 3, 10}, {4, 5, 6, 20}, {7, 8, 9, 30}, {11, 12, 13, 40}};
  for (int i : {0, 1, 2, 3}) bottomUp.insert(bottomUp.end(), px[i], px[i] + 4);
  for (int i : {2, 3, 0, 1}) topDown.insert(topDown.end(), px[i], px[i] + 4);
  for (int i : {1, 0, 3, 2}) mirrored.insert(mirrored.end(), px[i], px[i] + 4);
  CxRaster a, b, c;
  ASSERT_TRUE(DecodeBytes(a, bottomUp, FormatTga));
  ASSERT_TRUE(DecodeBytes(b, topDown, FormatTga));
  ASSERT_TRUE(DecodeBytes(c, mirrored, FormatTga));
  EXPECT_TRUE(SamePicture(a, b));
  EXPECT_TRUE(SamePicture(a, c));
  EXPECT_EQ(b.GetAlphaAt(0, 1), 30);
  EXPECT_EQ(c.GetAlphaAt(0, 0), 10);
}

TEST(TgaDecode, ColourMapStartsAtItsFirstEntryIndex) {
  // A map of three colours for the pixel values 5, 6 and 7 (header first entry 5), as
  // Pillow and ImageMagick read it: value 5 is the map's first colour.
  Bytes f = TgaHeader(1, 3, 1, 8, 0, 3);
  f[3] = 5;
  const BYTE map[3][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};  // blue, green, red
  for (const auto& entry : map) f.insert(f.end(), entry, entry + 3);
  f.insert(f.end(), {7, 5, 6});
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, f, FormatTga)) << image.GetLastErrorText();
  const int mapOf[3] = {2, 0, 1};
  for (LONG x = 0; x < 3; ++x) {
    const RGBQUAD c = image.GetPixelColor(x, 0);
    EXPECT_EQ(c.rgbBlue, map[mapOf[x]][0]) << x;
    EXPECT_EQ(c.rgbGreen, map[mapOf[x]][1]) << x;
    EXPECT_EQ(c.rgbRed, map[mapOf[x]][2]) << x;
  }
}

TEST(TgaDecode, SixteenBitFieldsReachFullScale) {
  // 5-bit fields widen by repeating their top bits: 31 -> 255, 16 -> 132, 1 -> 8.
  Bytes f = TgaHeader(2, 3, 1, 16, 0);
  f.insert(f.end(), {0xFF, 0x7F, 0x10, 0x42, 0x01, 0x00});
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, f, FormatTga));
  const RGBQUAD c = image.GetPixelColor(0, 0);
  EXPECT_EQ(c.rgbRed, 255);
  EXPECT_EQ(c.rgbGreen, 255);
  EXPECT_EQ(c.rgbBlue, 255);
  const RGBQUAD m = image.GetPixelColor(1, 0);
  EXPECT_EQ(m.rgbRed, 132);
  EXPECT_EQ(m.rgbGreen, 132);
  EXPECT_EQ(m.rgbBlue, 132);
  EXPECT_EQ(image.GetPixelColor(2, 0).rgbBlue, 8);
}

TEST(TgaDecode, CutFilesDecodeTheirRowsAndSaySo) {
  for (int type : {2, 10}) {
    SCOPED_TRACE(type);
    Bytes f = TgaHeader(static_cast<BYTE>(type), 3, 4, 24, 0);
    for (int y = 0; y < 4; ++y) {
      if (type == 10) f.push_back(0x82);  // a run of three
      for (int x = 0; x < (type == 10 ? 1 : 3); ++x) f.insert(f.end(), {BYTE(10 * y + 1), 2, 3});
    }
    const Bytes cut(f.begin(), f.end() - (type == 10 ? 6 : 12));  // two rows and a bit
    CxRaster image;
    ASSERT_TRUE(DecodeBytes(image, cut, FormatTga)) << image.GetLastErrorText();
    EXPECT_STREQ(image.GetLastErrorText(), "TGA: file truncated: 2 of 4 rows decoded");
    EXPECT_EQ(image.GetPixelColor(2, 1).rgbBlue, 11);  // bottom-up file: rows 0 and 1
    EXPECT_EQ(image.GetPixelColor(0, 2).rgbBlue, 0);   // as Create left it
    CxRaster sound;
    ASSERT_TRUE(DecodeBytes(sound, f, FormatTga));
    EXPECT_EQ(sound.GetPixelColor(0, 3).rgbBlue, 31);
  }
}

TEST(TgaDecode, HeaderFaultsAreNamed) {
  struct Case {
    Bytes file;
    const char* text;
  };
  const Case cases[] = {
      {Bytes(10, 0), "Not a TGA"},
      {TgaHeader(5, 1, 1, 8, 0), "Unknown TGA image type"},
      {TgaHeader(2, 0, 1, 24, 0), "bad TGA header"},
      {TgaHeader(2, 1, 1, 12, 0), "bad TGA header"},
      {TgaHeader(1, 1, 1, 8, 0, 300), "bad TGA header"},
      {TgaHeader(2, 60000, 60000, 24, 0), "corrupted TGA: the file is shorter than its picture"},
      {TgaHeader(2, 4, 4, 24, 0), "corrupted TGA: the file is shorter than its picture"},
  };
  for (const Case& c : cases) {
    CxRaster image;
    EXPECT_FALSE(DecodeBytes(image, c.file, FormatTga));
    EXPECT_STREQ(image.GetLastErrorText(), c.text);
  }
  CxRaster probe;
  probe.SetCancel(static_cast<DWORD>(-1));
  ASSERT_TRUE(DecodeBytes(probe, TgaHeader(2, 640, 480, 24, 0), FormatTga));
  EXPECT_EQ(probe.GetWidth(), 640);
  EXPECT_FALSE(probe.IsValid());
}

TEST(TgaEncode, OneBitIsRefused) {
  CxRaster image;
  MakePaletteImage(image, 4, 4, 1);
  EXPECT_TRUE(EncodeToBytes(image, FormatTga).empty());
  EXPECT_STREQ(image.GetLastErrorText(), "Bit depth must be 8 or 24");
}

TEST(PcxEncode, HighByteIsEscapedAndOddRowsPadded) {
  CxRaster image;
  MakeIndexImage(image, 3, 1, 8, [](LONG x, LONG) { return static_cast<BYTE>(x == 1 ? 0xC0 : x); });
  const Bytes file = EncodeToBytes(image, FormatPcx);
  ASSERT_GT(file.size(), 128u + 769u);
  EXPECT_EQ(file[66], 4);  // bytes per line rounded up to even
  const Bytes data(file.begin() + 128, file.end() - 769);
  EXPECT_EQ(data, (Bytes{0x00, 0xC1, 0xC0, 0x02, 0x00}));
  EXPECT_EQ(file[file.size() - 769], 12);
}

TEST(PcxEncode, WhiteFirstOneBitImageIsInverted) {
  CxRaster image;
  MakeIndexImage(image, 8, 1, 1, [](LONG x, LONG) { return static_cast<BYTE>(x < 4); });
  image.SetPaletteColor(0, 255, 255, 255);
  image.SetPaletteColor(1, 0, 0, 0);
  const Bytes file = EncodeToBytes(image, FormatPcx);
  ASSERT_GE(file.size(), 130u);
  EXPECT_EQ(file[128], 0x0F);  // black pixels (index 1 here) become PCX index 0
  CxRaster back;
  ASSERT_TRUE(DecodeBytes(back, file, FormatPcx));
  EXPECT_TRUE(SamePicture(image, back));
}

TEST(PcxDecode, FaultsAreNamed) {
  Bytes good;
  {
    CxRaster image;
    MakePaletteImage(image, 9, 4, 8);
    good = EncodeToBytes(image, FormatPcx);
  }
  struct Case {
    size_t at;
    BYTE value;
    const char* text;
  };
  const Case cases[] = {{0, 9, "Error: Not a PCX file"},
                        {2, 0, "PCX file has unknown encoding scheme"},
                        {65, 5, "Can't handle image with more than 4 planes"},
                        {66, 1, "PCX: bytes per line too small for the width"}};
  for (const Case& c : cases) {
    Bytes f = good;
    f[c.at] = c.value;
    CxRaster image;
    EXPECT_FALSE(DecodeBytes(image, f, FormatPcx));
    EXPECT_STREQ(image.GetLastErrorText(), c.text);
  }
  Bytes runPastEnd(good.begin(), good.begin() + 128);
  runPastEnd.insert(runPastEnd.end(), {0xFF, 1, 0xFF, 1});
  CxRaster image;
  EXPECT_FALSE(DecodeBytes(image, runPastEnd, FormatPcx));
  EXPECT_STREQ(image.GetLastErrorText(), "repeat count spans end of image");
  Bytes badMark = good;
  badMark[badMark.size() - 769] = 13;
  EXPECT_FALSE(DecodeBytes(image, badMark, FormatPcx));
  EXPECT_STREQ(image.GetLastErrorText(), "bad color map signature");
}

TEST(PcxDecode, CutFilesDecodeTheirLinesAndSaySo) {
  CxRaster image;
  MakeRgbImage(image, 6, 5, Pattern);
  const Bytes good = EncodeToBytes(image, FormatPcx);
  ASSERT_GT(good.size(), 140u);
  // Every line of this picture is three planes of six bytes, coded one byte to a pixel
  // byte or two; cutting after 40% of the data leaves whole lines and a part of one.
  const size_t data = good.size() - 128;
  const Bytes cut(good.begin(), good.begin() + 128 + static_cast<long>(data * 2 / 5));
  CxRaster back;
  ASSERT_TRUE(DecodeBytes(back, cut, FormatPcx)) << back.GetLastErrorText();
  unsigned rows = 0, total = 0;
  ASSERT_EQ(std::sscanf(back.GetLastErrorText(), "PCX: file truncated: %u of %u rows decoded", &rows, &total), 2)
      << back.GetLastErrorText();
  EXPECT_EQ(total, 5u);
  ASSERT_GE(rows, 1u);
  ASSERT_LT(rows, 5u);
  // The file's first lines are the top rows; the others stay as Create left them.
  for (LONG y = 0; y < 5; ++y) {
    const bool decoded = y >= 5 - static_cast<LONG>(rows);
    const RGBQUAD c = back.GetPixelColor(4, y, false), e = image.GetPixelColor(4, y, false);
    EXPECT_EQ(c.rgbRed, decoded ? e.rgbRed : 0) << y;
    EXPECT_EQ(c.rgbBlue, decoded ? e.rgbBlue : 0) << y;
  }
  // An 8-bit file keeps its colours after the lines: cut, it has none and fails.
  CxRaster paletted;
  MakePaletteImage(paletted, 9, 4, 8);
  const Bytes eight = EncodeToBytes(paletted, FormatPcx);
  EXPECT_FALSE(DecodeBytes(back, Bytes(eight.begin(), eight.begin() + 150), FormatPcx));
}

// A 256-colour PCX cut inside its colour map (made by an independent tool): refused with the PCX
// codec's own text whether asked for by id or found by automatic detection, which has no
// magic number to go by for PCX.
TEST(PcxDecode, CutColourMapKeepsItsTextUnderDetection) {
  const Bytes cut = ReadDataFile("pcx_8bit_cut90.pcx");
  ASSERT_FALSE(cut.empty());
  for (const DWORD format : {DWORD{FormatPcx}, DWORD{FormatUnknown}}) {
    CxRaster image;
    EXPECT_FALSE(DecodeBytes(image, cut, format));
    EXPECT_STREQ(image.GetLastErrorText(), "bad color map signature") << format;
  }
  // Bytes that only begin like a PCX header are of no known format.
  Bytes lookalike(cut.begin(), cut.begin() + 128);
  lookalike[3] = 7;  // no PCX depth
  CxRaster image;
  EXPECT_FALSE(DecodeBytes(image, lookalike, FormatUnknown));
  EXPECT_STREQ(image.GetLastErrorText(), "Decode: Unknown or wrong format");
}

TEST(TgaPcxFuzz, DamagedFilesFailCleanly) {
  unsigned seed = 21;
  for (DWORD format : {FormatTga, FormatPcx}) {
    for (DWORD bpp : {4u, 8u, 24u}) {
      if (format == FormatTga && bpp == 4) continue;
      CxRaster image;
      if (bpp == 24) {
        MakeRgbImage(image, 11, 6, Pattern);
        image.CreateAlphaPlane();
      } else {
        MakePaletteImage(image, 11, 6, bpp);
      }
      FuzzDecode(EncodeToBytes(image, format), format, seed++);
    }
  }
  Bytes rle = TgaHeader(10, 5, 3, 24, 0x20);
  rle.insert(rle.end(), {0x8E, 1, 2, 3});
  FuzzDecode(rle, FormatTga, 99);
}

}  // namespace
