// Damaged and hostile files kept from fuzzing and from independent tools (tests/imagecodecs/
// data): each must give a sound result quickly, without a sanitizer report. Also the rules
// every decode follows: a file cut short decodes the rows it has and says so, a success never
// carries an earlier failure's text, automatic detection keeps the diagnosis of the codec
// whose file it plainly is.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <openjpeg.h>

#include "imagecodecs/CodecGuards.h"
#include "imagecodecs/CxMemFile.h"
#include "imagecodecs/CxRasterJAS.h"
#include "imagecodecs/JpegExifReader.h"
#include "tests/imagecodecs/CodecDataFiles.h"
#include "tests/imagecodecs/ExifBuilder.h"
#include "tests/imagecodecs/ImageFixtures.h"
#include "tests/imagecodecs/PngJpegFixtures.h"

namespace {

bool DecodeBytes(CxRaster& image, const Bytes& bytes, DWORD formatId) {
  return image.Decode(const_cast<BYTE*>(bytes.data()), static_cast<LONG>(bytes.size()), formatId);
}

bool StartsWith(const char* text, const std::string& prefix) { return std::string(text).rfind(prefix, 0) == 0; }

// Rows decoded, from a truncation text; -1 when the text is not one.
long RowsDecoded(const char* text, const std::string& format) {
  const std::string prefix = format + ": file truncated: ";
  if (!StartsWith(text, prefix)) return -1;
  return std::stol(std::string(text).substr(prefix.size()));
}

// Picture rows complete from the top of a 2-bit interlaced file of N rows cut in its last
// pass, which brings the odd rows: twice the pass rows the text says arrived.
long RowsOfLastPass(const char* text) {
  long rows = 0;
  char rest = 0;
  if (std::sscanf(text, "PNG: file truncated: interlace passes 1 to 6 of 7 whole, pass 7 cut after %ld of its 128 rows%c",
                  &rows, &rest) != 1)
    return -1;
  return 2 * rows;
}

}  // namespace

namespace {

// Output of a shell command, or empty when it fails.
std::string RunTool(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  return pclose(pipe) == 0 ? out : std::string();
}

}  // namespace

// EXIF values far outside the integer fields' range (found by fuzzing) are clamped, through
// the section reader alone and through every decode path of a JPEG.
TEST(DamagedFiles, ExifValuesOutOfRange) {
  for (const char* name : {"exif-ub-float-cast-overflow-1.bin", "exif-ub-signed-overflow-1.bin",
                           "fmt_jpg-ub-float-cast-overflow-1.bin", "fmt_jpg-ub-float-cast-overflow-2.bin",
                           "fmt_jpg-ub-float-cast-overflow-3.bin"}) {
    const Bytes bytes = ReadDataFile(name);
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
    const Bytes bytes = ReadDataFile(name);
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

namespace {

// A 64 x 64 colour JPEG written with libjpeg: baseline, with a restart marker every MCU
// row, or progressive.
Bytes PatternJpeg(int kind) {
  std::vector<Bytes> rows(64, Bytes(64 * 3));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const RGBQUAD c = Pattern(x, y);
      rows[static_cast<size_t>(y)][3 * x] = c.rgbRed;
      rows[static_cast<size_t>(y)][3 * x + 1] = c.rgbGreen;
      rows[static_cast<size_t>(y)][3 * x + 2] = c.rgbBlue;
    }
  return CompressJpeg(64, 64, 3, JCS_RGB, rows, [kind](jpeg_compress_struct& cinfo) {
    if (kind == 1) cinfo.restart_in_rows = 1;
    if (kind == 2) jpeg_simple_progression(&cinfo);
  });
}

}  // namespace

// The rows a cut file still holds are those of the whole file: all of them when only the
// end marker is missing, those before the cut otherwise. A progressive file cut inside a
// later scan has every row, at the fidelity its earlier scans give.
TEST(DamagedFiles, TruncatedJpegKeepsTheWholeFilesRows) {
  for (int kind = 0; kind < 3; ++kind) {
    const Bytes whole = PatternJpeg(kind);
    CxRaster full;
    ASSERT_TRUE(DecodeBytes(full, whole, FormatJpg));
    EXPECT_STREQ(full.GetLastErrorText(), "");
    CxRaster noEnd;
    ASSERT_TRUE(DecodeBytes(noEnd, Bytes(whole.begin(), whole.end() - 2), FormatJpg));
    // A progressive file cannot tell whether scans followed the last one it holds.
    int scans = 0;
    for (size_t i = 0; i + 1 < whole.size(); ++i) scans += whole[i] == 0xFF && whole[i + 1] == 0xDA;
    if (kind == 2) {
      EXPECT_EQ(std::string(noEnd.GetLastErrorText()), "JPEG: file truncated: it ends after " + std::to_string(scans) +
                                                           " whole scans without its end marker; any later scans are "
                                                           "missing");
    } else {
      EXPECT_EQ(RowsDecoded(noEnd.GetLastErrorText(), "JPEG"), 64) << kind;
    }
    EXPECT_EQ(MaxChannelDifference(full, noEnd), 0) << kind;
    const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 6 / 10));
    CxRaster part;
    ASSERT_TRUE(DecodeBytes(part, cut, FormatJpg)) << kind << ": " << part.GetLastErrorText();
    if (kind == 2) {
      EXPECT_EQ(std::string(part.GetLastErrorText()).rfind("JPEG: file truncated: scans incomplete: ", 0), 0u)
          << part.GetLastErrorText();
      // This cut falls inside the header of a scan, where libjpeg alone gives up: the
      // picture is that of the scans before it. Inside coded data a 0xFF byte is followed
      // by a zero or a restart code, so the header's marker is found by its two bytes.
      size_t header = cut.size() - 2;
      while (header > 0 && !(cut[header] == 0xFF && (cut[header + 1] == 0xC4 || cut[header + 1] == 0xDA))) --header;
      const Bytes clean(cut.begin(), cut.begin() + static_cast<long>(header));
      EXPECT_EQ(DecodeWithLibjpeg(cut).height, 0);
      EXPECT_EQ(RowsMatchingLibjpeg(part, DecodeWithLibjpeg(clean)), 64);
      continue;
    }
    const long rows = RowsDecoded(part.GetLastErrorText(), "JPEG");
    ASSERT_GT(rows, 0) << part.GetLastErrorText();
    ASSERT_LT(rows, 64);
    for (LONG y = 0; y < 64; ++y) {
      const bool decoded = y >= 64 - rows;
      for (LONG x = 0; x < 64; ++x) {
        const RGBQUAD a = decoded ? full.GetPixelColor(x, y) : RGBQUAD{0, 0, 0, 0}, b = part.GetPixelColor(x, y);
        ASSERT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue)
            << kind << ": " << x << "," << y << " rows " << rows;
      }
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

  const Bytes jpegHead = ReadDataFile("photo_203x151.jpg");
  EXPECT_FALSE(DecodeBytes(image, Bytes(jpegHead.begin(), jpegHead.begin() + 100), FormatUnknown));
  EXPECT_STRNE(image.GetLastErrorText(), "Decode: Unknown or wrong format");

  BYTE* encoded = nullptr;
  LONG encodedSize = 0;
  ASSERT_TRUE(source.Decode(const_cast<BYTE*>(junk.data()), static_cast<LONG>(junk.size()), FormatUnknown) == false);
  ASSERT_TRUE(source.Encode(encoded, encodedSize, FormatPng));
  std::free(encoded);
  EXPECT_STREQ(source.GetLastErrorText(), "");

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
  ASSERT_TRUE(WriteFileBytes(source, file));
  ASSERT_TRUE(CxRaster::ExtractThumbnail(source.c_str(), target.c_str(), FormatJpg));
  CxRaster saved;
  ASSERT_TRUE(saved.LoadFromFile(target.c_str(), FormatJpg)) << saved.GetLastErrorText();
  EXPECT_EQ(saved.GetWidth(), 10);
  EXPECT_EQ(saved.GetHeight(), 24);
  EXPECT_FALSE(CxRaster::ExtractThumbnail(source.c_str(), target.c_str(), FormatPng));
  const Bytes plain = SmallJpeg();
  ASSERT_TRUE(WriteFileBytes(source, plain));
  const std::string other = dir + "/qf_extract_none.jpg";
  EXPECT_FALSE(CxRaster::ExtractThumbnail(source.c_str(), other.c_str(), FormatJpg));
  EXPECT_FALSE(std::ifstream(other).good());

  if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0) {
    const std::string command = "/usr/bin/python3 -c \"from PIL import Image; print(*Image.open('" + target +
                                "').size)\"";
    EXPECT_EQ(RunTool(command), "10 24\n");
  }
  std::remove(source.c_str());
  std::remove(target.c_str());
}

// A palette file whose one transparency entry is half opaque (made by an independent tool):
// entry 0 gets alpha 128, the others stay opaque; nothing becomes fully transparent.
TEST(DamagedFiles, PngSingleTransparencyEntryIsAnAlpha) {
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, ReadDataFile("png_trns_one_entry_alpha128.png"), FormatPng)) << image.GetLastErrorText();
  EXPECT_EQ(image.GetPaletteColor(0).rgbReserved, 128);
  EXPECT_EQ(image.GetPaletteColor(1).rgbReserved, 255);
  EXPECT_TRUE(image.GetAlphaPaletteEnabled());
  EXPECT_LT(image.GetBackgroundIndex(), 0);
}

// A PNG cut inside its pixel data decodes the rows it has (plain, with alpha, 2-bit); one cut
// inside its palette has a broken header and fails, also through detection, with the
// codec's own text.
TEST(DamagedFiles, TruncatedPngDecodesTheRowsItHas) {
  constexpr LONG N = 256;  // big enough that libpng has read some image data pieces
  CxRaster rgb, rgba;
  MakeRgbImage(rgb, N, N, Pattern);
  MakeRgbImage(rgba, N, N, Pattern);
  ASSERT_TRUE(rgba.CreateAlphaPlane());
  for (LONG y = 0; y < N; ++y)
    for (LONG x = 0; x < N; ++x) {
      RGBQUAD c = Pattern(x, y);
      c.rgbReserved = static_cast<BYTE>(x * 4);
      rgba.SetPixelColor(x, y, c, true);
    }
  std::vector<Bytes> twoBitRows(N, Bytes(N / 4));
  for (size_t r = 0; r < twoBitRows.size(); ++r)
    for (size_t i = 0; i < N / 4; ++i) twoBitRows[r][i] = static_cast<BYTE>((r * 2654435761u + i * 40503u) >> 7);
  Bytes files[4];
  ASSERT_TRUE(EncodeTo<CxRasterPNG>(rgb, files[0]));
  ASSERT_TRUE(EncodeTo<CxRasterPNG>(rgba, files[1]));
  files[2] = WritePngRaw(N, N, PNG_COLOR_TYPE_GRAY, 2, twoBitRows);
  // Interlaced: only rows complete after the last pass count; cut inside that pass, the
  // other rows keep what the earlier passes brought (all of the even rows).
  files[3] = WritePngRaw(N, N, PNG_COLOR_TYPE_GRAY, 2, twoBitRows, true);
  for (const Bytes& whole : files) {
    const bool interlaced = &whole == &files[3];
    CxRaster full;
    ASSERT_TRUE(DecodeBytes(full, whole, FormatPng));
    EXPECT_STREQ(full.GetLastErrorText(), "");
    const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * (interlaced ? 9 : 6) / 10));
    CxRaster part;
    ASSERT_TRUE(DecodeBytes(part, cut, FormatUnknown)) << part.GetLastErrorText();
    const long rows = interlaced ? RowsOfLastPass(part.GetLastErrorText()) : RowsDecoded(part.GetLastErrorText(), "PNG");
    ASSERT_GT(rows, 0) << part.GetLastErrorText();
    ASSERT_LT(rows, N);
    for (LONG y = 0; y < N; ++y) {
      for (LONG x = 0; x < N; ++x) {
        const LONG fromTop = N - 1 - y;
        const bool decoded = y >= N - rows || (interlaced && fromTop % 2 == 0);
        const RGBQUAD a = decoded ? full.GetPixelColor(x, y) : RGBQUAD{0, 0, 0, 0};
        const RGBQUAD b = part.GetPixelColor(x, y);
        ASSERT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue)
            << x << "," << y << " rows " << rows;
        if (part.HasAlphaPlane()) {
          ASSERT_EQ(part.GetAlphaAt(x, y), decoded ? full.GetAlphaAt(x, y) : 255);
        }
      }
    }
  }
  const Bytes palette = ReadDataFile("png_truncated_10pct.png");
  CxRaster direct, detected;
  EXPECT_FALSE(DecodeBytes(direct, palette, FormatPng));
  EXPECT_FALSE(DecodeBytes(detected, palette, FormatUnknown));
  EXPECT_STRNE(direct.GetLastErrorText(), "");
  EXPECT_STREQ(detected.GetLastErrorText(), direct.GetLastErrorText());
}

// An honest 12000 x 12000 1-bit drawing (18 MB) is within the budget; the same size at
// 24 bits from a file of a few hundred bytes is refused before anything is allocated.
TEST(DamagedFiles, PngBudgetByDepthAndFileSize) {
  std::vector<Bytes> rows(12000, Bytes(1500, 0xFF));
  for (size_t r = 0; r < rows.size(); r += 97) rows[r][r % 1500] = 0x0F;
  const Bytes drawing = WritePngRaw(12000, 12000, PNG_COLOR_TYPE_GRAY, 1, rows);
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, drawing, FormatPng)) << image.GetLastErrorText();
  EXPECT_EQ(image.GetBpp(), 1);
  EXPECT_EQ(image.GetPixelIndex(0, 11999), 0);
  EXPECT_EQ(image.GetPixelIndex(4, 11999), 1);
  std::vector<Bytes> small(1, Bytes(3 * 16, 0));
  Bytes huge = WritePngRaw(16, 1, PNG_COLOR_TYPE_RGB, 8, small);
  const BYTE side[4] = {0x00, 0x00, 0x2E, 0xE0};  // 12000
  std::memcpy(&huge[16], side, 4);
  std::memcpy(&huge[20], side, 4);
  const png_uint_32 crc = Crc32(&huge[12], 17);
  for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<BYTE>(crc >> (24 - 8 * i));
  CxRaster refused;
  EXPECT_FALSE(DecodeBytes(refused, huge, FormatPng));
  EXPECT_STREQ(refused.GetLastErrorText(), "PNG: image dimensions too large");
}


// Four components of 8 bits are colour plus alpha, pixel for pixel as OpenJPEG's own tool
// decodes them (its raw output: one plane per component, top row first).
TEST(DamagedFiles, Jpeg2000FourComponentsAreColourAndAlpha) {
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, ReadDataFile("jp2_rgba.jp2"), FormatJp2)) << image.GetLastErrorText();
  ASSERT_EQ(image.GetBpp(), 24);
  ASSERT_TRUE(image.HasAlphaPlane());
  const std::string raw = ::testing::TempDir() + "/qf_jp2_rgba.raw";
  if (RunTool("opj_decompress -i " + std::string(QF_SOURCE_DIR) + "/tests/imagecodecs/data/jp2_rgba.jp2 -o " + raw +
          " >/dev/null 2>&1 && echo ok") != "ok\n") {
    GTEST_SKIP() << "opj_decompress is not installed";
  }
  std::ifstream in(raw, std::ios::binary);
  const Bytes planes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(raw.c_str());
  const LONG w = image.GetWidth(), h = image.GetHeight();
  ASSERT_EQ(planes.size(), static_cast<size_t>(4 * w * h));
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y * w + x), plane = static_cast<size_t>(w * h);
      const RGBQUAD c = image.GetPixelColor(x, h - 1 - y, false);
      ASSERT_EQ(c.rgbRed, planes[at]) << x << "," << y;
      ASSERT_EQ(c.rgbGreen, planes[plane + at]);
      ASSERT_EQ(c.rgbBlue, planes[2 * plane + at]);
      ASSERT_EQ(image.GetAlphaAt(x, h - 1 - y), planes[3 * plane + at]);
    }
  }
}

// A 1.4 KB code stream declaring tens of thousands of tiles is refused at once.
TEST(DamagedFiles, Jpeg2000TilesBoundedByTheFile) {
  const Bytes bytes = ReadDataFile("fmt_jp2-timeout-1.bin");
  ASSERT_FALSE(bytes.empty());
  const auto begin = std::chrono::steady_clock::now();
  for (const DWORD id : {DWORD{FormatJpc}, DWORD{FormatUnknown}}) {
    CxRaster image;
    EXPECT_FALSE(DecodeBytes(image, bytes, id));
    EXPECT_STRNE(image.GetLastErrorText(), "");
    EXPECT_STRNE(image.GetLastErrorText(), "Decode: Unknown or wrong format");
  }
  // The same stream inside a JP2 file: signature and file-type boxes, then the stream's box.
  Bytes jp2 = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A,
               0, 0, 0, 20, 'f', 't', 'y', 'p', 'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '};
  const size_t box = bytes.size() + 8;
  for (int shift = 24; shift >= 0; shift -= 8) jp2.push_back(static_cast<BYTE>(box >> shift));
  for (const char c : {'j', 'p', '2', 'c'}) jp2.push_back(static_cast<BYTE>(c));
  jp2.insert(jp2.end(), bytes.begin(), bytes.end());
  CxRaster wrapped;
  EXPECT_FALSE(DecodeBytes(wrapped, jp2, FormatUnknown));
  EXPECT_STREQ(wrapped.GetLastErrorText(), "error: cannot load image data: more tiles than the file can hold");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 0.5);

  // An honest file of many small tiles (OpenJPEG's own encoder, 8 x 8 tiles) still decodes.
  const std::string dir = ::testing::TempDir();
  CxRaster source;
  MakeRgbImage(source, 96, 64, Pattern);
  ASSERT_TRUE(source.Save((dir + "/qf_tiles.bmp").c_str(), FormatBmp));
  if (RunTool("opj_compress -i " + dir + "/qf_tiles.bmp -o " + dir + "/qf_tiles.jp2 -t 8,8 -n 1 >/dev/null 2>&1 && echo ok") !=
      "ok\n") {
    GTEST_SKIP() << "opj_compress is not installed";
  }
  std::ifstream in(dir + "/qf_tiles.jp2", std::ios::binary);
  const Bytes tiled((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, tiled, FormatUnknown)) << image.GetLastErrorText();
  EXPECT_STREQ(image.GetLastErrorText(), "");
  EXPECT_EQ(MaxChannelDifference(source, image), 0);
  std::remove((dir + "/qf_tiles.bmp").c_str());
  std::remove((dir + "/qf_tiles.jp2").c_str());
}

// Code streams of 132 and 226 bytes found by fuzzing, that declare blank pictures of 250 and
// 88 megapixels: the first cut inside its one tile part, the second (its code blocks set to
// 4 x 1024, which keeps their count low) without its second tile. No row can come whole, so
// they are refused at once rather than after the seconds and the gigabyte that decoding the
// whole picture takes.
TEST(DamagedFiles, Jpeg2000WithoutAWholeRowIsRefusedAtOnce) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {{"j2k_cut_91x2752516.j2k", "JPEG-2000: file truncated: 0 of 2752516 rows decoded"},
               {"j2k_one_of_two_tiles_27x3276855.j2k", "JPEG-2000: file truncated: 0 of 3276855 rows decoded"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = ReadDataFile(c.name);
    ASSERT_FALSE(bytes.empty());
    for (const DWORD id : {DWORD{FormatJpc}, DWORD{FormatUnknown}}) {
      const auto begin = std::chrono::steady_clock::now();
      CxRaster image;
      EXPECT_FALSE(DecodeBytes(image, bytes, id));
      EXPECT_STREQ(image.GetLastErrorText(), c.text);
      EXPECT_FALSE(image.IsValid());
      // The strict decode still reads the second file's first tile (a blank 16 x 3 276 855); a
      // lenient decode of the whole picture would take several seconds more.
      EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 3.0);
    }
  }
}

// Lower quality, smaller file, on a photograph; 100 stays lossless.
TEST(DamagedFiles, Jpeg2000QualityOrdersTheSizes) {
  CxRaster photo;
  ASSERT_TRUE(DecodeBytes(photo, ReadDataFile("photo_203x151.jpg"), FormatJpg));
  size_t previous = 0;
  for (const float quality : {100.0f, 90.0f, 50.0f, 20.0f}) {
    photo.SetJpegQualityF(quality);
    BYTE* buffer = nullptr;
    LONG size = 0;
    ASSERT_TRUE(photo.Encode(buffer, size, FormatJp2)) << photo.GetLastErrorText();
    CxRaster back;
    EXPECT_TRUE(back.Decode(buffer, size, FormatJp2));
    std::free(buffer);
    if (quality == 100.0f) {
      EXPECT_EQ(MaxChannelDifference(photo, back), 0);
    } else {
      EXPECT_LT(static_cast<size_t>(size), previous * 9 / 10) << quality;
    }
    previous = static_cast<size_t>(size);
  }
}

// A JPEG-2000 file of one tile cut short has no whole row: it fails and says it was cut
// (the rows of whole tiles of a tiled file are kept, see Jpeg2000Decode); a file cut inside
// its header fails with the reader's own text.
TEST(DamagedFiles, TruncatedJpeg2000) {
  CxRaster photo;
  ASSERT_TRUE(DecodeBytes(photo, ReadDataFile("photo_203x151.jpg"), FormatJpg));
  photo.SetJpegQualityF(100);
  BYTE* buffer = nullptr;
  LONG size = 0;
  ASSERT_TRUE(photo.Encode(buffer, size, FormatJp2));
  const Bytes whole(buffer, buffer + size);
  std::free(buffer);
  const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 6 / 10));
  CxRaster part;
  EXPECT_FALSE(DecodeBytes(part, cut, FormatUnknown));
  EXPECT_STREQ(part.GetLastErrorText(), "JPEG-2000: file truncated: 0 of 151 rows decoded");
  CxRaster header;
  EXPECT_FALSE(DecodeBytes(header, Bytes(whole.begin(), whole.begin() + 60), FormatUnknown));
  EXPECT_STRNE(header.GetLastErrorText(), "Decode: Unknown or wrong format");
}

// Three components of one size but different narrow precisions are colour, each scaled so
// that its full scale is 255 (the file is written with OpenJPEG directly).
TEST(DamagedFiles, Jpeg2000NarrowColourComponentsScaleToFullRange) {
  const std::string out = ::testing::TempDir() + "/qf_narrow.j2k";
  const int precision[3] = {8, 6, 5};
  opj_image_cmptparm_t parts[3] = {};
  for (int c = 0; c < 3; ++c) {
    parts[c].dx = parts[c].dy = 1;
    parts[c].w = 4;
    parts[c].h = 2;
    parts[c].prec = static_cast<OPJ_UINT32>(precision[c]);
  }
  opj_image_t* image = opj_image_create(3, parts, OPJ_CLRSPC_SRGB);
  ASSERT_NE(image, nullptr);
  image->x1 = 4;
  image->y1 = 2;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 8; ++i) image->comps[c].data[i] = i == 0 ? (1 << precision[c]) - 1 : i;
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.numresolution = 1;
  parameters.tcp_numlayers = 1;
  parameters.cp_disto_alloc = 1;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  ASSERT_TRUE(opj_setup_encoder(codec, &parameters, image));
  opj_stream_t* stream = opj_stream_create_default_file_stream(out.c_str(), OPJ_FALSE);
  ASSERT_NE(stream, nullptr);
  const bool written = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                       opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  ASSERT_TRUE(written);
  CxRaster decoded;
  ASSERT_TRUE(decoded.LoadFromFile(out.c_str(), FormatJpc)) << decoded.GetLastErrorText();
  std::remove(out.c_str());
  ASSERT_EQ(decoded.GetBpp(), 24);
  const RGBQUAD white = decoded.GetPixelColor(0, 1, false);  // file row 0 is the top row
  EXPECT_EQ(white.rgbRed, 255);
  EXPECT_EQ(white.rgbGreen, 255);
  EXPECT_EQ(white.rgbBlue, 255);
  const RGBQUAD one = decoded.GetPixelColor(1, 1, false);
  EXPECT_EQ(one.rgbRed, 1);
  EXPECT_EQ(one.rgbGreen, 1 * 255 / 63);
  EXPECT_EQ(one.rgbBlue, 1 * 255 / 31);
}
