/*
 * Writes images with write_ppm_tiff, thumbnails with the JPEG thumb writer and TIFF headers with
 * rawd_build_tiff_header, then checks the results from outside. PNM and PAM bytes go through a
 * small parser of the tests' own. TIFF and JPEG files are read by GDAL through a python3
 * subprocess, and those tests are skipped when its bindings are missing. Header structs are
 * inspected entry by entry. Files are written to scratch paths and removed after reading. Error
 * reporting is checked by writing to /dev/full and by offering oversized or unsupported images,
 * with the message read from the fixture's error buffer.
 */
#include "tests/rawdecoder/RawOutputFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// Header fields and pixel bytes of a binary PNM file, parsed independently of the writer.
struct Pnm {
  // The format token: P5 is grey, P6 is RGB and P7 is any depth.
  std::string magic;
  // Header key and value pairs, filled only for P7.
  std::map<std::string, std::string> fields;
  int width = 0, height = 0, maxval = 0;
  std::vector<unsigned char> pixels;
};

// Skips leading white space, then collects the next run of non-space bytes; at the end of the
// buffer it returns an empty string.
std::string Token(const std::vector<unsigned char>& b, size_t& pos) {
  while (pos < b.size() && std::isspace(b[pos])) ++pos;
  std::string t;
  while (pos < b.size() && !std::isspace(b[pos])) t += static_cast<char>(b[pos++]);
  return t;
}

// Reads the header one token at a time. For P7, key and value pairs run until ENDHDR; otherwise
// width, height and maxval follow the magic in that order.
Pnm ParsePnm(const std::vector<unsigned char>& b) {
  Pnm p;
  size_t pos = 0;
  p.magic = Token(b, pos);
  if (p.magic == "P7") {
    for (std::string key = Token(b, pos); !key.empty() && key != "ENDHDR"; key = Token(b, pos))
      p.fields[key] = Token(b, pos);
    // A missing field yields an empty string, and std::stoi then throws, failing the test.
    p.width = std::stoi(p.fields["WIDTH"]);
    p.height = std::stoi(p.fields["HEIGHT"]);
    p.maxval = std::stoi(p.fields["MAXVAL"]);
  } else {
    p.width = std::stoi(Token(b, pos));
    p.height = std::stoi(Token(b, pos));
    p.maxval = std::stoi(Token(b, pos));
  }
  ++pos;  // the single white-space byte before the samples
  // Everything after the header counts as samples, so the size checks also catch trailing bytes.
  p.pixels.assign(b.begin() + static_cast<long>(pos), b.end());
  return p;
}

// Writes through write_ppm_tiff to the scratch path for name and returns the file's bytes.
std::vector<unsigned char> WriteImage(OutImage& img, const std::string& name) {
  const std::string path = ScratchPath(name);
  FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  // On failure the fixture's error text is printed with the message.
  EXPECT_TRUE(write_ppm_tiff(img.ctx, f)) << img.error;
  std::fclose(f);
  auto bytes = ReadFileBytes(path);
  std::remove(path.c_str());
  return bytes;
}

// 8-bit output through a linear table with white at 256: samples below 256 pass unchanged.
void LinearEightBit(OutImage& img) {
  // With this setting and an empty histogram, the table is linear with white at 256.
  img.ctx->apply_gamma = 0;
  img.ctx->opt_output_bits = 8;
}

TEST(RawPnmWriter, GreyEightBitIsP5RowByRow) {
  OutImage img(3, 2, 1);
  LinearEightBit(img);
  // Values 1 to 13 stay below 256 and so reach the file unchanged.
  img.fill([](int r, int c, int) { return 10 * r + c + 1; });
  const Pnm p = ParsePnm(WriteImage(img, "grey.pgm"));
  EXPECT_EQ(p.magic, "P5");
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.height, 2);
  EXPECT_EQ(p.maxval, 255);
  EXPECT_EQ(p.pixels, (std::vector<unsigned char>{1, 2, 3, 11, 12, 13}));
}

struct FlipCase {
  int flip;
  int width, height;
  // Expected channel-0 bytes in output order.
  std::vector<unsigned char> firstChannel;
};

class RawPnmFlip : public ::testing::TestWithParam<FlipCase> {};

TEST_P(RawPnmFlip, ColourEightBitIsP6InOutputOrientation) {
  // Source 3 wide, 2 high: values 1 2 3 / 4 5 6 in channel 0.
  OutImage img(3, 2, 3);
  LinearEightBit(img);
  img.ctx->flip = GetParam().flip;
  // Channel k adds 100 k, so channels 1 and 2 can be checked against channel 0.
  img.fill([](int r, int c, int k) { return 3 * r + c + 1 + 100 * k; });
  const Pnm p = ParsePnm(WriteImage(img, "flip.ppm"));
  EXPECT_EQ(p.magic, "P6");
  EXPECT_EQ(p.width, GetParam().width);
  EXPECT_EQ(p.height, GetParam().height);
  ASSERT_EQ(p.pixels.size(), 18u);
  std::vector<unsigned char> first;
  for (size_t i = 0; i < p.pixels.size(); i += 3) {
    first.push_back(p.pixels[i]);
    EXPECT_EQ(p.pixels[i + 1], p.pixels[i] + 100);
    EXPECT_EQ(p.pixels[i + 2], p.pixels[i] + 200 > 255 ? 255 : p.pixels[i] + 200);
  }
  EXPECT_EQ(first, GetParam().firstChannel);
}

INSTANTIATE_TEST_SUITE_P(Orientations, RawPnmFlip,
                         ::testing::Values(FlipCase{0, 3, 2, {1, 2, 3, 4, 5, 6}},
                                           FlipCase{3, 3, 2, {6, 5, 4, 3, 2, 1}},
                                           FlipCase{5, 2, 3, {3, 6, 2, 5, 1, 4}},
                                           FlipCase{6, 2, 3, {4, 1, 5, 2, 6, 3}}));

TEST(RawPnmWriter, SixteenBitSamplesAreBigEndian) {
  OutImage img(2, 1, 3);
  img.ctx->opt_output_bits = 16;
  // Pixel 0 has 0x1234 in channel 0 and 0x1236 in channel 2, and pixel 1 has 0x1334 in channel 0.
  // Each is expected high byte first.
  img.fill([](int, int c, int k) { return 0x1234 + 0x100 * c + k; });
  const Pnm p = ParsePnm(WriteImage(img, "deep.ppm"));
  EXPECT_EQ(p.magic, "P6");
  EXPECT_EQ(p.maxval, 65535);
  ASSERT_EQ(p.pixels.size(), 12u);
  EXPECT_EQ(p.pixels[0], 0x12);
  EXPECT_EQ(p.pixels[1], 0x34);
  EXPECT_EQ(p.pixels[4], 0x12);
  EXPECT_EQ(p.pixels[5], 0x36);
  EXPECT_EQ(p.pixels[6], 0x13);
  EXPECT_EQ(p.pixels[7], 0x34);
}

TEST(RawPnmWriter, FourColoursAreP7WithTheColourLetters) {
  OutImage img(2, 2, 4);
  img.ctx->opt_output_bits = 16;
  // The letters become the TUPLTYPE value.
  std::strcpy(img.ctx->colour_letters, "RGBG");
  img.fill([](int, int, int k) { return k + 1; });
  const Pnm p = ParsePnm(WriteImage(img, "four.pam"));
  EXPECT_EQ(p.magic, "P7");
  EXPECT_EQ(p.fields.at("DEPTH"), "4");
  EXPECT_EQ(p.fields.at("TUPLTYPE"), "RGBG");
  EXPECT_EQ(p.maxval, 65535);
  // 2 x 2 pixels x 4 channels x 2 bytes = 32. Byte 7 is the low byte of channel 3 of the first
  // pixel, 3 + 1 = 4.
  ASSERT_EQ(p.pixels.size(), 32u);
  EXPECT_EQ(p.pixels[7], 4);
}

TEST(RawPnmWriter, TwoColoursAreNotMislabelledAsRgb) {
  OutImage img(2, 1, 2);
  std::strcpy(img.ctx->colour_letters, "RG");
  LinearEightBit(img);
  const Pnm p = ParsePnm(WriteImage(img, "two.pam"));
  EXPECT_EQ(p.magic, "P7");
  EXPECT_EQ(p.fields.at("DEPTH"), "2");
  // 2 pixels x 2 channels x 1 byte = 4.
  EXPECT_EQ(p.pixels.size(), 4u);
}

// Asks GDAL (an independent TIFF reader) for size, band count, data type and every value.
std::string GdalDescription(const std::string& path) {
  // The script prints the size, band count and type, then one line of values per band in row
  // order. It then prints 1 or 0 for an embedded ICC profile, followed by artist and software; its
  // error output is dropped.
  const std::string command =
      "/usr/bin/python3 -c \"from osgeo import gdal; import sys\n"
      "ds = gdal.Open(sys.argv[1])\n"
      "print(ds.RasterXSize, ds.RasterYSize, ds.RasterCount, gdal.GetDataTypeName(ds.GetRasterBand(1).DataType))\n"
      "for b in range(ds.RasterCount):\n"
      "    print(' '.join(str(int(v)) for row in ds.GetRasterBand(b + 1).ReadAsArray() for v in row))\n"
      "print(1 if ds.GetMetadataItem('SOURCE_ICC_PROFILE', 'COLOR_PROFILE') else 0)\n"
      "print(ds.GetMetadataItem('TIFFTAG_ARTIST'), ds.GetMetadataItem('TIFFTAG_SOFTWARE'))\" " +
      path + " 2>/dev/null";
  std::string out;
  // If popen fails, the result stays empty and the comparison in the test fails.
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

// The exit status is 0 only when python3 can import the bindings.
bool HaveGdal() { return std::system("/usr/bin/python3 -c 'from osgeo import gdal' 2>/dev/null") == 0; }

TEST(RawTiffWriter, EightBitRgbWithProfileReadsBackInGdal) {
  if (!HaveGdal()) GTEST_SKIP() << "GDAL Python bindings not installed";
  OutImage img(3, 2, 3);
  LinearEightBit(img);
  img.ctx->opt_tiff = 1;
  std::strcpy(img.ctx->artist, "Maker");
  img.fill([](int r, int c, int k) { return 10 * r + c + 50 * k; });
  convert_to_rgb(img.ctx);  // sRGB: samples unchanged, profile built
  img.ctx->apply_gamma = 0;
  std::memset(img.ctx->histogram, 0, sizeof img.ctx->histogram);  // linear table, white 256
  const std::string path = ScratchPath("rgb8.tif");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(write_ppm_tiff(img.ctx, f)) << img.error;
  std::fclose(f);
  const std::string described = GdalDescription(path);
  const auto bytes = ReadFileBytes(path);
  std::remove(path.c_str());
  // Three bands of 3 x 2 values, where channel k holds 10 r + c + 50 k. The profile is present,
  // and the software text follows the artist.
  EXPECT_EQ(described,
            "3 2 3 Byte\n"
            "0 1 2 10 11 12\n"
            "50 51 52 60 61 62\n"
            "100 101 102 110 111 112\n"
            "1\n"
            "Maker vuvud v8.93\n");
  // More than the 1376-byte header plus the 476-byte profile; "II" marks a little-endian TIFF.
  ASSERT_GT(bytes.size(), 1376u + 476u);
  EXPECT_EQ(bytes[0], 'I');
  EXPECT_EQ(bytes[1], 'I');
}

TEST(RawTiffWriter, SixteenBitGreyIsLittleEndianAndReadsBackInGdal) {
  if (!HaveGdal()) GTEST_SKIP() << "GDAL Python bindings not installed";
  OutImage img(3, 1, 1);
  img.ctx->opt_output_bits = 16;
  img.ctx->opt_tiff = 1;
  img.ctx->flip = 3;
  // Samples 258, 516 and 774, which the half turn set by flip 3 reverses.
  img.fill([](int, int c, int) { return 0x0102 * (c + 1); });
  const std::string path = ScratchPath("grey16.tif");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(write_ppm_tiff(img.ctx, f)) << img.error;
  std::fclose(f);
  const std::string described = GdalDescription(path);
  const auto bytes = ReadFileBytes(path);
  std::remove(path.c_str());
  // Keeps only the size line and the first band line.
  EXPECT_EQ(described.substr(0, described.find('\n', described.find('\n') + 1) + 1),
            "3 1 1 UInt16\n774 516 258\n");
  // The 1376-byte header followed by three 2-byte samples.
  ASSERT_EQ(bytes.size(), 1376u + 6u);
  // The first sample after the flip is 774 = 0x0306.
  EXPECT_EQ(bytes[1376], 0x06);  // low byte first
  EXPECT_EQ(bytes[1377], 0x03);
}

// Little-endian reads of the header's byte arrays, matching its "II" byte order.
uint32_t Le16(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// Value of the first entry with `tag` in a directory, or -1 when absent.
int64_t EntryValue(const uint8_t* count, const rawd_tiff_entry* entries, int tag) {
  // Loops over the directory's 16-bit entry count. The value field is read as a full 32-bit word.
  for (uint32_t i = 0; i < Le16(count); ++i)
    if (Le16(entries[i].tag) == static_cast<uint32_t>(tag)) return Le32(entries[i].value);
  return -1;
}

TEST(RawTiffHeader, OrientationFollowsTheFlipDigits) {
  // Pairs of flip and expected orientation value; 99 gives 1, like 0.
  const std::array<std::pair<int, int>, 4> cases{{{0, 1}, {5, 8}, {6, 6}, {99, 1}}};
  for (const auto& fc : cases) {
    OutImage img(2, 2);
    img.ctx->flip = fc.first;
    rawd_tiff_header th;
    rawd_build_tiff_header(img.ctx, &th, 0);
    EXPECT_EQ(EntryValue(th.main_count, th.main_entries, 274), fc.second) << "flip " << fc.first;
    // With the last argument 0, entry 256 is expected to be absent.
    EXPECT_EQ(EntryValue(th.main_count, th.main_entries, 256), -1);
  }
}

TEST(RawTiffHeader, BitsPerSampleInlineForOneColourAndByOffsetForThree) {
  OutImage grey(4, 3, 1), colour(4, 3, 3);
  colour.ctx->opt_output_bits = 16;
  rawd_tiff_header th;
  // A 4 x 3 grey 8-bit image has one bits-per-sample value that fits inline, and its strip holds 4
  // x 3 x 1 = 12 bytes.
  rawd_build_tiff_header(grey.ctx, &th, 1);
  EXPECT_EQ(EntryValue(th.main_count, th.main_entries, 258), 8);
  EXPECT_EQ(EntryValue(th.main_count, th.main_entries, 262), 1);
  EXPECT_EQ(EntryValue(th.main_count, th.main_entries, 279), 12);
  EXPECT_EQ(EntryValue(th.main_count, th.main_entries, 34853), -1);  // no GPS data
  EXPECT_EQ(Le16(th.gps_count), 0u);
  rawd_build_tiff_header(colour.ctx, &th, 1);
  // Three values do not fit inline, so the entry holds 468, the offset of the bits_per_sample
  // array, whose third element is 16.
  EXPECT_EQ(EntryValue(th.main_count, th.main_entries, 258), 468);
  EXPECT_EQ(EntryValue(th.main_count, th.main_entries, 262), 2);
  EXPECT_EQ(Le16(th.bits_per_sample[2]), 16u);
  // Pixel data starts right after the 1376-byte header, as in the writer tests above.
  EXPECT_EQ(EntryValue(th.main_count, th.main_entries, 273), 1376);
}

TEST(RawTiffHeader, GpsDirectoryAndBoundedTexts) {
  OutImage img(2, 2);
  img.ctx->gps_data[1] = 7;
  img.ctx->gps_data[29] = 'N';
  std::memset(img.ctx->description, 'd', sizeof img.ctx->description);  // no terminating zero
  img.ctx->timestamp = 1000000000;  // 2001-09-09 01:46:40 UTC
  img.ctx->shutter = 0.004f;
  rawd_tiff_header th;
  rawd_build_tiff_header(img.ctx, &th, 1);
  // With GPS data set, the main directory points to a GPS directory at 346 with 10 entries, where
  // the previous test had none.
  EXPECT_EQ(EntryValue(th.main_count, th.main_entries, 34853), 346);
  EXPECT_EQ(Le16(th.gps_count), 10u);
  EXPECT_EQ(EntryValue(th.gps_count, th.gps_entries, 1), 'N');
  EXPECT_EQ(Le32(th.gps[1]), 7u);
  // The 512-byte field is cut to 511 characters, with a zero at 511.
  EXPECT_EQ(th.description[510], 'd');
  EXPECT_EQ(th.description[511], 0);
  EXPECT_STREQ(th.date, "2001:09:09 01:46:40");
  EXPECT_STREQ(th.software, "vuvud v8.93");
  // 0.004 s is stored as the rational 4000 / 1000000.
  EXPECT_EQ(Le32(th.rationals[4]), 4000u);
  EXPECT_EQ(Le32(th.rationals[5]), 1000000u);
}

// Feeds a thumbnail through a temporary input file and returns what jpeg_thumb wrote.
std::vector<unsigned char> CopyThumbnail(OutImage& img, const std::vector<unsigned char>& thumb, size_t length,
                                         bool* ok) {
  // The writer reads the thumbnail from io_stream, so the bytes are put in a temporary file first.
  FILE* in = std::tmpfile();
  std::fwrite(thumb.data(), 1, thumb.size(), in);
  std::rewind(in);
  img.ctx->io_stream = in;
  // thumb_length may differ from the number of bytes present, which the truncation test uses.
  img.ctx->thumb_length = static_cast<uint32_t>(length);
  const std::string path = ScratchPath("thumb.jpg");
  FILE* out = std::fopen(path.c_str(), "wb");
  *ok = rawd_write_jpeg_thumb(img.ctx, out);
  std::fclose(out);
  std::fclose(in);
  auto bytes = ReadFileBytes(path);
  std::remove(path.c_str());
  return bytes;
}

TEST(RawJpegThumb, AddsAnExifBlockWhenTheThumbnailHasNone) {
  OutImage img(2, 2);
  std::strcpy(img.ctx->model, "Model X");
  const std::vector<unsigned char> thumb{0xFF, 0xD8, 0xFF, 0xDB, 0, 4, 1, 2, 0xFF, 0xD9};
  bool ok = false;
  const auto out = CopyThumbnail(img, thumb, thumb.size(), &ok);
  EXPECT_TRUE(ok);
  // The 2-byte start marker, a 10-byte APP1 header (marker, length, "Exif" and two zeros), the
  // 1376-byte TIFF header, and the thumbnail's 8 bytes after its own start marker.
  ASSERT_EQ(out.size(), 2u + 10u + 1376u + 8u);
  // The length 0x0568 = 1384 counts the 2 length bytes, the 6 identifier bytes and the 1376-byte
  // header.
  const std::vector<unsigned char> segment{0xFF, 0xD8, 0xFF, 0xE1, 0x05, 0x68, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0};
  EXPECT_TRUE(std::equal(segment.begin(), segment.end(), out.begin()));
  // The model text lies 1196 bytes into the TIFF header, which starts at byte 12.
  EXPECT_STREQ(reinterpret_cast<const char*>(out.data() + 12 + 1196), "Model X");
  EXPECT_TRUE(std::equal(thumb.begin() + 2, thumb.end(), out.end() - 8));
}

std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

TEST(RawJpegThumb, GdalReadsTheCopiedJpegAndItsExifBlock) {
  if (!HaveGdal()) GTEST_SKIP() << "GDAL Python bindings not installed";
  const std::string source = ScratchPath("source.jpg"), copy = ScratchPath("copy.jpg");
  // GDAL writes an 8 x 6 single-band JPEG filled with 90 to serve as a real thumbnail.
  RunCommand("/usr/bin/python3 -c \"from osgeo import gdal; import sys\n"
             "d = gdal.GetDriverByName('MEM').Create('', 8, 6, 1)\n"
             "d.GetRasterBand(1).Fill(90)\n"
             "gdal.GetDriverByName('JPEG').CreateCopy(sys.argv[1], d)\" " +
             source + " 2>/dev/null");
  const auto thumb = ReadFileBytes(source);
  std::remove(source.c_str());
  ASSERT_GT(thumb.size(), 100u);
  OutImage img(2, 2);
  std::strcpy(img.ctx->model, "Model Q");
  // Orientation 6 is expected back from the EXIF block.
  img.ctx->flip = 6;
  bool ok = false;
  const auto out = CopyThumbnail(img, thumb, thumb.size(), &ok);
  ASSERT_TRUE(ok);
  if (FILE* f = std::fopen(copy.c_str(), "wb")) {
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
  }
  const std::string described =
      RunCommand("/usr/bin/python3 -c \"from osgeo import gdal; import sys\n"
                 "ds = gdal.Open(sys.argv[1])\n"
                 "print(ds.RasterXSize, ds.RasterYSize, int(ds.GetRasterBand(1).ReadAsArray()[2][3]))\n"
                 "print(ds.GetMetadataItem('EXIF_Model'), ds.GetMetadataItem('EXIF_Orientation'))\" " +
                 copy + " 2>/dev/null");
  std::remove(copy.c_str());
  // GDAL sees the original size and pixel value, plus the model and orientation written into the
  // added block.
  EXPECT_EQ(described, "8 6 90\nModel Q 6\n");
}

TEST(RawJpegThumb, ThumbnailWithExifIsCopiedUnchanged) {
  OutImage img(2, 2);
  // Already carries an Exif APP1 segment right after the start marker.
  const std::vector<unsigned char> thumb{0xFF, 0xD8, 0xFF, 0xE1, 0, 8, 'E', 'x', 'i', 'f', 0, 0, 0xFF, 0xD9};
  bool ok = false;
  EXPECT_EQ(CopyThumbnail(img, thumb, thumb.size(), &ok), thumb);
  EXPECT_TRUE(ok);
}

TEST(RawJpegThumb, TooShortOrTruncatedThumbnailsStayInBounds) {
  OutImage img(2, 2);
  const std::vector<unsigned char> thumb{0xFF, 0xD8, 0xFF};
  bool ok = true;
  // A declared length of 1 is shorter than the start marker, so nothing is written and the call
  // fails.
  EXPECT_TRUE(CopyThumbnail(img, thumb, 1, &ok).empty());
  EXPECT_FALSE(ok);
  // Declared longer than the file holds: the missing bytes come out as zeros.
  const auto out = CopyThumbnail(img, thumb, 6, &ok);
  EXPECT_TRUE(ok);
  // The 6 declared bytes minus the 2-byte start marker leave 4 copied after the added block.
  EXPECT_EQ(out.size(), 2u + 10u + 1376u + 4u);
}

TEST(RawWriters, FailedWritesAreReported) {
  // Every write to /dev/full fails, so each writer must report it.
  FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "/dev/full not available";
  for (int tiff = 0; tiff < 2; ++tiff) {
    OutImage img(64, 64, 3);
    img.ctx->opt_tiff = tiff;
    EXPECT_FALSE(write_ppm_tiff(img.ctx, full));
    EXPECT_STREQ(img.error, "test: Cannot write image\n");
    // Clears the stream's error flag so the next attempt fails on its own.
    std::clearerr(full);
  }
  OutImage img(2, 2);
  FILE* in = std::tmpfile();
  const unsigned char thumb[4] = {0xFF, 0xD8, 0xFF, 0xD9};
  std::fwrite(thumb, 1, sizeof thumb, in);
  std::rewind(in);
  img.ctx->io_stream = in;
  img.ctx->thumb_length = 4;
  img.ctx->thumbnail_writer = jpeg_thumb;
  // Called through the context's writer pointer, the same way the output path invokes it.
  img.ctx->thumbnail_writer(img.ctx, full);
  EXPECT_STREQ(img.error, "test: Cannot write thumbnail\n");
  // The stream's error flag stays set after the failed thumbnail write.
  EXPECT_TRUE(std::ferror(full));
  std::fclose(in);
  std::fclose(full);
}

TEST(RawWriters, TiffBeyondThirtyTwoBitOffsetsIsRefused) {
  OutImage img(1, 1, 3);
  img.ctx->width = img.ctx->height = 65535;  // 25 GB of 16-bit RGB: no 32-bit strip can hold it
  img.ctx->opt_output_bits = 16;
  img.ctx->opt_tiff = 1;
  FILE* out = std::tmpfile();
  // 65535 x 65535 x 3 x 2 bytes is about 25.8e9, beyond 32-bit offsets. The refusal comes before
  // any byte is written, so the file stays empty.
  EXPECT_FALSE(write_ppm_tiff(img.ctx, out));
  EXPECT_STREQ(img.error, "test: Cannot write image (too large for TIFF)\n");
  EXPECT_EQ(std::ftell(out), 0);
  std::fclose(out);
}

TEST(RawWriters, UnsupportedSampleLayoutIsRefused) {
  OutImage img(2, 2, 5);
  FILE* out = std::tmpfile();
  // Five colours per pixel get the image-write error rather than any output layout.
  EXPECT_FALSE(write_ppm_tiff(img.ctx, out));
  EXPECT_NE(std::string(img.error).find("Cannot write image"), std::string::npos);
  std::fclose(out);
}

}  // namespace
