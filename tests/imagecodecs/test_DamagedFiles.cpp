// Damaged and hostile files kept from fuzzing and from independent tools (tests/imagecodecs/
// data): each must give a sound result quickly, without a sanitizer report. Also the rules
// every decode follows: a file cut short decodes the rows it has and says so, a success never
// carries an earlier failure's text, automatic detection keeps the diagnosis of the codec
// whose file it plainly is.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "imagecodecs/CodecGuards.h"
#include "imagecodecs/CxMemFile.h"
#include "imagecodecs/CxRasterJAS.h"
#include "imagecodecs/JpegExifReader.h"
#include "tests/imagecodecs/ExifBuilder.h"
#include "tests/imagecodecs/ImageFixtures.h"
#include "tests/imagecodecs/PngJpegFixtures.h"

namespace {

Bytes Fixture(const std::string& name) {
  std::ifstream in(std::string(QF_SOURCE_DIR) + "/tests/imagecodecs/data/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool DecodeBytes(CxRaster& image, const Bytes& bytes, DWORD formatId) {
  return image.Decode(const_cast<BYTE*>(bytes.data()), static_cast<LONG>(bytes.size()), formatId);
}

Bytes SmallJpeg(LONG width = 16, LONG height = 8) {
  CxRaster image;
  MakeSmoothRgb(image, width, height);
  Bytes file;
  EncodeTo<CxRasterJPG>(image, file);
  return file;
}

bool StartsWith(const char* text, const std::string& prefix) { return std::string(text).rfind(prefix, 0) == 0; }

// Rows decoded, from a truncation text; -1 when the text is not one.
long RowsDecoded(const char* text, const std::string& format) {
  const std::string prefix = format + ": file truncated: ";
  if (!StartsWith(text, prefix)) return -1;
  return std::stol(std::string(text).substr(prefix.size()));
}

}  // namespace

// EXIF values far outside the integer fields' range (found by fuzzing) are clamped, through
// the section reader alone and through every decode path of a JPEG.
TEST(DamagedFiles, ExifValuesOutOfRange) {
  for (const char* name : {"exif-ub-float-cast-overflow-1.bin", "exif-ub-signed-overflow-1.bin",
                           "fmt_jpg-ub-float-cast-overflow-1.bin", "fmt_jpg-ub-float-cast-overflow-2.bin",
                           "fmt_jpg-ub-float-cast-overflow-3.bin"}) {
    const Bytes bytes = Fixture(name);
    ASSERT_FALSE(bytes.empty()) << name;
    CxMemFile mem(const_cast<BYTE*>(bytes.data()), static_cast<LONG>(bytes.size()));
    ExifRecord record{};
    JpegExifReader reader(&record);
    reader.ReadSections(&mem, JpegExifReader::kReadExif | JpegExifReader::kReadImage);
    EXPECT_GE(record.orientation, 0) << name;
    EXPECT_LE(record.orientation, 8) << name;
    for (const DWORD id : {DWORD{FormatJpg}, DWORD{FormatUnknown}}) {
      CxRaster image;
      image.ProbeFormat(const_cast<BYTE*>(bytes.data()), static_cast<LONG>(bytes.size()), id);
      CxRaster decoded;
      if (!DecodeBytes(decoded, bytes, id)) {
        EXPECT_STRNE(decoded.GetLastErrorText(), "") << name;
      }
    }
  }
}

TEST(DamagedFiles, IsoFixUpStaysInRange) {
  ExifBuilder b(false);
  ExifDirectory ifd0;
  ifd0.entries = {b.Long(34855, 0x80000000u)};  // read as a huge value
  ExifDirectory sub;
  ExifBytes negative = b.U32(static_cast<uint32_t>(-2000000000));
  sub.entries = {ExifEntry{34855, 9, 1, negative}};  // signed 32-bit: far below 50
  for (const auto& dir : {ifd0, sub}) {
    const Bytes file = InsertExif(SmallJpeg(), b.Build({dir}));
    CxRasterJPG image;
    ASSERT_TRUE(DecodeFrom(file, image)) << image.GetLastErrorText();
    EXPECT_NE(image.GetExif()->isoEquivalent, 0);
  }
}

// A JPEG cut short: the rows before the cut are decoded, the rest stay as Create left them
// (zero), the call succeeds and the text tells how many rows there were.
TEST(DamagedFiles, TruncatedJpegDecodesTheRowsItHas) {
  for (const char* name : {"jpg_truncated_50pct.jpg", "fmt_jpg-truncated-success-1.bin"}) {
    const Bytes bytes = Fixture(name);
    CxRaster image;
    ASSERT_TRUE(DecodeBytes(image, bytes, FormatJpg)) << name << ": " << image.GetLastErrorText();
    const long rows = RowsDecoded(image.GetLastErrorText(), "JPEG");
    ASSERT_GE(rows, 0) << image.GetLastErrorText();
    ASSERT_LT(rows, image.GetHeight()) << name;
    EXPECT_EQ(std::string(image.GetLastErrorText()),
              codecguard::TruncatedText("JPEG", static_cast<unsigned long long>(rows),
                                        static_cast<unsigned long long>(image.GetHeight())));
    const LONG missingRow = 0;  // stored bottom-up: row 0 is the last row of the file
    for (LONG x = 0; x < image.GetWidth(); ++x) {
      const RGBQUAD c = image.GetPixelColor(x, missingRow);
      ASSERT_EQ(c.rgbRed | c.rgbGreen | c.rgbBlue, 0) << name << " x " << x;
    }
    // The same file through automatic detection gives the same result and text.
    CxRaster detected;
    ASSERT_TRUE(DecodeBytes(detected, bytes, FormatUnknown));
    EXPECT_STREQ(detected.GetLastErrorText(), image.GetLastErrorText());
  }
}

// The rows a cut file still holds are those of the whole file.
TEST(DamagedFiles, TruncatedJpegKeepsTheWholeFilesRows) {
  CxRaster source;
  MakeRgbImage(source, 64, 64, Pattern);
  Bytes whole;
  ASSERT_TRUE(EncodeTo<CxRasterJPG>(source, whole));
  CxRaster full;
  ASSERT_TRUE(DecodeBytes(full, whole, FormatJpg));
  EXPECT_STREQ(full.GetLastErrorText(), "");
  const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 6 / 10));
  CxRaster part;
  ASSERT_TRUE(DecodeBytes(part, cut, FormatJpg));
  const long rows = RowsDecoded(part.GetLastErrorText(), "JPEG");
  ASSERT_GT(rows, 0) << part.GetLastErrorText();
  ASSERT_LT(rows, 64);
  for (LONG y = 63; y >= 64 - rows; --y) {
    for (LONG x = 0; x < 64; ++x) {
      const RGBQUAD a = full.GetPixelColor(x, y), b = part.GetPixelColor(x, y);
      ASSERT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue) << x << "," << y;
    }
  }
}

// The text after a call describes that call: a success clears an earlier failure's text,
// detection keeps the diagnosis of a damaged file of a known format, and a path that cannot
// be opened says so.
TEST(DamagedFiles, ErrorTextsDescribeTheLastCall) {
  CxRaster image;
  const Bytes junk(64, 0x42);
  EXPECT_FALSE(DecodeBytes(image, junk, FormatUnknown));
  EXPECT_STREQ(image.GetLastErrorText(), "Decode: Unknown or wrong format");
  CxRaster source;
  MakeRgbImage(source, 8, 8, Pattern);
  Bytes png;
  ASSERT_TRUE(EncodeTo<CxRasterPNG>(source, png));
  ASSERT_TRUE(DecodeBytes(image, png, FormatUnknown));
  EXPECT_STREQ(image.GetLastErrorText(), "");

  Bytes badHeader = png;
  badHeader[29] ^= 0xFF;  // the header chunk's CRC
  EXPECT_FALSE(DecodeBytes(image, badHeader, FormatUnknown));
  EXPECT_STRNE(image.GetLastErrorText(), "Decode: Unknown or wrong format");
  CxRaster direct;
  EXPECT_FALSE(DecodeBytes(direct, badHeader, FormatPng));
  EXPECT_STREQ(image.GetLastErrorText(), direct.GetLastErrorText());

  const Bytes jpegHead = Fixture("photo_203x151.jpg");
  EXPECT_FALSE(DecodeBytes(image, Bytes(jpegHead.begin(), jpegHead.begin() + 100), FormatUnknown));
  EXPECT_STRNE(image.GetLastErrorText(), "Decode: Unknown or wrong format");

  EXPECT_FALSE(image.LoadFromFile("/nonexistent/qf/none.png", FormatPng));
  EXPECT_STRNE(image.GetLastErrorText(), "");
  EXPECT_FALSE(image.LoadFromFile("/nonexistent/qf/none.png", FormatUnknown));
  EXPECT_STRNE(image.GetLastErrorText(), "");
}

// ExtractThumbnail for a JPEG writes the EXIF thumbnail, turned upright, as a JPEG file that
// an independent reader opens at the expected size.
TEST(DamagedFiles, ExtractThumbnailFromJpeg) {
  ExifBuilder b(true);
  ExifDirectory ifd0;
  ifd0.entries = {b.Short(274, 6)};  // rotated: the thumbnail comes out turned a quarter
  ifd0.next = 1;
  ExifDirectory ifd1;
  const Bytes thumb = SmallJpeg(24, 10);
  ifd1.entries = {b.ThumbnailOffset(), b.Long(514, static_cast<uint32_t>(thumb.size()))};
  const Bytes file = InsertExif(SmallJpeg(), b.Build({ifd0, ifd1}, thumb));
  const std::string dir = ::testing::TempDir();
  const std::string source = dir + "/qf_extract_source.jpg";
  const std::string target = dir + "/qf_extract_thumb.jpg";
  FILE* f = std::fopen(source.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  ASSERT_TRUE(CxRaster::ExtractThumbnail(source.c_str(), target.c_str(), FormatJpg));
  CxRaster saved;
  ASSERT_TRUE(saved.LoadFromFile(target.c_str(), FormatJpg)) << saved.GetLastErrorText();
  EXPECT_EQ(saved.GetWidth(), 10);
  EXPECT_EQ(saved.GetHeight(), 24);
  EXPECT_FALSE(CxRaster::ExtractThumbnail(source.c_str(), target.c_str(), FormatPng));
  const Bytes plain = SmallJpeg();
  f = std::fopen(source.c_str(), "wb");
  std::fwrite(plain.data(), 1, plain.size(), f);
  std::fclose(f);
  const std::string other = dir + "/qf_extract_none.jpg";
  EXPECT_FALSE(CxRaster::ExtractThumbnail(source.c_str(), other.c_str(), FormatJpg));
  EXPECT_FALSE(std::ifstream(other).good());

  if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0) {
    const std::string command = "/usr/bin/python3 -c \"from PIL import Image; print(*Image.open('" + target +
                                "').size)\"";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof(line), pipe), nullptr);
    pclose(pipe);
    EXPECT_STREQ(line, "10 24\n");
  }
  std::remove(source.c_str());
  std::remove(target.c_str());
}
