/*
 * Tests that saving a raster writes byte-exact BMP files: headers, palettes, row padding,
 * bottom-up rows and an alpha plane at 32 bits. Failed saves must answer false, reset the file
 * format and set an error text. A failed save must also leave an existing file untouched. Each
 * test saves into a fresh temporary directory that the fixture removes afterwards, reads the bytes
 * back, and checks them field by field. Where GDAL's Python module is present, the same file is
 * also decoded by an outside reader and its pixels compared.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "imagecore/CxRaster.h"

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector, so size
// checks fail rather than crash.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian reads, as BMP stores its fields: bytes 0x36 0x00 give 54.
uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
// The top byte is widened to uint32_t before the shift by 24, so a byte of 0x80 or more does not
// shift into the sign bit of an int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Every path a test writes must come from PathOf, so TearDown can delete it; rmdir only removes an
// empty directory.
class ImageSave : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so the template must be a writable array, not a
    // string literal.
    char pattern[] = "/tmp/qf_imagesave_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    for (const std::string& f : created) std::remove(f.c_str());
    rmdir(dir.c_str());
  }
  std::string PathOf(const std::string& name) {
    created.push_back(dir + "/" + name);
    return created.back();
  }

  std::string dir;
  std::vector<std::string> created;
};

// Output of the independent GDAL reader, or empty when GDAL's Python module is missing.
std::string ProbeWithGdal(const std::string& path) {
  // QF_SOURCE_DIR must be defined by the build; the script prints the size line, any palette and
  // then the pixels.
  const std::string script = std::string(QF_SOURCE_DIR) + "/tests/imagecodecs/bmp_probe.py";
  // An empty answer makes the callers skip the GDAL part of the test instead of failing it.
  if (std::system("/usr/bin/python3 -c 'import osgeo.gdal' >/dev/null 2>&1") != 0) return "";
  // stderr is merged into the output, so a script error makes the comparison fail rather than
  // skip.
  const std::string command = "/usr/bin/python3 " + script + " " + path + " 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace

// Width 5 at 3 bytes a pixel gives 15 bytes a row, padded to 16. The file is then 14 + 40 + 3 * 16
// = 102 bytes.
TEST_F(ImageSave, TwentyFourBitHeadersPaddingAndBottomUpRows) {
  CxRaster image;
  MakeRgbImage(image, 5, 3, Pattern);  // 15 bytes per row: one byte of padding
  image.SetXDpi(300);
  const std::string path = PathOf("rgb.bmp");
  ASSERT_TRUE(image.Save(path.c_str(), FormatBmp));
  EXPECT_EQ(image.GetFileFormat(), static_cast<DWORD>(FormatBmp));

  const std::vector<uint8_t> f = ReadFile(path);
  ASSERT_EQ(f.size(), 14u + 40u + 16u * 3u);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(U32(f, 2), f.size());
  EXPECT_EQ(U32(f, 6), 0u);
  EXPECT_EQ(U32(f, 10), 54u);
  EXPECT_EQ(U32(f, 14), 40u);
  EXPECT_EQ(U32(f, 18), 5u);
  EXPECT_EQ(U32(f, 22), 3u);
  EXPECT_EQ(U16(f, 26), 1u);
  EXPECT_EQ(U16(f, 28), 24u);
  EXPECT_EQ(U32(f, 30), 0u);
  EXPECT_EQ(U32(f, 34), 48u);
  // 300 dpi is 300 / 0.0254 = 11811.02 pixels per metre, truncated to 11811.
  EXPECT_EQ(U32(f, 38), 11811u);
  // Only the X resolution was set, so this value comes from the raster's own default.
  EXPECT_EQ(U32(f, 42), 3780u);
  EXPECT_EQ(U32(f, 46), 0u);
  for (LONG y = 0; y < 3; ++y) {  // file row 0 is the bottom row, as stored
    for (LONG x = 0; x < 5; ++x) {
      const RGBQUAD c = Pattern(x, y);
      // Raster row y lands at file row y, so the raster's row 0 is the file's first stored row,
      // the bottom one.
      const size_t at = 54 + static_cast<size_t>(y) * 16 + static_cast<size_t>(x) * 3;
      EXPECT_EQ(f[at], c.rgbBlue);
      EXPECT_EQ(f[at + 1], c.rgbGreen);
      EXPECT_EQ(f[at + 2], c.rgbRed);
    }
  }

  const std::string probe = ProbeWithGdal(path);
  if (probe.empty()) GTEST_SKIP() << "GDAL's Python module is not installed";
  std::ostringstream expected;
  expected << "size 5 3 3\n";
  for (LONG y = 2; y >= 0; --y) {  // GDAL lists the top row first
    for (LONG x = 0; x < 5; ++x) {
      const RGBQUAD c = Pattern(x, y);
      expected << (x ? " " : "") << int(c.rgbRed) << "," << int(c.rgbGreen) << "," << int(c.rgbBlue);
    }
    expected << "\n";
  }
  EXPECT_EQ(probe, expected.str());
}

// stride is the expected bytes per row after padding to a multiple of 4.
struct PaletteCase {
  DWORD bpp;
  LONG width;
  uint32_t stride;
};

class ImageSavePalette : public ImageSave, public ::testing::WithParamInterface<PaletteCase> {};

TEST_P(ImageSavePalette, PaletteAndPackedRows) {
  const PaletteCase c = GetParam();
  // Palette entries take 4 bytes each, so pixel data starts at 54 + 4 * colours: 118 at 4 bits.
  const DWORD colours = 1u << c.bpp;
  CxRaster image;
  MakeIndexImage(image, c.width, 2, c.bpp, [&](LONG x, LONG y) { return static_cast<BYTE>((x + 2 * y) % colours); });
  // The file bytes checked below show the arguments are red, green and blue.
  for (DWORD i = 0; i < colours; ++i) image.SetPaletteColor(i, static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2));
  const std::string path = PathOf("pal" + std::to_string(c.bpp) + ".bmp");
  ASSERT_TRUE(image.Save(path.c_str(), FormatBmp));

  const std::vector<uint8_t> f = ReadFile(path);
  const size_t offset = 54 + colours * 4;
  ASSERT_EQ(f.size(), offset + 2 * c.stride);
  EXPECT_EQ(U32(f, 10), offset);
  EXPECT_EQ(U16(f, 28), c.bpp);
  EXPECT_EQ(U32(f, 34), 2 * c.stride);
  EXPECT_EQ(U32(f, 46), colours);
  for (DWORD i = 0; i < colours; ++i) {  // blue, green, red, 0
    EXPECT_EQ(f[54 + i * 4], i / 2);
    EXPECT_EQ(f[54 + i * 4 + 1], 255 - i);
    EXPECT_EQ(f[54 + i * 4 + 2], i);
    EXPECT_EQ(f[54 + i * 4 + 3], 0);
  }
  for (LONG y = 0; y < 2; ++y) {
    for (LONG x = 0; x < c.width; ++x) {
      const size_t row = offset + static_cast<size_t>(y) * c.stride;
      const size_t bit = static_cast<size_t>(x) * c.bpp;
      const uint8_t byte = f[row + bit / 8];
      // Example: at 4 bits, x = 3 gives bit 12, byte 1, shift 8 - 4 - 4 = 0, the low nibble. At 1
      // bit, x = 10 gives byte 1, shift 5.
      const int value = (byte >> (8 - c.bpp - bit % 8)) & (colours - 1);  // leftmost pixel in the high bits
      EXPECT_EQ(value, static_cast<int>((x + 2 * y) % colours)) << x << "," << y;
    }
  }

  const std::string probe = ProbeWithGdal(path);
  if (probe.empty()) GTEST_SKIP() << "GDAL's Python module is not installed";
  // The probe prints "size w h bands", then "palette n" and n red, green, blue triples, then the
  // pixel indices top row first.
  std::istringstream in(probe);
  std::string word;
  int w = 0, h = 0, bands = 0, n = 0;
  in >> word >> w >> h >> bands;
  EXPECT_EQ(w, c.width);
  EXPECT_EQ(h, 2);
  ASSERT_EQ(bands, 1);
  in >> word >> n;
  ASSERT_EQ(word, "palette");
  ASSERT_EQ(n, static_cast<int>(colours));
  for (int i = 0; i < n; ++i) {
    int r, g, b;
    in >> r >> g >> b;
    EXPECT_EQ(r, i);
    EXPECT_EQ(g, 255 - i);
    EXPECT_EQ(b, i / 2);
  }
  for (LONG y = 1; y >= 0; --y) {
    for (LONG x = 0; x < c.width; ++x) {
      int v = -1;
      in >> v;
      EXPECT_EQ(v, static_cast<int>((x + 2 * y) % colours));
    }
  }
}

// Strides: 11 bits pad from 2 bytes to 4; 40 bits are 5 bytes, padded to 8; 9 pixels at 4 bits are
// 36 bits, padded to 8; 6 bytes pad to 8.
INSTANTIATE_TEST_SUITE_P(Depths, ImageSavePalette,
                         ::testing::Values(PaletteCase{1, 11, 4}, PaletteCase{1, 40, 8}, PaletteCase{4, 9, 8},
                                           PaletteCase{8, 6, 8}));

TEST_F(ImageSave, AlphaPlaneIsWrittenAsThirtyTwoBits) {
  CxRaster image;
  MakeRgbImage(image, 3, 2, Pattern);
  ASSERT_TRUE(image.CreateAlphaPlane());
  image.SetAlphaAt(1, 0, 17);
  const std::string path = PathOf("alpha.bmp");
  ASSERT_TRUE(image.Save(path.c_str(), FormatBmp));
  const std::vector<uint8_t> f = ReadFile(path);
  // Three pixels at 4 bytes make 12 bytes a row, needing no padding, and there is no palette, so
  // data starts at 54.
  ASSERT_EQ(f.size(), 54u + 3 * 4 * 2);
  EXPECT_EQ(U32(f, 2), f.size());
  EXPECT_EQ(U32(f, 10), 54u);
  EXPECT_EQ(U16(f, 28), 32u);
  EXPECT_EQ(U32(f, 34), 24u);
  const RGBQUAD c = Pattern(1, 0);
  EXPECT_EQ(f[54 + 4], c.rgbBlue);
  EXPECT_EQ(f[54 + 5], c.rgbGreen);
  EXPECT_EQ(f[54 + 6], c.rgbRed);
  // Pixel (1, 0) is the second pixel of file row 0; its fourth byte is the alpha that was set.
  EXPECT_EQ(f[54 + 7], 17);
  EXPECT_EQ(f[54 + 12 + 3], 255);  // row 1 keeps the plane's initial opacity
}

TEST_F(ImageSave, FailuresAnswerFalse) {
  CxRaster empty;
  const std::string emptyPath = PathOf("empty.bmp");
  EXPECT_FALSE(empty.Save(emptyPath.c_str(), FormatBmp));
  EXPECT_STRNE(empty.GetLastErrorText(), "");
  // The check covers both an empty raster's refusal and the absence of any file it might have
  // created.
  EXPECT_FALSE(std::ifstream(emptyPath).good());  // nothing left behind

  CxRaster image;
  MakeRgbImage(image, 2, 2, Pattern);
  EXPECT_FALSE(image.Save((dir + "/no/such/dir/x.bmp").c_str(), FormatBmp));
  EXPECT_EQ(image.GetFileFormat(), 0u);
  // The temporary directory itself is passed as the file path.
  EXPECT_FALSE(image.Save(dir.c_str(), FormatBmp));  // a directory cannot be opened for writing

  const std::string other = PathOf("x.png");
  // 16 is not a format the encoder knows, which gives this exact text.
  EXPECT_FALSE(image.Save(other.c_str(), 16));
  EXPECT_STREQ(image.GetLastErrorText(), "Encode: Unknown format");
  EXPECT_FALSE(image.Save(other.c_str(), FormatRaw));  // camera raw files are read, never written
  EXPECT_STRNE(image.GetLastErrorText(), "");
  EXPECT_FALSE(image.Save(nullptr, FormatBmp));
  EXPECT_EQ(image.GetFileFormat(), 0u);
}

TEST_F(ImageSave, FullDeviceReportsAWriteError) {
  // Every write to /dev/full fails, so the encoder must notice a failed write rather than only a
  // failed open.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  CxRaster image;
  MakeRgbImage(image, 64, 64, Pattern);
  EXPECT_FALSE(image.Save("/dev/full", FormatBmp));
  EXPECT_STRNE(image.GetLastErrorText(), "");
  EXPECT_EQ(image.GetFileFormat(), 0u);
}

// A refused or failed encode must not cost the user the file already under that name, and a
// successful one replaces it without leaving a temporary file beside it.
TEST_F(ImageSave, FailedSaveKeepsTheExistingFile) {
  const std::string path = PathOf("keep.jpg");
  {
    std::ofstream out(path, std::ios::binary);
    out << "previous content";
  }
  CxRaster palette;
  MakeIndexImage(palette, 4, 4, 8, [](LONG x, LONG y) { return static_cast<BYTE>(x + 4 * y); });
  // Index 1 turns red, so the palette is no longer grey, and the JPEG save of an 8-bit palette
  // picture must fail.
  palette.SetPaletteColor(1, 200, 10, 10);  // not a grey ramp: JPEG refuses it
  EXPECT_FALSE(palette.Save(path.c_str(), FormatJpg));
  EXPECT_STRNE(palette.GetLastErrorText(), "");
  const std::vector<uint8_t> kept = ReadFile(path);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous content");

  CxRaster image;
  MakeRgbImage(image, 3, 2, Pattern);
  // The format argument, not the .jpg extension, decides the encoding.
  ASSERT_TRUE(image.Save(path.c_str(), FormatBmp));
  // 3 pixels at 3 bytes make 9 bytes a row, padded to 12, so the file is 14 + 40 + 2 * 12 = 78
  // bytes.
  EXPECT_EQ(ReadFile(path).size(), 14u + 40u + 12u * 2u);
  const std::string listing = dir + "/listing";
  // The listing is written inside the directory and skipped when counting. It is removed by hand
  // because PathOf never recorded it, and TearDown's rmdir needs the directory empty.
  const std::string command = "ls -a " + dir + " > " + listing;
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream names(listing);
  std::string name;
  int entries = 0;
  while (names >> name) {
    if (name != "listing") ++entries;
  }
  std::remove(listing.c_str());
  EXPECT_EQ(entries, 3);  // ".", ".." and the saved file
}
