// A small hand-made DNG followed from identification through the RAW codec, and damaged
// copies of it that must never crash the decoder.
#include "imagecodecs/CxMemFile.h"
#include "imagecodecs/CxRasterRAW.h"
#include "rawdecoder/rawd_loaders.h"
#include "tests/rawdecoder/LosslessJpegEncoder.h"
#include "tests/rawdecoder/RawTestStream.h"
#include "tests/rawdecoder/TiffBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<unsigned char>;

using tiffbytes::Le16;
using tiffbytes::Le32;

struct DngSpec {
  uint16_t width = 40;
  uint16_t height = 30;
  uint16_t black = 256;
  uint16_t white = 4095;
  uint16_t dark = 400;     // left half of the picture
  uint16_t bright = 3000;  // right half
  uint16_t orientation = 1;
};

// A little-endian TIFF whose only directory is the raw image: 16-bit uncompressed samples
// under an RGGB filter, with the DNG version, black and white levels.
Bytes BuildDng(const DngSpec& s) {
  struct Entry {
    uint16_t tag, type;
    uint32_t count;
    uint32_t value;  // inline bytes in file order for short payloads
  };
  const uint32_t makeAt = 400, modelAt = 432, dataAt = 512;
  const uint32_t dataBytes = uint32_t(s.width) * s.height * 2;
  const Entry entries[] = {
      {254, 4, 1, 0},
      {256, 4, 1, s.width},
      {257, 4, 1, s.height},
      {258, 3, 1, 16},
      {259, 3, 1, 1},
      {262, 3, 1, 32803},
      {271, 2, 9, makeAt},
      {272, 2, 5, modelAt},
      {273, 4, 1, dataAt},
      {274, 3, 1, s.orientation},
      {277, 3, 1, 1},
      {278, 4, 1, s.height},
      {279, 4, 1, dataBytes},
      {33421, 3, 2, 2u | 2u << 16},
      {33422, 1, 4, 0u | 1u << 8 | 1u << 16 | 2u << 24},
      {50706, 1, 4, 1u | 4u << 8},
      {50714, 3, 1, s.black},
      {50717, 3, 1, s.white},
  };
  Bytes b = {'I', 'I'};
  Le16(b, 42);
  Le32(b, 8);
  Le16(b, sizeof entries / sizeof entries[0]);
  for (const Entry& e : entries) {
    Le16(b, e.tag);
    Le16(b, e.type);
    Le32(b, e.count);
    Le32(b, e.value);
  }
  Le32(b, 0);
  b.resize(makeAt, 0);
  const char make[] = "Quillcam", model[] = "QC-1";
  b.insert(b.end(), make, make + sizeof make);
  b.resize(modelAt, 0);
  b.insert(b.end(), model, model + sizeof model);
  b.resize(dataAt, 0);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) Le16(b, x < s.width / 2 ? s.dark : s.bright);
  return b;
}

// A DNG whose raw samples are tiles of tileWidth x tileLength, lossless JPEG or stored as
// 16-bit samples, padded past the picture's right and bottom edges by repeating the last
// sample as writers do. The tile offsets are listed at the end of the file; a single one sits
// in the directory entry itself.
Bytes BuildTiledDng(const std::vector<uint16_t>& frame, int width, int height, int tileWidth,
                    int tileLength, bool ljpeg) {
  LjpegTestParams p;
  p.bits = 14;
  p.wide = tileWidth / 2;
  p.clrs = 2;  // two samples of one raw row per JPEG column
  p.high = tileLength;
  p.pad_single_component = false;
  const int across = (width + tileWidth - 1) / tileWidth;
  const int down = (height + tileLength - 1) / tileLength;
  const uint32_t dataAt = 512;
  Bytes data;
  std::vector<uint32_t> offsets;
  for (int ty = 0; ty < down; ++ty)
    for (int tx = 0; tx < across; ++tx) {
      std::vector<uint16_t> tile;
      for (int r = 0; r < tileLength; ++r)
        for (int c = 0; c < tileWidth; ++c) {
          const int y = std::min(ty * tileLength + r, height - 1);
          const int x = std::min(tx * tileWidth + c, width - 1);
          tile.push_back(frame[size_t(y) * width + x]);
        }
      offsets.push_back(dataAt + static_cast<uint32_t>(data.size()));
      if (!ljpeg) {
        for (uint16_t v : tile) Le16(data, v);
        continue;
      }
      const Bytes jpeg = LjpegTestEncoder::Encode(tile, p);
      data.insert(data.end(), jpeg.begin(), jpeg.end());
    }
  const uint32_t listAt = dataAt + static_cast<uint32_t>(data.size());
  const uint32_t tiles = static_cast<uint32_t>(offsets.size());
  const std::vector<tiffbytes::TiffEntry> entries = {
      {254, 4, 1, 0},
      {256, 4, 1, uint32_t(width)},
      {257, 4, 1, uint32_t(height)},
      {258, 3, 1, 16},
      {259, 3, 1, ljpeg ? 7u : 1u},
      {262, 3, 1, 32803},
      {277, 3, 1, 1},
      {322, 4, 1, uint32_t(tileWidth)},
      {323, 4, 1, uint32_t(tileLength)},
      {324, 4, tiles, tiles == 1 ? offsets[0] : listAt},
      {33421, 3, 2, 2u | 2u << 16},
      {33422, 1, 4, 0u | 1u << 8 | 1u << 16 | 2u << 24},
      {50706, 1, 4, 1u | 4u << 8},
      {50717, 3, 1, 16383},
  };
  Bytes b = {'I', 'I'};
  Le16(b, 42);
  Le32(b, 8);
  tiffbytes::WriteDirectory(b, entries, 0);
  b.resize(dataAt, 0);
  b.insert(b.end(), data.begin(), data.end());
  if (tiles > 1)
    for (uint32_t offset : offsets) Le32(b, offset);
  return b;
}

// A DNG whose raw samples are lossless JPEG in strips of stripRows rows (the last one
// shorter), the strip offsets and sizes listed at the end of the file (a single one in the
// directory entry).
Bytes BuildStripLjpegDng(const std::vector<uint16_t>& frame, int width, int height, int stripRows) {
  LjpegTestParams p;
  p.bits = 14;
  p.wide = width / 2;
  p.clrs = 2;
  p.pad_single_component = false;
  const uint32_t dataAt = 512;
  Bytes data;
  std::vector<uint32_t> offsets, counts;
  for (int top = 0; top < height; top += stripRows) {
    p.high = std::min(stripRows, height - top);
    const std::vector<uint16_t> strip(frame.begin() + size_t(top) * width,
                                      frame.begin() + size_t(top + p.high) * width);
    const Bytes jpeg = LjpegTestEncoder::Encode(strip, p);
    offsets.push_back(dataAt + static_cast<uint32_t>(data.size()));
    counts.push_back(static_cast<uint32_t>(jpeg.size()));
    data.insert(data.end(), jpeg.begin(), jpeg.end());
  }
  const uint32_t offsetsAt = dataAt + static_cast<uint32_t>(data.size());
  const uint32_t countsAt = offsetsAt + 4 * static_cast<uint32_t>(offsets.size());
  const uint32_t strips = static_cast<uint32_t>(offsets.size());
  const std::vector<tiffbytes::TiffEntry> entries = {
      {254, 4, 1, 0},
      {256, 4, 1, uint32_t(width)},
      {257, 4, 1, uint32_t(height)},
      {258, 3, 1, 16},
      {259, 3, 1, 7},
      {262, 3, 1, 32803},
      {273, 4, strips, strips == 1 ? offsets[0] : offsetsAt},
      {277, 3, 1, 1},
      {278, 4, 1, uint32_t(stripRows)},
      {279, 4, strips, strips == 1 ? counts[0] : countsAt},
      {33421, 3, 2, 2u | 2u << 16},
      {33422, 1, 4, 0u | 1u << 8 | 1u << 16 | 2u << 24},
      {50706, 1, 4, 1u | 4u << 8},
      {50717, 3, 1, 16383},
  };
  Bytes b = {'I', 'I'};
  Le16(b, 42);
  Le32(b, 8);
  tiffbytes::WriteDirectory(b, entries, 0);
  b.resize(dataAt, 0);
  b.insert(b.end(), data.begin(), data.end());
  for (uint32_t offset : offsets) Le32(b, offset);
  for (uint32_t count : counts) Le32(b, count);
  return b;
}

bool CodecDecode(const Bytes& bytes, CxRasterRAW& codec) {
  CxMemFile file(bytes.empty() ? nullptr : const_cast<unsigned char*>(bytes.data()),
                 static_cast<LONG>(bytes.size()));
  return codec.Decode(&file);
}

int Brightness(CxRasterRAW& codec, int x, int y) {
  const RGBQUAD q = codec.GetPixelColor(x, y);
  return q.rgbRed + q.rgbGreen + q.rgbBlue;
}

TEST(RawIdentifyDng, IdentifiesMakerSizeFilterAndLoader) {
  const DngSpec s;
  RawTestContext t(BuildDng(s));
  rawd_identify_camera_file(t.ctx);
  EXPECT_STREQ(t.ctx->make, "Quillcam");
  EXPECT_STREQ(t.ctx->model, "QC-1");
  EXPECT_EQ(t.ctx->dng_version, 0x01040000u);
  EXPECT_EQ(t.ctx->raw_count, 1u);
  EXPECT_EQ(t.ctx->width, s.width);
  EXPECT_EQ(t.ctx->height, s.height);
  EXPECT_EQ(t.ctx->raw_width, s.width);
  EXPECT_EQ(t.ctx->raw_height, s.height);
  EXPECT_EQ(t.ctx->top_margin, 0);
  EXPECT_EQ(t.ctx->left_margin, 0);
  EXPECT_EQ(t.ctx->colour_count, 3);
  // RGGB: red, green / green, blue; the green beside blue becomes the fourth colour.
  EXPECT_EQ(t.ctx->filter_pattern, 0xB4B4B4B4u);
  EXPECT_EQ(t.ctx->loader, &adobe_dng_load_raw_nc);
  EXPECT_EQ(t.ctx->black_level, s.black);
  EXPECT_EQ(t.ctx->saturation_level, s.white);
  EXPECT_EQ(t.ctx->data_offset, 512u);
  EXPECT_EQ(t.ctx->flip, 0);
}

// Every sample of the picture lands where it belongs, whether the tiles are found through
// their list or, with a single tile, directly, and whether they are lossless JPEG or stored
// samples; padding past the picture is dropped, also where a tile is wider than the whole
// picture. Lossless JPEG in several strips is read strip by strip.
TEST(RawIdentifyDng, TiledSamplesLandInPlace) {
  const int width = 40, height = 30;
  std::vector<uint16_t> frame(size_t(width) * height);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint16_t>(1000 + (i * 37) % 9000);
  struct Case {
    int tileWidth, tileLength;
  };
  // Tile width 0: lossless-JPEG strips of tileLength rows.
  for (bool ljpeg : {true, false})
    for (const Case& c : {Case{40, 30}, Case{16, 16}, Case{24, 30}, Case{48, 32}, Case{48, 16}, Case{0, 8},
                          Case{0, 30}}) {
      if (!c.tileWidth && !ljpeg) continue;
      const std::string name = std::string(ljpeg ? "lossless JPEG " : "stored ") +
                               std::to_string(c.tileWidth) + "x" + std::to_string(c.tileLength);
      RawTestContext t(c.tileWidth ? BuildTiledDng(frame, width, height, c.tileWidth, c.tileLength, ljpeg)
                                   : BuildStripLjpegDng(frame, width, height, c.tileLength));
      rawd_identify_camera_file(t.ctx);
      ASSERT_EQ(t.ctx->loader, ljpeg ? &rawd_dng_ljpeg_loader : &adobe_dng_load_raw_nc) << name;
      ASSERT_EQ(t.ctx->width, width);
      ASSERT_EQ(t.ctx->height, height);
      t.ctx->image_width = t.ctx->width;
      t.ctx->image_height = t.ctx->height;
      t.ctx->image = static_cast<uint16_t(*)[4]>(std::calloc(size_t(width) * height, sizeof *t.ctx->image));
      ASSERT_NE(t.ctx->image, nullptr);
      t.ctx->io_ops->seek(t.ctx->io_stream, t.ctx->data_offset, 0);
      t.ctx->loader(t.ctx);
      EXPECT_EQ(t.ctx->error_reported, 0u) << name;
      int wrong = 0;
      for (int r = 0; r < height; ++r)
        for (int col = 0; col < width; ++col)
          wrong += t.ctx->image[r * width + col][rawd_filter_colour(t.ctx, r, col)] != frame[size_t(r) * width + col];
      EXPECT_EQ(wrong, 0) << name;
    }
}

TEST(RawIdentifyDng, OrientationBecomesFlip) {
  struct Case {
    uint16_t orientation;
    int flip;
  };
  for (const Case& c : {Case{1, 0}, Case{3, 3}, Case{6, 6}, Case{8, 5}}) {
    DngSpec s;
    s.orientation = c.orientation;
    RawTestContext t(BuildDng(s));
    rawd_identify_camera_file(t.ctx);
    EXPECT_EQ(t.ctx->flip, c.flip) << c.orientation;
  }
}

TEST(RawIdentifyDng, DecodesThroughTheCodec) {
  const DngSpec s;
  for (DWORD quality : {0u, 3u}) {
    CxRasterRAW codec;
    codec.SetCodecOption(quality, FormatRaw);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(CodecDecode(BuildDng(s), codec)) << codec.GetLastErrorText();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The file names no camera white balance: the note lands in the error text.
    EXPECT_STREQ(codec.GetLastErrorText(), "CxRasterRAW: Cannot use camera p->white balance.\n");
    EXPECT_EQ(codec.GetWidth(), s.width);
    EXPECT_EQ(codec.GetHeight(), s.height);
    EXPECT_EQ(codec.GetBpp(), 24);
    EXPECT_LT(Brightness(codec, s.width / 4, s.height / 2) + 60,
              Brightness(codec, 3 * s.width / 4, s.height / 2))
        << quality;
  }
}

TEST(RawIdentifyDng, TurnedCameraExchangesTheSize) {
  DngSpec s;
  s.orientation = 6;
  CxRasterRAW codec;
  ASSERT_TRUE(CodecDecode(BuildDng(s), codec)) << codec.GetLastErrorText();
  EXPECT_EQ(codec.GetWidth(), s.height);
  EXPECT_EQ(codec.GetHeight(), s.width);
}

// Missing samples are a note in the caller's error text, not console output.
TEST(RawIdentifyDng, TruncatedSamplesAreReportedInTheErrorText) {
  Bytes bytes = BuildDng(DngSpec{});
  bytes.resize(bytes.size() - 600);
  CxRasterRAW codec;
  testing::internal::CaptureStderr();
  CodecDecode(bytes, codec);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(std::string(codec.GetLastErrorText()).find("Unexpected end of file"), std::string::npos)
      << codec.GetLastErrorText();
}

// The list of tile or strip offsets ends these files. Cut after its first offset, the list is
// still one of several tiles: the picture must not be filled from the first tile alone and
// passed off as sound.
TEST(RawIdentifyDng, OffsetListCutAfterItsFirstEntrySaysSo) {
  const int width = 64, height = 48;
  std::vector<uint16_t> frame(size_t(width) * height);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint16_t>(i / width < 24 ? 400 : 3000);
  const struct {
    const char* name;
    Bytes file;
    size_t list_end;  // bytes from the end of the file to the end of the offset list
  } cases[] = {
      {"stored tiles", BuildTiledDng(frame, width, height, 32, 32, false), 0},
      {"lossless-JPEG tiles", BuildTiledDng(frame, width, height, 32, 32, true), 0},
      {"lossless-JPEG strips", BuildStripLjpegDng(frame, width, height, 16), 3 * 4},
  };
  for (const auto& c : cases) {
    const size_t listAt = c.file.size() - c.list_end - 3 * 4 - 4;
    for (size_t keep = listAt + 4; keep < listAt + 8; ++keep) {
      const Bytes cut(c.file.begin(), c.file.begin() + long(keep));
      CxRasterRAW codec;
      const bool decoded = CodecDecode(cut, codec);
      const std::string text = codec.GetLastErrorText();
      EXPECT_TRUE(!decoded || text.find("truncated") != std::string::npos) << c.name << ", " << keep << ": " << text;
    }
  }
}

TEST(RawIdentifyDng, CorruptDataNoteGoesToStderrOnlyWhenVerbose) {
  char text[128] = {};
  for (int verbose : {0, 1}) {
    RawTestContext t(Bytes(8, 0));
    t.ctx->opt_verbose = verbose;
    t.ctx->error_text = text;
    t.ctx->error_text_size = sizeof text;
    text[0] = 0;
    t.stream.pos = 100;
    t.stream.at_end = true;
    testing::internal::CaptureStderr();
    rawd_report_corrupt_data(t.ctx);
    rawd_report_corrupt_data(t.ctx);  // once per file
    const std::string console = testing::internal::GetCapturedStderr();
    const std::string expected = "test: Unexpected end of file\n";
    EXPECT_EQ(console, verbose ? expected : "") << verbose;
    EXPECT_EQ(std::string(text), verbose ? "" : expected) << verbose;
  }
}

// The Contax back stores its white balance as big-endian floats, in the order 0, 1, 3, 2.
TEST(RawIdentifyDng, ContaxMultipliersAreReadAsFloats) {
  Bytes b(128, 0);
  std::memcpy(b.data() + 25, "ARECOYK", 7);
  const float values[4] = {1.5f, 1.0f, 0.75f, 2.25f};
  for (int i = 0; i < 4; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &values[i], 4);
    for (int k = 0; k < 4; ++k) b[60 + 4 * i + k] = static_cast<unsigned char>(bits >> (24 - 8 * k));
  }
  RawTestContext t(b);
  rawd_identify_camera_file(t.ctx);
  EXPECT_STREQ(t.ctx->make, "Contax");
  EXPECT_STREQ(t.ctx->model, "N Digital");
  EXPECT_FLOAT_EQ(t.ctx->camera_multipliers[0], 1.5f);
  EXPECT_FLOAT_EQ(t.ctx->camera_multipliers[1], 1.0f);
  EXPECT_FLOAT_EQ(t.ctx->camera_multipliers[3], 0.75f);
  EXPECT_FLOAT_EQ(t.ctx->camera_multipliers[2], 2.25f);
}

// Every container magic hands the file to its parser; short or random bodies behind a
// magic must end as "not raw" or as a sound identification, never as a crash.
TEST(RawIdentifyDng, ContainerMagicsWithHostileBodies) {
  struct Magic {
    const char* name;
    Bytes head;
  };
  const Magic magics[] = {
      {"phase one", {'I', 'I', 'I', 'I', 0, 0, 0, 0}},
      {"phase one later", {'I', 'I', '*', 0, 8, 0, 0, 0, 'M', 'M', 'M', 'M'}},
      {"ciff", {'I', 'I', 26, 0, 0, 0, 'H', 'E', 'A', 'P', 'C', 'C', 'D', 'R'}},
      {"ciff past the end", {'M', 'M', 0xFF, 0xFF, 0xFF, 0xF0, 'H', 'E', 'A', 'P', 'C', 'C', 'D', 'R'}},
      {"tiff", {'M', 'M', 0, 42, 0, 0, 0, 8}},
      {"exif", {0xFF, 0xD8, 0xFF, 0xE1, 0, 16, 'E', 'x', 'i', 'f'}},
      {"fuji", {'F', 'U', 'J', 'I', 'F', 'I', 'L', 'M'}},
      {"riff", {'R', 'I', 'F', 'F'}},
      {"nokia", {0, 1, 0, 1, 0, 0x40}},
      {"rollei", {'D', 'S', 'C', '-', 'I', 'm', 'a', 'g', 'e'}},
      {"sinar", {'P', 'W', 'A', 'D'}},
      {"minolta", {0, 'M', 'R', 'M'}},
      {"foveon", {'F', 'O', 'V', 'b'}},
      {"cine", {'C', 'I'}},
  };
  std::mt19937 rng(5);
  for (const Magic& m : magics) {
    for (size_t size : {m.head.size(), size_t(33), size_t(200), size_t(5000)}) {
      for (int fill = 0; fill < 3; ++fill) {
        Bytes b(std::max(size, m.head.size()));
        for (unsigned char& v : b) v = fill == 0 ? 0 : fill == 1 ? 0xFF : static_cast<unsigned char>(rng());
        std::copy(m.head.begin(), m.head.end(), b.begin());
        RawTestContext t(b);
        rawd_identify_camera_file(t.ctx);
        if (t.ctx->raw_count) {
          EXPECT_NE(t.ctx->loader, nullptr) << m.name;
          EXPECT_GE(t.ctx->height, 22) << m.name;
        }
        CxRasterRAW codec;
        if (!CodecDecode(b, codec)) {
          EXPECT_STRNE(codec.GetLastErrorText(), "") << m.name;
        }
      }
    }
  }
}

TEST(RawIdentifyDng, GarbageTruncatedAndMutatedFilesNeverCrash) {
  const Bytes good = BuildDng(DngSpec{});
  std::mt19937 rng(17);
  std::vector<Bytes> inputs;
  for (size_t cut : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(30), size_t(100), size_t(200),
                     size_t(226), size_t(400), size_t(511), size_t(513), good.size() - 1})
    inputs.emplace_back(good.begin(), good.begin() + std::min(cut, good.size()));
  for (int round = 0; round < 200; ++round) {
    Bytes bytes = good;
    const int flips = 1 + round % 6;
    for (int i = 0; i < flips; ++i) {
      // Most damage lands in the header and directory, where it changes the decode.
      const size_t span = round % 4 == 0 ? bytes.size() : 240;
      bytes[rng() % span] = static_cast<unsigned char>(rng());
    }
    inputs.push_back(std::move(bytes));
  }
  for (int i = 0; i < 20; ++i) {
    Bytes garbage(64 + rng() % 2048);
    for (unsigned char& v : garbage) v = static_cast<unsigned char>(rng());
    if (i % 2) std::memcpy(garbage.data(), "II*\0\x08\0\0\0", 8);
    inputs.push_back(std::move(garbage));
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    {
      RawTestContext t(inputs[i]);
      rawd_identify_camera_file(t.ctx);
      EXPECT_LE(t.ctx->colour_count, 4) << i;
    }
    CxRasterRAW codec;
    if (!CodecDecode(inputs[i], codec)) {
      EXPECT_STRNE(codec.GetLastErrorText(), "") << i;
    }
  }
}
}  // namespace
