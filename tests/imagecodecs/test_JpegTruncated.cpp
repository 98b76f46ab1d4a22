// JPEG files cut short. A single scan keeps the rows whose coded data is all in the file; a
// progressive (multi-scan) file shows what the scans that arrived give, over the whole
// picture, as libjpeg's own tool does. Either way the call succeeds and the last-error
// text says the file was cut. The reference is libjpeg itself, decoding the same bytes
// with its defaults (what djpeg, ImageMagick and Pillow show).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "imagecodecs/CodecGuards.h"
#include "tests/imagecodecs/CodecDataFiles.h"
#include "tests/imagecodecs/ImageFixtures.h"
#include "tests/imagecodecs/PngJpegFixtures.h"

namespace {

bool DecodeBytes(CxRaster& image, const Bytes& bytes, DWORD formatId) {
  Bytes copy(bytes);
  return image.Decode(copy.data(), static_cast<LONG>(copy.size()), formatId);
}

std::string Truncated(int rows, int height) {
  return codecguard::TruncatedText("JPEG", static_cast<unsigned long long>(rows),
                                   static_cast<unsigned long long>(height));
}

// Offsets of the file's markers (start-of-scan markers included, the bytes of each scan's
// coded data skipped) with their codes.
std::vector<std::pair<size_t, BYTE>> Markers(const Bytes& file) {
  std::vector<std::pair<size_t, BYTE>> found;
  size_t i = 2;
  while (i + 2 <= file.size() && file[i] == 0xFF) {
    const BYTE code = file[i + 1];
    found.emplace_back(i, code);
    if (code == 0xD9 || i + 4 > file.size()) break;
    i += 2 + ((size_t{file[i + 2]} << 8) | file[i + 3]);
    if (code != 0xDA) continue;
    // Coded data: a marker is 0xFF followed by neither a stuffed zero nor a restart code.
    while (i + 1 < file.size() && !(file[i] == 0xFF && file[i + 1] != 0 && (file[i + 1] & 0xF8) != 0xD0)) ++i;
  }
  return found;
}

// Offset of the n-th (from 1) start of scan, and of the marker that ends its coded data.
std::pair<size_t, size_t> ScanBounds(const Bytes& file, int n) {
  const auto markers = Markers(file);
  for (size_t k = 0; k + 1 < markers.size(); ++k) {
    if (markers[k].second == 0xDA && --n == 0) return {markers[k].first, markers[k + 1].first};
  }
  return {0, 0};
}

// Noise over a gradient, so that every block row costs about the same; the first `flatRows`
// rows are an even grey and cost almost nothing.
std::vector<Bytes> NoisyRows(int width, int height, int flatRows = 0) {
  std::vector<Bytes> rows(static_cast<size_t>(height), Bytes(static_cast<size_t>(width) * 3));
  unsigned noise = 99;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int v = y < flatRows ? 128 : static_cast<int>(x / 3 + y + ((noise >> 16) & 63));
      rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = static_cast<BYTE>(v & 255);
    }
  return rows;
}

Bytes ProgressiveJpeg(int width, int height) {
  return CompressJpeg(width, height, 3, JCS_RGB, NoisyRows(width, height),
                      [](jpeg_compress_struct& cinfo) { jpeg_simple_progression(&cinfo); });
}

bool RowIsZero(const CxRaster& image, int fromTop) {
  for (LONG x = 0; x < image.GetWidth(); ++x) {
    const RGBQUAD c = image.GetPixelColor(x, image.GetHeight() - 1 - fromTop, false);
    if (c.rgbRed | c.rgbGreen | c.rgbBlue) return false;
  }
  return true;
}

}  // namespace

// Made by an independent tool and cut at 90 % and at half, inside a later refining scan:
// every row is there, exactly as libjpeg shows the cut file, also through automatic
// detection, and the text says which scans arrived (it once said every row was decoded).
TEST(JpegTruncated, ProgressiveCutInALaterScanShowsTheWholePicture) {
  for (const char* name : {"jpg_progressive_cut90.jpg", "jpg_progressive_cut50.jpg"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = ReadDataFile(name);
    ASSERT_FALSE(bytes.empty());
    const LibjpegPicture reference = DecodeWithLibjpeg(bytes);
    ASSERT_EQ(reference.height, 151);
    int scans = 0;
    for (const auto& marker : Markers(bytes)) scans += marker.second == 0xDA;
    ASSERT_GT(scans, 1);
    const std::string text = "JPEG: file truncated: scans incomplete: " + std::to_string(scans - 1) +
                             " whole scans and part of scan " + std::to_string(scans) +
                             " decoded, every row at the detail they give";
    for (DWORD id : {DWORD{FormatJpg}, DWORD{FormatUnknown}}) {
      CxRaster image;
      ASSERT_TRUE(DecodeBytes(image, bytes, id)) << image.GetLastErrorText();
      EXPECT_EQ(std::string(image.GetLastErrorText()), text);
      EXPECT_EQ(RowsMatchingLibjpeg(image, reference), 151) << id;
    }
  }
}

// Cut inside the first scan, which brings every component its first data: below the cut
// the picture has nothing. The rows above it are kept as libjpeg shows them, less one row
// of blocks whose smoothing and colour reach into the blocks below; the rest stay zero.
TEST(JpegTruncated, ProgressiveCutInsideItsFirstScanKeepsTheRowsAbove) {
  const Bytes whole = ProgressiveJpeg(128, 128);
  const auto [start, end] = ScanBounds(whole, 1);
  ASSERT_GT(end, start);
  const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(start + (end - start) / 2));
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, cut, FormatJpg)) << image.GetLastErrorText();
  const long rows = std::stol(std::string(image.GetLastErrorText()).substr(std::string("JPEG: file truncated: ").size()));
  EXPECT_EQ(std::string(image.GetLastErrorText()), Truncated(static_cast<int>(rows), 128));
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, 128 - 16);
  EXPECT_EQ(rows % 16, 0);
  EXPECT_GE(RowsMatchingLibjpeg(image, DecodeWithLibjpeg(cut)), rows);
  for (int y = static_cast<int>(rows); y < 128; ++y) ASSERT_TRUE(RowIsZero(image, y)) << y;
}

// Cut inside the table segment before a later scan: libjpeg alone gives up on such a file.
// The scans before the segment were whole, and the picture is what they give: the same as
// the file cut cleanly before the segment.
TEST(JpegTruncated, ProgressiveCutInsideTheTablesBetweenScans) {
  const Bytes whole = ProgressiveJpeg(96, 64);
  const auto [start, end] = ScanBounds(whole, 3);
  ASSERT_GT(end, start);
  // The tables of scan 4 follow the coded data of scan 3.
  ASSERT_EQ(whole[end + 1], 0xC4) << "a table segment between the scans";
  const Bytes clean(whole.begin(), whole.begin() + static_cast<long>(end));
  const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(end + 7));
  EXPECT_EQ(DecodeWithLibjpeg(cut).height, 0);
  const LibjpegPicture reference = DecodeWithLibjpeg(clean);
  ASSERT_EQ(reference.height, 64);
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, cut, FormatJpg)) << image.GetLastErrorText();
  EXPECT_EQ(std::string(image.GetLastErrorText()),
            "JPEG: file truncated: scans incomplete: 3 whole scans decoded, the next cut short in its header, every "
            "row at the detail they give");
  EXPECT_EQ(RowsMatchingLibjpeg(image, reference), 64);
}

// A 4:2:0 file cut inside its second row of blocks: the first row of blocks is whole, less
// its last two rows, whose colour is upsampled with the chroma of the row below. Those rows
// are exactly the whole file's; the rest stay zero.
TEST(JpegTruncated, BaselineCutInsideItsSecondBlockRow) {
  // An even grey first block row costs a few bytes; the three noisy ones share the rest.
  const Bytes whole = CompressJpeg(64, 64, 3, JCS_RGB, NoisyRows(64, 64, 16), [](jpeg_compress_struct&) {});
  const auto [start, end] = ScanBounds(whole, 1);
  ASSERT_GT(end, start);
  const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(start + (end - start) / 6));
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, cut, FormatJpg)) << image.GetLastErrorText();
  EXPECT_EQ(std::string(image.GetLastErrorText()), Truncated(14, 64));
  EXPECT_GE(RowsMatchingLibjpeg(image, DecodeWithLibjpeg(whole)), 14);
  for (int y = 14; y < 64; ++y) ASSERT_TRUE(RowIsZero(image, y)) << y;
}

// The independent tool's "cut inside the second block row" (the same bytes as
// jpg_truncated_50pct.jpg) ends inside the first: libjpeg's coefficients of its first row
// of blocks have data on the left and none in the last block. No row is whole.
TEST(JpegTruncated, ReproducerCutInsideItsFirstBlockRowHasNoWholeRow) {
  const Bytes bytes = ReadDataFile("jpg_baseline_cut_in_mcu_row2.jpg");
  ASSERT_FALSE(bytes.empty());
  {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    err.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&cinfo);
    JBLOCKARRAY luma = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), coefficients[0], 0, 1,
                                                        FALSE);
    const JDIMENSION last = cinfo.comp_info[0].width_in_blocks - 1;
    int first = 0, end = 0;
    for (int k = 0; k < DCTSIZE2; ++k) {
      first += luma[0][0][k] != 0;
      end += luma[0][last][k] != 0;
    }
    EXPECT_GT(first, 0);
    EXPECT_EQ(end, 0);
    jpeg_destroy_decompress(&cinfo);
  }
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, bytes, FormatJpg)) << image.GetLastErrorText();
  EXPECT_EQ(std::string(image.GetLastErrorText()), Truncated(0, 48));
  for (int y = 0; y < 48; ++y) ASSERT_TRUE(RowIsZero(image, y)) << y;
}
