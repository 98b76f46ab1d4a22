/*
 * Checks the lossless JPEG, DNG and Hasselblad loaders. Each test builds a stream with
 * LjpegTestEncoder, or with MsbBitWriter for packed and Hasselblad data, and runs it through
 * LoaderRig with chosen margins, slices, tiles or tone curves. Every visible sample is then
 * compared with the reference value moved by the margin and passed through the curve. Curve
 * entries apply only below 0x1000. The hostile cases use FuzzLoader or hand-set broken fields and
 * expect either a report or a normal return.
 */
#include "tests/rawdecoder/LoaderTestRig.h"
#include "tests/rawdecoder/LosslessJpegEncoder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Overwrites four bytes at at in little-endian order. The vector must already be large enough,
// because nothing is appended.
void PutLe32(std::vector<unsigned char>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

TEST(RawLoadLjpeg, FrameWithMarginsAndKodakBlack) {
  LjpegTestParams p;
  p.bits = 12;
  p.wide = 5;
  // With five pixels of two components, each JPEG row carries the ten samples of one raw row.
  p.clrs = 2;  // ten samples per JPEG row become one raw row
  p.high = 4;
  p.pad_single_component = false;
  std::vector<uint16_t> v = RandomValues(size_t(p.wide) * p.clrs * p.high, 12, 11);
  // Setting bit 8 on every sample keeps all of them at 0x100 or above, so only v[23] is small.
  for (uint16_t& s : v) s = static_cast<uint16_t>(s | 0x100);
  // Sample 23 is raw row 2, column 3, which is visible pixel (1, 1).
  v[23] = 0x40;  // the smallest visible sample
  LoaderRig rig(LjpegTestEncoder::Encode(v, p), 10, 4, 8, 3);
  rig.ctx->top_margin = 1;
  rig.ctx->left_margin = 2;
  // The curve flips the lowest bit, so the smallest sample 0x40 becomes 0x41.
  for (int i = 0; i < 0x1000; ++i) rig.ctx->tone_curve[i] = static_cast<uint16_t>(i ^ 1);
  std::strcpy(rig.ctx->make, "Kodak");
  rig.Run(rawd_lossless_jpeg_loader);
  EXPECT_FALSE(rig.Reported());
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 8; ++c) ASSERT_EQ(rig.At(r, c), v[(r + 1) * 10 + c + 2] ^ 1);
  // With the make set to Kodak, the black level expected is the curve value of the smallest
  // visible sample.
  EXPECT_EQ(rig.ctx->black_level, 0x41u);
}

TEST(RawLoadLjpeg, BlackFromMaskedColumnsEvensPhases) {
  // Visible columns 2..7 of a 10-wide frame; columns 8 and 9 are masked (dark).
  LjpegTestParams p;
  p.bits = 14;
  p.wide = 10;
  p.high = 3;
  std::vector<uint16_t> v = RandomValues(30, 12, 26);
  for (int r = 0; r < 3; ++r) {
    v[r * 10 + 8] = 100;
    v[r * 10 + 9] = 60;
  }
  LoaderRig rig(LjpegTestEncoder::Encode(v, p), 10, 3, 6, 3);
  rig.ctx->left_margin = 2;
  rig.Run(rawd_lossless_jpeg_loader);
  EXPECT_FALSE(rig.Reported());
  // Black is taken from masked column 8, which reads 100.
  EXPECT_EQ(rig.ctx->black_level, 100u);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c) ASSERT_EQ(rig.At(r, c), v[r * 10 + c + 2] + (c & 1 ? 40 : 0));
}

TEST(RawLoadLjpeg, SlicedFrame) {
  // One slice of width 4 and a last slice of width 6 over a 10 x 3 frame.
  LjpegTestParams p;
  p.bits = 14;
  p.wide = 10;
  p.high = 3;
  p.pad_single_component = true;
  const std::vector<uint16_t> v = RandomValues(30, 14, 12);
  LoaderRig rig(LjpegTestEncoder::Encode(v, p), 10, 3, 10, 3);
  // The slice entries describe one slice of width 4 and a final slice of width 6.
  rig.ctx->canon_slices[0] = 1;
  rig.ctx->canon_slices[1] = 4;
  rig.ctx->canon_slices[2] = 6;
  rig.Run(rawd_lossless_jpeg_loader);
  EXPECT_FALSE(rig.Reported());
  for (int j = 0; j < 30; ++j) {
    // Samples fill the first slice row by row for 12 samples, then the last slice. For example, j
    // = 13 lands in row 0, column 5.
    const int row = j < 12 ? j / 4 : (j - 12) / 6;
    const int col = j < 12 ? j % 4 : (j - 12) % 6 + 4;
    ASSERT_EQ(rig.At(row, col), v[j]) << j;
  }
}

TEST(RawLoadDng, TiledLosslessJpegWithCurve) {
  // A 8 x 6 frame in four 4 x 3 tiles; the tile offsets follow one another in a table.
  LjpegTestParams p;
  p.bits = 14;
  p.wide = 4;
  p.high = 3;
  p.pad_single_component = false;
  std::vector<uint16_t> frame = RandomValues(48, 14, 13);
  frame[0] = 0x0FFF;
  frame[1] = 0x1000;
  // The first 16 bytes are a table of four little-endian tile offsets, and each tile's JPEG stream
  // is appended after it.
  std::vector<unsigned char> file(16);
  for (int t = 0; t < 4; ++t) {
    // Tile t begins at frame row (t / 2) * 3 and column (t % 2) * 4.
    const int tr = t / 2 * 3, tc = t % 2 * 4;
    std::vector<uint16_t> tile;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) tile.push_back(frame[(tr + r) * 8 + tc + c]);
    // Each offset is the file size just before that tile is appended.
    PutLe32(file, 4 * t, static_cast<uint32_t>(file.size()));
    const std::vector<unsigned char> jpeg = LjpegTestEncoder::Encode(tile, p);
    file.insert(file.end(), jpeg.begin(), jpeg.end());
  }
  LoaderRig rig(file, 8, 6, 8, 6);
  rig.ctx->dng_version = 0x01010000;
  rig.ctx->tile_width = 4;
  rig.ctx->tile_length = 3;
  for (int i = 0; i < 0x1000; ++i) rig.ctx->tone_curve[i] = static_cast<uint16_t>(i + 7);
  rig.Run(rawd_dng_ljpeg_loader);
  EXPECT_FALSE(rig.Reported());
  for (int i = 0; i < 48; ++i) {
    // 0x0FFF passes through the curve as 0x1006, while 0x1000 is outside the curve and stays
    // unchanged.
    const int expect = frame[i] < 0x1000 ? frame[i] + 7 : frame[i];
    ASSERT_EQ(rig.At(i / 8, i % 8), expect) << i;
  }

  // Bogus offsets, degenerate tiles, truncation and mutation.
  std::vector<unsigned char> bogus = file;
  // Tile 1 points far past the end of the file. This run and the next ones check only that the
  // loader returns.
  PutLe32(bogus, 4, 0xFFFFFFF0u);
  LoaderRig far(bogus, 8, 6, 8, 6);
  far.ctx->dng_version = 0x01010000;
  far.ctx->tile_width = 4;
  far.ctx->tile_length = 3;
  far.Run(rawd_dng_ljpeg_loader);
  for (uint32_t tw : {0u, 1u}) {
    LoaderRig zero(file, 8, 6, 8, 6);
    // Tile widths of 0 and 1 are tried without setting a DNG version.
    zero.ctx->tile_width = tw;
    zero.ctx->tile_length = 3;
    zero.Run(rawd_dng_ljpeg_loader);
  }
  FuzzLoader(file, rawd_dng_ljpeg_loader, [](LoaderRig& rig) {
    rig.ctx->raw_width = 8;
    rig.ctx->raw_height = 6;
    rig.ctx->width = 7;
    rig.ctx->height = 6;
    rig.ctx->tile_width = 4;
    rig.ctx->tile_length = 3;
    rig.ctx->dng_version = 0x01010000;
  }, false);
}

TEST(RawLoadDng, FullColourLosslessJpegNeedsEnoughSamples) {
  // Three samples per pixel claimed, but the stream carries one: the copier must stop at the
  // end of the decoded row.
  LjpegTestParams p;
  p.bits = 12;
  p.wide = 4;
  p.high = 2;
  p.pad_single_component = false;
  const std::vector<uint16_t> v = RandomValues(8, 12, 14);
  LoaderRig rig(LjpegTestEncoder::Encode(v, p), 4, 2, 4, 2, 0);
  rig.ctx->dng_version = 0x01010000;
  // Three samples per pixel are claimed for a single-component stream.
  rig.ctx->tiff_samples = 3;
  rig.Run(rawd_dng_ljpeg_loader);
  EXPECT_TRUE(rig.Reported());
}

// Describes one packed-sample case by its bits per sample and byte order.
struct NcCase {
  const char* name;
  int bps;
  bool big_endian;
};

TEST(RawLoadDng, UncompressedSamplesOfAnyWidth) {
  const NcCase cases[] = {{"10-bit", 10, true}, {"14-bit", 14, true}, {"16-bit II", 16, false},
                          {"16-bit MM", 16, true}, {"8-bit", 8, true}};
  for (const NcCase& k : cases) {
    SCOPED_TRACE(k.name);
    const int raw_width = 7, raw_height = 3;
    const std::vector<uint16_t> v = RandomValues(size_t(raw_width) * raw_height, k.bps, 15);
    std::vector<unsigned char> bytes;
    // 16-bit samples are written as plain bytes in the byte order of the case. Other widths are
    // packed MSB-first, one row at a time.
    if (k.bps == 16) {
      for (uint16_t s : v) {
        bytes.push_back(static_cast<unsigned char>(k.big_endian ? s >> 8 : s & 0xFF));
        bytes.push_back(static_cast<unsigned char>(k.big_endian ? s & 0xFF : s >> 8));
      }
    } else {
      for (int r = 0; r < raw_height; ++r) {
        MsbBitWriter w;
        for (int c = 0; c < raw_width; ++c) w.Put(v[r * raw_width + c], k.bps);
        const std::vector<unsigned char> row = w.Finish();
        bytes.insert(bytes.end(), row.begin(), row.end());
      }
    }
    LoaderRig rig(bytes, raw_width, raw_height, raw_width - 1, raw_height);
    // 0x4D4D and 0x4949 are the TIFF "MM" and "II" byte-order marks.
    rig.ctx->byte_order = k.big_endian ? 0x4D4D : 0x4949;
    rig.ctx->left_margin = 1;
    rig.ctx->tiff_bps = static_cast<uint32_t>(k.bps);
    rig.ctx->tiff_samples = 1;
    for (int i = 0; i < 0x1000; ++i) rig.ctx->tone_curve[i] = static_cast<uint16_t>(i * 3);
    rig.Run(adobe_dng_load_raw_nc);
    EXPECT_FALSE(rig.Reported());
    for (int r = 0; r < raw_height; ++r)
      for (int c = 0; c < raw_width - 1; ++c) {
        // The left margin of 1 shifts the sample one raw column to the right. Values of 0x1000 and
        // above skip the curve, which triples the smaller ones.
        const int s = v[r * raw_width + c + 1];
        ASSERT_EQ(rig.At(r, c), s < 0x1000 ? s * 3 : s) << r << "," << c;
      }
  }
}

TEST(RawLoadDng, UncompressedFullColourAndHostileFields) {
  const std::vector<uint16_t> v = RandomValues(12, 16, 16);
  std::vector<unsigned char> bytes;
  for (uint16_t s : v) {
    bytes.push_back(static_cast<unsigned char>(s & 0xFF));
    bytes.push_back(static_cast<unsigned char>(s >> 8));
  }
  // The frame is 2 x 2 pixels with three little-endian 16-bit samples each.
  LoaderRig rig(bytes, 2, 2, 2, 2, 0);
  rig.ctx->tiff_bps = 16;
  rig.ctx->tiff_samples = 3;
  for (int i = 0; i < 0x1000; ++i) rig.ctx->tone_curve[i] = static_cast<uint16_t>(i);
  rig.Run(adobe_dng_load_raw_nc);
  for (int p = 0; p < 4; ++p)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(rig.Channel(p / 2, p % 2, c), v[p * 3 + c]);

  struct Hostile {
    uint32_t bps, samples, raw_count, filter;
  };
  // The hostile cases are bit depths 0 and 17, zero samples or a million samples, a raw count of
  // 5, and 12-bit samples with two samples per pixel. A 40000-wide raw frame over 24 bytes adds
  // truncation to each case.
  for (const Hostile& h : {Hostile{0, 1, 1, 0x94949494}, Hostile{17, 1, 1, 0x94949494},
                           Hostile{16, 0, 1, 0}, Hostile{16, 1000000, 1, 0},
                           Hostile{16, 1, 5, 0x94949494}, Hostile{12, 2, 2, 0x94949494}}) {
    LoaderRig bad(bytes, 40000, 3, 40, 3, h.filter);
    bad.ctx->tiff_bps = h.bps;
    bad.ctx->tiff_samples = h.samples;
    bad.ctx->raw_count = h.raw_count;
    bad.ctx->opt_shot = 1;
    bad.Run(adobe_dng_load_raw_nc);
    EXPECT_TRUE(bad.Reported());
  }
}

// Hasselblad: the header of a lossless-JPEG stream, then 32-bit little-endian words of
// length codes (5 bits each with the test table) and difference bits.
std::vector<unsigned char> HasselbladStream(const std::vector<uint16_t>& v, int width, int height) {
  LjpegTestParams p;
  // Only the headers of an encoded one-sample stream are kept.
  std::vector<unsigned char> jpeg = LjpegTestEncoder::Encode({0}, p);
  size_t cut = 0;
  // The search starts after the start-of-image marker. It finds the start-of-scan marker FF DA and
  // cuts after that segment's big-endian length.
  for (size_t i = 2; i + 3 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
      cut = i + 2 + size_t((jpeg[i + 2] << 8) | jpeg[i + 3]);
      break;
    }
  jpeg.resize(cut);
  MsbBitWriter w;
  auto category = [](int d) {
    int s = 0;
    while ((std::abs(d) >> s) != 0) ++s;
    return s;
  };
  for (int r = 0; r < height; ++r) {
    // The predictors reset to 0x8000 at the start of each row, one for each member of a column
    // pair.
    int pred[2] = {0x8000, 0x8000};
    for (int c = 0; c < width; c += 2) {
      int d[2], len[2];
      for (int k = 0; k < 2; ++k) {
        d[k] = v[r * width + c + k] - pred[k];
        pred[k] = v[r * width + c + k];
        len[k] = category(d[k]);
        // Both 5-bit length codes of a pair come before either set of difference bits. For
        // example, a sample of 0x8005 after the reset gives d = 5, length 3 and bits 101.
        w.Put(static_cast<uint32_t>(len[k]), 5);
      }
      for (int k = 0; k < 2; ++k)
        if (len[k]) w.Put(static_cast<uint32_t>(d[k] >= 0 ? d[k] : d[k] + (1 << len[k]) - 1), len[k]);
    }
  }
  // The bit string is padded by Finish(4) and passed through SwapWords, giving the little-endian
  // words described above.
  const std::vector<unsigned char> words = SwapWords(w.Finish(4));
  jpeg.insert(jpeg.end(), words.begin(), words.end());
  // Eight zero bytes follow the words.
  jpeg.resize(jpeg.size() + 8, 0);
  return jpeg;
}

TEST(RawLoadHasselblad, DifferencesThroughWordReader) {
  const int width = 6, height = 3;
  const std::vector<uint16_t> v = RandomValues(size_t(width) * height, 16, 17);
  const std::vector<unsigned char> bytes = HasselbladStream(v, width, height);
  LoaderRig rig(bytes, width, height, width, height);
  rig.ctx->byte_order = 0x4D4D;
  rig.Run(rawd_hasselblad_loader);
  EXPECT_FALSE(rig.Reported());
  EXPECT_EQ(rig.ctx->saturation_level, 0xFFFFu);
  // The loader is expected to switch the byte order to little-endian ("II").
  EXPECT_EQ(rig.ctx->byte_order, 0x4949);
  for (int i = 0; i < width * height; ++i) ASSERT_EQ(rig.At(i / width, i % width), v[i]) << i;

  FuzzLoader(bytes, rawd_hasselblad_loader, [](LoaderRig& rig) {
    // A raw width of 65535 and a height of 30000 over a small stream stress the row bounds.
    rig.ctx->raw_width = 65535;
    rig.ctx->raw_height = 3;
    rig.ctx->width = 7;
    rig.ctx->height = 30000;
    rig.ctx->top_margin = 2;
    rig.ctx->left_margin = 3;
    rig.Allocate();
  }, false);
}

TEST(RawLoadLjpeg, HostileStreamsNeverFault) {
  LjpegTestParams p;
  p.bits = 12;
  p.wide = 6;
  p.high = 5;
  const std::vector<unsigned char> good = LjpegTestEncoder::Encode(RandomValues(30, 12, 18), p);
  FuzzLoader(good, rawd_lossless_jpeg_loader, [](LoaderRig& rig) {
    // A 3984-wide raw frame with a Kodak make and a slice layout that does not match the 6-wide
    // stream.
    rig.ctx->raw_width = 3984;
    rig.ctx->raw_height = 5;
    rig.ctx->width = 5;
    rig.ctx->height = 5;
    rig.ctx->left_margin = 1;
    rig.ctx->canon_slices[0] = 2;
    rig.ctx->canon_slices[1] = 0;
    rig.ctx->canon_slices[2] = 0;
    std::strcpy(rig.ctx->make, "KODAK");
  }, false);
  FuzzLoader(good, rawd_lossless_jpeg_loader, [](LoaderRig& rig) {
    rig.ctx->raw_width = 4;
    // A raw height of 60000 is far beyond the five coded rows.
    rig.ctx->raw_height = 60000;
    rig.ctx->width = 3;
    rig.ctx->height = 7;
  }, false);
}
}  // namespace
