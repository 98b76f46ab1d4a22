// JPEG 2000 family codec: JP2 and code-stream round trips, files made directly with
// OpenJPEG (precision above 8 bits, components as frames), dimensions-only decoding and
// the refusals.
#include <gtest/gtest.h>
#include <omp.h>
#include <openjpeg.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "imagecodecs/CxRasterJAS.h"
#include "tests/imagecodecs/CodecDataFiles.h"
#include "tests/imagecodecs/TiffJ2kFixtures.h"

using tj::Bytes;

namespace {

void MakeColour(CxRaster& image, LONG w, LONG h) {
  image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 24, 0);
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) {
      image.SetPixelColor(x, y, RGBQUAD{static_cast<BYTE>(x * 37 + y * 11), static_cast<BYTE>(x * 5 + y * 71),
                                        static_cast<BYTE>(x * 97 + y * 3 + 13), 0});
    }
  }
}

void MakeGrey(CxRaster& image, LONG w, LONG h) {
  image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 8, 0);
  for (DWORD i = 0; i < 256; ++i) image.SetPaletteColor(i, static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i));
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) image.SetPixelIndex(x, y, static_cast<BYTE>(x * 9 + y * 5));
  }
}

struct J2kCase {
  DWORD format;
  bool colour;
  LONG width, height;
  float quality;
  int tolerance;
};

class Jpeg2000RoundTrip : public ::testing::TestWithParam<J2kCase> {};

TEST_P(Jpeg2000RoundTrip, DecodesWhatItEncodes) {
  const J2kCase c = GetParam();
  CxRaster image;
  if (c.colour) {
    MakeColour(image, c.width, c.height);
  } else {
    MakeGrey(image, c.width, c.height);
  }
  if (c.quality < 100) {
    // Lossy coding is judged on a picture it is made for: smooth gradients, not noise.
    for (LONG y = 0; y < c.height; ++y) {
      for (LONG x = 0; x < c.width; ++x) {
        const BYTE v = static_cast<BYTE>((x * 200 / c.width + y * 55 / c.height));
        if (c.colour) {
          image.SetPixelColor(x, y, RGBQUAD{v, static_cast<BYTE>(255 - v), static_cast<BYTE>(y * 255 / c.height), 0});
        } else {
          image.SetPixelIndex(x, y, v);
        }
      }
    }
  }
  image.SetJpegQualityF(c.quality);
  const Bytes bytes = tj::EncodeToMemory(image, c.format);
  ASSERT_FALSE(bytes.empty()) << image.GetLastErrorText();
  CxRaster back;
  ASSERT_TRUE(tj::DecodeFromMemory(bytes, c.format, back)) << back.GetLastErrorText();
  EXPECT_EQ(back.GetType(), c.format);
  EXPECT_EQ(back.GetBpp(), c.colour ? 24 : 8);
  EXPECT_TRUE(tj::SameColors(image, back, c.tolerance));
  CxRaster any;
  ASSERT_TRUE(tj::DecodeFromMemory(bytes, 0, any));  // the family finds the member itself
  EXPECT_EQ(any.GetType(), c.format);
}

INSTANTIATE_TEST_SUITE_P(Formats, Jpeg2000RoundTrip,
                         ::testing::Values(J2kCase{FormatJp2, true, 37, 23, 100, 0}, J2kCase{FormatJpc, true, 37, 23, 100, 0},
                                           J2kCase{FormatJp2, false, 64, 48, 100, 0}, J2kCase{FormatJpc, false, 5, 3, 100, 0},
                                           J2kCase{FormatJp2, true, 1, 1, 100, 0}, J2kCase{FormatJp2, true, 70, 40, 90, 16},
                                           J2kCase{FormatJpc, false, 64, 64, 25, 24}));

TEST(Jpeg2000Encode, LowerQualityGivesSmallerFiles) {
  CxRaster image;
  MakeColour(image, 128, 96);
  image.SetJpegQualityF(100);
  const size_t lossless = tj::EncodeToMemory(image, FormatJp2).size();
  image.SetJpegQualityF(20);
  const size_t small = tj::EncodeToMemory(image, FormatJp2).size();
  EXPECT_GT(lossless, 0u);
  EXPECT_LT(small, lossless);
}

// A picture large enough to be coded on several threads comes out the same, byte for byte
// and pixel for pixel, as on one.
TEST(Jpeg2000Codec, ThreadsChangeNothing) {
  CxRaster image;
  MakeColour(image, 1100, 1000);
  image.SetJpegQualityF(60);
  const int threads = omp_get_max_threads();
  std::vector<Bytes> files;
  std::vector<CxRaster> pictures(2);
  for (int count : {1, 4}) {
    omp_set_num_threads(count);
    files.push_back(tj::EncodeToMemory(image, FormatJp2));
    ASSERT_FALSE(files.back().empty()) << image.GetLastErrorText();
    ASSERT_TRUE(tj::DecodeFromMemory(files.front(), FormatJp2, pictures[files.size() - 1]));
  }
  omp_set_num_threads(threads);
  EXPECT_EQ(files[0], files[1]);
  EXPECT_TRUE(tj::SameColors(pictures[0], pictures[1], 0));
}

TEST(Jpeg2000Encode, Refusals) {
  CxRaster colourPalette;
  colourPalette.Create(4, 4, 8, 0);
  colourPalette.SetPaletteColor(1, 200, 10, 10);
  CxRaster colour, grey;
  MakeColour(colour, 4, 4);
  MakeGrey(grey, 4, 4);
  struct Case {
    CxRaster* image;
    DWORD format;
    const char* text;
  } cases[] = {
      {&colourPalette, FormatJp2, "JasPer can save only RGB or GrayScale images"},
      {&colour, FormatPgx, "PGX can save only GrayScale images"},
      {&grey, FormatBmp, "error: cannot encode image"},
      {&grey, 16, "error: cannot encode image"},
  };
  for (const Case& c : cases) {
    if (c.format == FormatBmp || c.format == 16) {  // the codec asked directly for a format outside its family
      CxRasterJAS codec;
      codec.ShareBuffersOf(c.image);
      CxMemFile file;
      file.Open();
      EXPECT_FALSE(codec.Encode(&file, c.format));
      EXPECT_STREQ(codec.GetLastErrorText(), c.text);
      continue;
    }
    EXPECT_TRUE(tj::EncodeToMemory(*c.image, c.format).empty());
    EXPECT_STREQ(c.image->GetLastErrorText(), c.text);
  }
  CxRasterJAS codec;
  CxMemFile file;
  file.Open();
  EXPECT_FALSE(codec.Encode(&file, FormatJp2));
  EXPECT_STREQ(codec.GetLastErrorText(), "null image!!!");
}

TEST(Jpeg2000Decode, DimensionsOnly) {
  CxRaster image;
  MakeColour(image, 33, 19);
  image.SetJpegQualityF(100);
  const Bytes bytes = tj::EncodeToMemory(image, FormatJpc);
  CxRaster probe;
  probe.SetCancel(static_cast<DWORD>(-1));
  ASSERT_TRUE(tj::DecodeFromMemory(bytes, FormatJpc, probe));
  EXPECT_EQ(probe.GetWidth(), 33);
  EXPECT_EQ(probe.GetHeight(), 19);
  EXPECT_EQ(probe.GetType(), static_cast<DWORD>(FormatJpc));
  EXPECT_FALSE(probe.IsValid());
  CxRaster wrong;
  EXPECT_FALSE(wrong.ProbeFormat(const_cast<BYTE*>(bytes.data()), static_cast<LONG>(bytes.size()), FormatJp2));
}

TEST(Jpeg2000Decode, FailureTexts) {
  CxRaster garbage;
  EXPECT_FALSE(tj::DecodeFromMemory(Bytes(40, 'x'), FormatJp2, garbage));
  EXPECT_STREQ(garbage.GetLastErrorText(), "error: unknowm format");
  CxRaster image;
  MakeColour(image, 64, 64);
  image.SetJpegQualityF(100);
  const Bytes bytes = tj::EncodeToMemory(image, FormatJp2);
  CxRaster cut;
  EXPECT_FALSE(tj::DecodeFromMemory(Bytes(bytes.begin(), bytes.begin() + 120), FormatJp2, cut));
  EXPECT_NE(std::string(cut.GetLastErrorText()), "");
}

// A code stream written by OpenJPEG itself: components of the given sizes and precision.
Bytes WriteWithOpenJpeg(const std::vector<std::pair<OPJ_UINT32, OPJ_UINT32>>& sizes, OPJ_UINT32 prec,
                        const std::function<int(OPJ_UINT32, OPJ_UINT32, OPJ_UINT32)>& value) {
  std::vector<opj_image_cmptparm_t> parts(sizes.size());
  for (size_t c = 0; c < sizes.size(); ++c) {
    std::memset(&parts[c], 0, sizeof(parts[c]));
    parts[c].dx = (sizes[0].first + sizes[c].first - 1) / sizes[c].first;
    parts[c].dy = (sizes[0].second + sizes[c].second - 1) / sizes[c].second;
    parts[c].w = sizes[c].first;
    parts[c].h = sizes[c].second;
    parts[c].prec = prec;
  }
  opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(parts.size()), parts.data(), OPJ_CLRSPC_UNSPECIFIED);
  image->x1 = sizes[0].first;
  image->y1 = sizes[0].second;
  for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
    for (OPJ_UINT32 y = 0; y < image->comps[c].h; ++y) {
      for (OPJ_UINT32 x = 0; x < image->comps[c].w; ++x) image->comps[c].data[y * image->comps[c].w + x] = value(c, x, y);
    }
  }
  opj_cparameters_t p;
  opj_set_default_encoder_parameters(&p);
  p.tcp_numlayers = 1;
  p.tcp_rates[0] = 0;
  p.cp_disto_alloc = 1;
  p.numresolution = 2;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  const std::string path = tj::ScratchPath("opj.j2k");
  opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
  const bool ok = opj_setup_encoder(codec, &p, image) && opj_start_compress(codec, image, stream) &&
                  opj_encode(codec, stream) && opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return ok ? tj::ReadFile(path) : Bytes{};
}

TEST(Jpeg2000Decode, TwelveBitGreyIsShiftedToEightBits) {
  const Bytes bytes = WriteWithOpenJpeg({{8, 4}}, 12, [](OPJ_UINT32, OPJ_UINT32 x, OPJ_UINT32 y) {
    return static_cast<int>(x * 500 + y * 37);
  });
  ASSERT_FALSE(bytes.empty());
  CxRaster back;
  ASSERT_TRUE(tj::DecodeFromMemory(bytes, FormatJpc, back)) << back.GetLastErrorText();
  EXPECT_EQ(back.GetBpp(), 8);
  EXPECT_EQ(back.GetFrameCount(), 1);
  for (OPJ_UINT32 y = 0; y < 4; ++y) {
    for (OPJ_UINT32 x = 0; x < 8; ++x) {
      EXPECT_EQ(back.GetPixelIndex(static_cast<LONG>(x), static_cast<LONG>(3 - y)), (x * 500 + y * 37) >> 4);
    }
  }
}

TEST(Jpeg2000Decode, TwoComponentsOfDifferentSizesAreFrames) {
  const Bytes bytes = WriteWithOpenJpeg({{8, 8}, {4, 4}}, 8, [](OPJ_UINT32 c, OPJ_UINT32 x, OPJ_UINT32 y) {
    return static_cast<int>(c * 60 + x + y);
  });
  ASSERT_FALSE(bytes.empty());
  CxRaster second;
  ASSERT_TRUE(tj::DecodeFromMemory(bytes, FormatJpc, second, 1)) << second.GetLastErrorText();
  EXPECT_EQ(second.GetFrameCount(), 2);
  EXPECT_EQ(second.GetWidth(), 4);
  EXPECT_EQ(second.GetPixelIndex(0, 3), 60);  // component 1, top left
  CxRaster beyond;
  EXPECT_FALSE(tj::DecodeFromMemory(bytes, FormatJpc, beyond, 2));
  EXPECT_STREQ(beyond.GetLastErrorText(), "wrong frame!");
}

// Luma at full size and chroma at half size each way (4:2:0, odd sides so the last chroma
// sample covers one column and one row): a colour picture of the luma's size, as
// opj_decompress -upsample gives it. The two differ by the rounding of the YCbCr
// conversion alone (up to 2 in green).
TEST(Jpeg2000Decode, SubsampledChromaIsColourOfTheLumaSize) {
  const auto value = [](OPJ_UINT32 c, OPJ_UINT32 x, OPJ_UINT32 y) {
    return static_cast<int>(c == 0 ? 60 + x * 4 + y * 3 : (c == 1 ? 100 + x * 5 : 90 + y * 9) % 256);
  };
  const Bytes bytes = WriteWithOpenJpeg({{37, 29}, {19, 15}, {19, 15}}, 8, value);
  ASSERT_FALSE(bytes.empty());
  CxRaster image;
  ASSERT_TRUE(tj::DecodeFromMemory(bytes, FormatJpc, image)) << image.GetLastErrorText();
  EXPECT_EQ(image.GetBpp(), 24);
  EXPECT_EQ(image.GetWidth(), 37);
  EXPECT_EQ(image.GetHeight(), 29);
  // Pixels that share a chroma sample differ by their luma alone.
  const RGBQUAD a = tj::TopColor(image, 4, 6), b = tj::TopColor(image, 5, 7);
  EXPECT_NEAR(b.rgbRed - a.rgbRed, 7, 1);
  EXPECT_NEAR(b.rgbBlue - a.rgbBlue, 7, 1);
  // Hand-computed corner: Y 60, Cb 100, Cr 90.
  const RGBQUAD corner = tj::TopColor(image, 0, 0);
  EXPECT_NEAR(corner.rgbRed, 60 + 1.402 * (90 - 128), 1);
  EXPECT_NEAR(corner.rgbGreen, 60 - 0.344136 * (100 - 128) - 0.714136 * (90 - 128), 1);
  EXPECT_NEAR(corner.rgbBlue, 60 + 1.772 * (100 - 128), 1);
  if (std::system("command -v opj_decompress >/dev/null 2>&1") != 0) GTEST_SKIP() << "opj_decompress is missing";
  const std::string path = tj::ScratchPath("420.j2k");
  tj::WriteFile(path, bytes);
  const std::string command = "opj_decompress -upsample -i " + path + " -o " + path + ".ppm >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  CxRaster theirs;
  ASSERT_TRUE(tj::DecodeFromMemory(tj::ReadFile(path + ".ppm"), FormatPnm, theirs));
  EXPECT_TRUE(tj::SameColors(image, theirs, 2));
}

TEST(PlainFormats, PnmPgxAndSunRasterRoundTrips) {
  CxRaster colour, grey;
  MakeColour(colour, 13, 7);
  MakeGrey(grey, 9, 11);
  struct Case {
    CxRaster* image;
    DWORD format;
    const char* magic;
  } cases[] = {{&colour, FormatPnm, "P6"}, {&grey, FormatPnm, "P5"}, {&grey, FormatPgx, "PG"},
               {&colour, FormatRas, "\x59\xA6"}, {&grey, FormatRas, "\x59\xA6"}};
  for (const Case& c : cases) {
    const Bytes bytes = tj::EncodeToMemory(*c.image, c.format);
    ASSERT_GT(bytes.size(), 2u) << c.image->GetLastErrorText();
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), c.magic);
    CxRaster back;
    ASSERT_TRUE(tj::DecodeFromMemory(bytes, 0, back)) << back.GetLastErrorText();
    EXPECT_EQ(back.GetType(), c.format);
    EXPECT_TRUE(tj::SameColors(*c.image, back));
  }
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(PlainFormats, ReadsEveryPnmKindAndPgx) {
  struct Case {
    Bytes file;
    LONG width, height, bpp;
    std::vector<int> topRowRed;  // red of the top row's pixels
  };
  Bytes p4 = Text("P4\n# bits\n10 1\n");
  p4.push_back(0xA0);
  p4.push_back(0x40);
  Bytes p5 = Text("P5 3 1 4095\n");
  for (int v : {0, 4095, 2048}) {
    p5.push_back(static_cast<BYTE>(v >> 8));
    p5.push_back(static_cast<BYTE>(v));
  }
  Bytes pgx = Text("PG LM + 12 2 1\n");
  for (int v : {4095, 16}) {
    pgx.push_back(static_cast<BYTE>(v));
    pgx.push_back(static_cast<BYTE>(v >> 8));
  }
  // Sun raster: 3 x 1 at 8 bits with a colour map, run-length coded; 2 x 1 at 32 bits in
  // RGB order; 10 x 1 at 1 bit.
  const auto sun = [](DWORD w, DWORD depth, DWORD type, const Bytes& map, const Bytes& pixels) {
    Bytes f;
    const DWORD fields[8] = {0x59A66A95u, w, 1, depth, static_cast<DWORD>(pixels.size()), type, map.empty() ? 0u : 1u,
                             static_cast<DWORD>(map.size())};
    for (DWORD v : fields) {
      for (int i = 0; i < 4; ++i) f.push_back(static_cast<BYTE>(v >> (24 - 8 * i)));
    }
    f.insert(f.end(), map.begin(), map.end());
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
  };
  const Bytes map = {10, 20, 30, 40, 50, 60};  // two entries: reds 10, 20; greens 30, 40; blues 50, 60
  const Case cases[] = {
      {sun(3, 8, 2, map, {0x80, 0x01, 0x01, 0x00, 0x00}), 3, 1, 24, {20, 20, 10}},
      {sun(2, 32, 3, {}, {0, 200, 1, 2, 0, 7, 8, 9}), 2, 1, 24, {200, 7}},
      {sun(10, 1, 1, {}, {0x5F, 0xC0}), 10, 1, 1, {255, 0, 255, 0, 0, 0, 0, 0, 0, 0}},
      {Text("P1\n3 1\n1 0 1\n"), 3, 1, 1, {0, 255, 0}},
      {p4, 10, 1, 1, {0, 255, 0, 255, 255, 255, 255, 255, 255, 0}},
      {Text("P2\n# comment\n3 2\n255\n10 20 30\n40 50 60\n"), 3, 2, 8, {10, 20, 30}},
      {Text("P3 2 1 255 1 2 3 200 100 50\n"), 2, 1, 24, {1, 200}},
      {p5, 3, 1, 8, {0, 255, 128}},
      {pgx, 2, 1, 8, {255, 1}},
  };
  for (const Case& c : cases) {
    CxRaster back;
    ASSERT_TRUE(tj::DecodeFromMemory(c.file, 0, back)) << back.GetLastErrorText();
    EXPECT_EQ(back.GetWidth(), c.width);
    EXPECT_EQ(back.GetHeight(), c.height);
    EXPECT_EQ(back.GetBpp(), c.bpp);
    for (LONG x = 0; x < c.width; ++x) EXPECT_EQ(tj::TopColor(back, x, 0).rgbRed, c.topRowRed[x]) << x;
  }
}

TEST(PlainFormats, MalformedFilesFail) {
  const Bytes cases[] = {Text("P6\n4 4\n255\nabc"), Text("P5\n-1 4\n255\n"), Text("P2\n2 1\n255\n1 x\n"),
                         Text("P5\n99999999 99999999\n255\n"), Text("PG XX + 8 1 1\n."), Text("P3 1 1 0\n"),
                         Bytes{0x59, 0xA6, 0x6A, 0x95, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 1,
                               0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3},
                         Bytes{0x59, 0xA6, 0x6A, 0x95, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 1,
                               0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}};
  for (const Bytes& file : cases) {
    CxRaster back;
    EXPECT_FALSE(tj::DecodeFromMemory(file, FormatPnm, back)) << std::string(file.begin(), file.end());
    EXPECT_NE(std::string(back.GetLastErrorText()), "");
  }
}

}  // namespace

namespace {

// Rows from the top where two pictures of one size agree on every pixel.
LONG RowsAlike(const CxRaster& a, const CxRaster& b, LONG from, LONG to) {
  for (LONG y = from; y < to; ++y) {
    for (LONG x = 0; x < a.GetWidth(); ++x) {
      const RGBQUAD p = tj::TopColor(a, x, y), q = tj::TopColor(b, x, y);
      if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue) return y - from;
    }
  }
  return to - from;
}

}  // namespace

// Files tiled 16 x 16 by opj_compress, cut in the middle: the text counts the rows of the
// rows of tiles whose data is all there, and those rows are exactly the whole file's. A file
// of one tile cut short has no row at full quality: it fails, with the same text.
TEST(Jpeg2000Decode, CutFilesCountTheRowsOfWholeTiles) {
  if (std::system("command -v opj_compress >/dev/null 2>&1") != 0) GTEST_SKIP() << "opj_compress is missing";
  CxRaster picture;
  MakeColour(picture, 64, 48);
  const std::string source = tj::ScratchPath("source.ppm");
  tj::WriteFile(source, tj::EncodeToMemory(picture, FormatPnm));
  const struct {
    const char* name;
    const char* options;
    DWORD format;
    bool tiled;
  } cases[] = {{"tiled.j2k", "-t 16,16 -n 3", FormatJpc, true},
               {"tiled.jp2", "-t 16,16 -n 3", FormatJp2, true},
               {"single.j2k", "-n 3", FormatJpc, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tj::ScratchPath(c.name);
    ASSERT_EQ(std::system(("opj_compress -i " + source + " -o " + path + " " + c.options + " >/dev/null 2>&1").c_str()), 0);
    const Bytes whole = tj::ReadFile(path);
    CxRaster full;
    ASSERT_TRUE(tj::DecodeFromMemory(whole, c.format, full)) << full.GetLastErrorText();
    EXPECT_STREQ(full.GetLastErrorText(), "");
    ASSERT_TRUE(tj::SameColors(picture, full));
    CxRaster cut;
    const bool decoded = tj::DecodeFromMemory(
        Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)), FormatUnknown, cut);
    EXPECT_EQ(decoded, c.tiled) << cut.GetLastErrorText();
    const std::string text = cut.GetLastErrorText();
    const std::string prefix = "JPEG-2000: file truncated: ";
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    const long rows = std::stol(text.substr(prefix.size()));
    EXPECT_EQ(text, prefix + std::to_string(rows) + " of 48 rows decoded");
    if (!c.tiled) {
      EXPECT_EQ(rows, 0);
      EXPECT_FALSE(cut.IsValid());
      continue;
    }
    EXPECT_EQ(rows % 16, 0);
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 48);
    EXPECT_EQ(RowsAlike(cut, picture, 0, rows), rows);
    // The row of tiles the cut went through is not whole.
    EXPECT_LT(RowsAlike(cut, picture, rows, rows + 16), 16);
  }
}

// Tiles in two tile parts each (opj_compress -TP R), the file cut at every byte from the start
// of each later tile part's SOT marker to its data: OpenJPEG takes a stream that stops
// inside a marker for a whole one and decoded the first such cut as sound, the tiles that
// never came made up; the cuts it refused kept OpenJPEG's texts ("Stream too short"). Every
// cut says it is cut, and the rows a decoded one counts are the whole file's.
TEST(Jpeg2000Decode, StreamsCutAtTilePartsSayTheyAreCut) {
  if (std::system("command -v opj_compress >/dev/null 2>&1") != 0) GTEST_SKIP() << "opj_compress is missing";
  CxRaster picture;
  MakeColour(picture, 64, 48);
  const std::string source = tj::ScratchPath("parts.ppm");
  tj::WriteFile(source, tj::EncodeToMemory(picture, FormatPnm));
  const std::string path = tj::ScratchPath("parts.j2k");
  ASSERT_EQ(std::system(("opj_compress -i " + source + " -o " + path + " -t 32,32 -TP R -n 2 >/dev/null 2>&1").c_str()), 0);
  const Bytes whole = tj::ReadFile(path);
  const BYTE sot[2] = {0xFF, 0x90};
  auto at = std::search(whole.begin(), whole.end(), sot, sot + 2);
  ASSERT_NE(at, whole.end());
  int parts = 0;
  for (at = std::search(at + 2, whole.end(), sot, sot + 2); at != whole.end(); at = std::search(at + 2, whole.end(), sot, sot + 2)) {
    ++parts;
    const size_t begin = static_cast<size_t>(at - whole.begin());
    for (size_t cut = begin; cut <= begin + 14 && cut < whole.size(); ++cut) {
      CxRaster image;
      const bool decoded = tj::DecodeFromMemory(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)), FormatJpc, image);
      const std::string text = image.GetLastErrorText();
      const std::string prefix = "JPEG-2000: file truncated: ";
      ASSERT_EQ(text.rfind(prefix, 0), 0u) << "cut at " << cut << ": \"" << text << "\"";
      if (!decoded) continue;
      const long rows = std::stol(text.substr(prefix.size()));
      EXPECT_EQ(rows % 32, 0) << "cut at " << cut;
      EXPECT_EQ(RowsAlike(image, picture, 0, rows), rows) << "cut at " << cut;
    }
  }
  EXPECT_EQ(parts, 7);
}

// Files cut inside their headers hold no row, and say they are cut as files cut later do (the
// text once was OpenJPEG's "Stream too short"): a lossy JP2 made by opj_compress and cut in
// its main header (opj_decompress and ImageMagick refuse it too), and our own files cut in
// each of their headers: the JP2 boxes, SOC and SIZ, the main header's other segments, the
// first tile part's SOT and the bytes up to its SOD.
TEST(Jpeg2000Decode, FilesCutInTheirHeadersSayTheyAreCut) {
  for (const DWORD format : {DWORD{FormatJp2}, DWORD{FormatUnknown}}) {
    CxRaster image;
    EXPECT_FALSE(DecodeDataFile(image, "jp2_lossy_r50_cut10.jp2", format)) << format;
    EXPECT_STREQ(image.GetLastErrorText(), "JPEG-2000: file truncated: 0 of 151 rows decoded") << format;
  }
  CxRaster picture;
  MakeColour(picture, 40, 24);
  for (const DWORD format : {DWORD{FormatJp2}, DWORD{FormatJpc}}) {
    SCOPED_TRACE(format);
    const Bytes whole = tj::EncodeToMemory(picture, format);
    ASSERT_FALSE(whole.empty());
    // The code stream and its first tile part's data.
    const BYTE soc[2] = {0xFF, 0x4F}, sod[2] = {0xFF, 0x93};
    const size_t stream = static_cast<size_t>(std::search(whole.begin(), whole.end(), soc, soc + 2) - whole.begin());
    const size_t data = static_cast<size_t>(std::search(whole.begin(), whole.end(), sod, sod + 2) - whole.begin()) + 2;
    ASSERT_LT(stream + 60, data);
    for (size_t cut = format == FormatJp2 ? 12 : 4; cut < data; ++cut) {
      CxRaster image;
      EXPECT_FALSE(tj::DecodeFromMemory(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)), format, image));
      const std::string text = image.GetLastErrorText();
      // Once SIZ is whole up to its first component (45 bytes with SOC) the text counts the
      // rows; before, it cannot.
      const std::string expected = cut >= stream + 45 ? "JPEG-2000: file truncated: 0 of 24 rows decoded"
                                                           : "JPEG-2000: file truncated: it ends inside its header";
      ASSERT_EQ(text, expected) << "cut at " << cut << " of " << whole.size();
    }
  }
}

// Files cut a few bytes into the data of their first tile part, with SOP and EPH markers
// around each packet (made by opj_compress), hold no row: they say they are cut, as files cut
// in their headers do, rather than OpenJPEG's "Failed to decode the codestream".
TEST(Jpeg2000Decode, FilesCutInTheirFirstTilePartSayTheyAreCut) {
  CxRaster found;
  EXPECT_FALSE(DecodeDataFile(found, "jp2_sop_eph_cut_in_first_tile_part.jp2", FormatUnknown));
  EXPECT_STREQ(found.GetLastErrorText(), "JPEG-2000: file truncated: 0 of 37 rows decoded");
  if (std::system("command -v opj_compress >/dev/null 2>&1") != 0) GTEST_SKIP() << "opj_compress is missing";
  CxRaster picture;
  MakeColour(picture, 40, 24);
  const std::string source = tj::ScratchPath("sop.ppm");
  tj::WriteFile(source, tj::EncodeToMemory(picture, FormatPnm));
  for (const char* name : {"sop.jp2", "sop.j2k"}) {
    SCOPED_TRACE(name);
    const std::string path = tj::ScratchPath(name);
    ASSERT_EQ(std::system(("opj_compress -i " + source + " -o " + path + " -n 3 -SOP -EPH >/dev/null 2>&1").c_str()), 0);
    const Bytes whole = tj::ReadFile(path);
    const BYTE sod[2] = {0xFF, 0x93};
    const size_t data = static_cast<size_t>(std::search(whole.begin(), whole.end(), sod, sod + 2) - whole.begin()) + 2;
    ASSERT_LT(data + 16, whole.size());
    for (size_t cut = data; cut < data + 16; ++cut) {
      CxRaster image;
      EXPECT_FALSE(tj::DecodeFromMemory(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)), FormatUnknown, image));
      ASSERT_STREQ(image.GetLastErrorText(), "JPEG-2000: file truncated: 0 of 24 rows decoded") << "cut at " << cut;
    }
  }
}

// A one-tile lossless JP2 cut at half its length (made by opj_compress): no row is whole, and
// opj_decompress, ImageMagick, Pillow and GDAL all refuse it. So does the codec, by id and by
// detection, saying why.
TEST(Jpeg2000Decode, OneTileCutBeforeItsFirstWholeRowFails) {
  for (const DWORD format : {DWORD{FormatJp2}, DWORD{FormatUnknown}}) {
    CxRaster image;
    EXPECT_FALSE(DecodeDataFile(image, "jp2_lossless_cut50.jp2", format)) << format;
    EXPECT_STREQ(image.GetLastErrorText(), "JPEG-2000: file truncated: 0 of 151 rows decoded") << format;
    EXPECT_FALSE(image.IsValid());
  }
}
