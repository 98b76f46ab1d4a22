/*
 * Unit tests for the raw decoder's metadata parsers. Each test builds a small container in memory,
 * either TIFF directories through TiffBuilder or raw bytes through ByteWriter, and wraps it in a
 * RawTestContext. Most tests seed the context with PrepareIdentify, call one parser and check the
 * fields it fills. Later tests give out-of-range or non-numeric values and expect them to count as
 * absent or to refuse the file. The fuzz test mutates a set of base structures with a fixed seed
 * and checks that every parse stays within its buffers and finishes quickly.
 */
#include "rawdecoder/ParserLoaders.h"
#include "rawdecoder/rawd_parsers.h"
#include "tests/rawdecoder/MetaFileBuilder.h"
#include "tests/rawdecoder/RawTestStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
// The state identification leaves before it runs a parser.
void PrepareIdentify(rawd_context* ctx) {
  // A parser may overwrite each of these fields: flip and tiff_orientation start at -1, outside
  // the orientations the tests expect, and filter_pattern starts all ones; raw_count 1 is what the
  // editor and RGBA checks later drop to 0.
  ctx->raw_count = 1;
  ctx->flip = ctx->tiff_orientation = -1;
  ctx->colour_count = 3;
  ctx->filter_pattern = 0xFFFFFFFFu;
  ctx->pixel_aspect = 1;
  ctx->camera_multipliers[1] = 1;
  // Unit preset multipliers and an identity rgb_from_camera are the neutral start; the colour-tag
  // test checks that a refused matrix leaves exactly this identity.
  for (int c = 0; c < 3; ++c) ctx->preset_multipliers[c] = 1, ctx->rgb_from_camera[c][c] = 1;
  // An identity tone curve over 0x4000 entries maps each sample to itself, so only a parser that
  // reads a table changes it.
  for (int i = 0; i < 0x4000; ++i) ctx->tone_curve[i] = static_cast<uint16_t>(i);
}

// Expected timestamps are local times built with mktime; tm_isdst = -1 lets mktime settle daylight
// saving for the given date instead of forcing it off.
int64_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  t.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&t));
}

// A camera-style TIFF: a small RGB preview in IFD0 with names, orientation and date, the
// raw image in a sub-directory, and EXIF and GPS directories.
std::vector<unsigned char> CameraTiff(bool little, uint32_t* raw_offset = nullptr) {
  TiffBuilder t(little);  // makes the entries; u lays them out
  // Directory indices in the order u adds them after IFD0; the Link entries refer to these
  // indices.
  const int raw = 1, exif = 2, gps = 3;
  // Image data sits at fixed positions after the structures.
  const uint32_t preview_at = 4096, raw_at = 8192;
  // IFD0 carries the 160x120, 8-bit, three-sample preview, the names, orientation 6 and the first
  // date, plus links to the other three directories.
  std::vector<TiffEntry> e0 = {
      t.Long(256, 160), t.Long(257, 120), t.Shorts(258, {8, 8, 8}), t.Short(259, 1), t.Short(262, 2),
      t.Ascii(271, "TestMaker"), t.Ascii(272, "TM-1 Pro"), t.Long(273, preview_at), t.Short(274, 6),
      t.Short(277, 3), t.Long(279, 160 * 120 * 3), t.Ascii(306, "2024:03:05 10:20:30"),
      t.Ascii(315, "Jane Doe"), t.Link(330, raw), t.Link(34665, exif), t.Link(34853, gps)};
  // The raw sub-directory: 640x480 at 12 bits, stored in 640*480*2 = 614400 bytes under CFA
  // photometric 32803.
  std::vector<TiffEntry> e1 = {t.Long(256, 640),   t.Long(257, 480),   t.Short(258, 12),
                               t.Short(259, 1),    t.Short(262, 32803), t.Ascii(270, "raw sensor data"),
                               t.Long(273, raw_at), t.Short(277, 1),    t.Long(279, 640 * 480 * 2)};
  // EXIF: exposure 1/250, f-number 28/10, ISO 400, a second date one second later, focal length
  // 50/1.
  std::vector<TiffEntry> e2 = {t.Rationals(33434, {1, 250}), t.Rationals(33437, {28, 10}), t.Short(34855, 400),
                               t.Ascii(36867, "2024:03:05 10:20:31"), t.Rationals(37386, {50, 1})};
  // GPS rationals are numerator, denominator pairs, which the test expects copied word for word
  // into gps_data.
  std::vector<TiffEntry> e3 = {t.Ascii(1, "N"), t.Rationals(2, {48, 1, 8, 1, 30, 1}), t.Ascii(3, "E"),
                               t.Rationals(4, {11, 1, 34, 1, 15, 1}), t.Bytes(5, 1, {0}),
                               t.Rationals(6, {520, 1}), t.Rationals(7, {10, 1, 20, 1, 30, 1}),
                               t.Ascii(18, "WGS-84"), t.Ascii(29, "2024:03:05")};
  TiffBuilder u(little);
  u.AddDirectory(e0, true);
  u.AddDirectory(e1, false);
  u.AddDirectory(e2, false);
  u.AddDirectory(e3, false);
  // Filling to raw_at plus the strip length with 0x55 keeps both the preview at 4096 and the whole
  // raw strip inside the file.
  std::vector<unsigned char> file = u.Build();
  file.resize(raw_at + 640 * 480 * 2, 0x55);
  if (raw_offset) *raw_offset = raw_at;
  return file;
}

class RawMetaTiffOrders : public ::testing::TestWithParam<bool> {};

// Runs once per byte order; every value must come out the same whether the builder wrote II or MM.
TEST_P(RawMetaTiffOrders, CameraTiffFillsIdentificationFields) {
  uint32_t raw_at = 0;
  RawTestContext t(CameraTiff(GetParam(), &raw_at));
  PrepareIdentify(t.ctx);
  ASSERT_EQ(rawd_choose_tiff_loader(t.ctx, 0), 1);
  rawd_context* c = t.ctx;
  // 0x4949 is "II" and 0x4D4D is "MM", the byte-order mark of the parsed file.
  EXPECT_EQ(c->byte_order, GetParam() ? 0x4949 : 0x4D4D);
  EXPECT_STREQ(c->make, "TestMaker");
  EXPECT_STREQ(c->model, "TM-1 Pro");
  EXPECT_STREQ(c->artist, "Jane Doe");
  EXPECT_STREQ(c->description, "raw sensor data");
  // Two counted directories: IFD0 and the raw sub-directory; the EXIF and GPS directories are read
  // but not counted.
  EXPECT_EQ(c->tiff_ifd_count, 2u);
  // The larger sub-directory is the raw image; the preview of IFD0 is the thumbnail.
  EXPECT_EQ(c->raw_width, 640);
  EXPECT_EQ(c->raw_height, 480);
  EXPECT_EQ(c->tiff_bps, 12u);
  EXPECT_EQ(c->tiff_compression, 1u);
  EXPECT_EQ(c->tiff_samples, 1u);
  EXPECT_EQ(c->data_offset, raw_at);
  EXPECT_EQ(c->thumb_width, 160);
  EXPECT_EQ(c->thumb_height, 120);
  EXPECT_EQ(c->thumb_offset, 4096u);
  EXPECT_EQ(c->thumb_length, 160u * 120 * 3);
  // The thumbnail format packs bits per sample below bit 5 and the sample count above it: 8 | 3 <<
  // 5 = 104.
  EXPECT_EQ(c->thumb_format, 8u | 3u << 5);
  EXPECT_EQ(c->tiff_orientation, 6);  // TIFF orientation 6 through the digit table
  EXPECT_EQ(c->raw_count, 1u);
  EXPECT_FLOAT_EQ(c->shutter, 1.0f / 250);
  EXPECT_FLOAT_EQ(c->aperture, 2.8f);
  EXPECT_FLOAT_EQ(c->iso_speed, 400);
  EXPECT_FLOAT_EQ(c->focal_length, 50);
  EXPECT_EQ(c->timestamp, LocalTime(2024, 3, 5, 10, 20, 31));  // EXIF date parsed last
  // GPS: reference letters, coordinates, altitude, time and texts.
  EXPECT_EQ(c->gps_data[29], unsigned('N'));
  EXPECT_EQ(c->gps_data[30], unsigned('E'));
  EXPECT_EQ(c->gps_data[31], 0u);
  const uint32_t latitude[6] = {48, 1, 8, 1, 30, 1}, longitude[6] = {11, 1, 34, 1, 15, 1};
  const uint32_t clock[6] = {10, 1, 20, 1, 30, 1};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(c->gps_data[i], latitude[i]);
    EXPECT_EQ(c->gps_data[6 + i], longitude[i]);
    EXPECT_EQ(c->gps_data[12 + i], clock[i]);
  }
  // Altitude 520/1 occupies slots 18 and 19; the two texts are read as characters starting at
  // slots 20 and 23.
  EXPECT_EQ(c->gps_data[18], 520u);
  EXPECT_EQ(c->gps_data[19], 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(c->gps_data + 20), "WGS-84");
  EXPECT_STREQ(reinterpret_cast<const char*>(c->gps_data + 23), "2024:03:05");
}

// Instantiates the suite for little-endian (true) and big-endian (false) files.
INSTANTIATE_TEST_SUITE_P(RawMetaByteOrder, RawMetaTiffOrders, ::testing::Values(true, false));

// One-directory TIFF of 300x200 samples with the strip at 2048; one sample is declared CFA
// (32803), three or more RGB (2). The strip length is 300*200*samples*bps/8, e.g. 90000 bytes for
// one 12-bit sample, and the padding makes the strip end exactly at the end of the file.
std::vector<unsigned char> SingleImageTiff(bool little, std::vector<TiffEntry> extra, unsigned bps,
                                           unsigned samples) {
  TiffBuilder t(little);
  std::vector<TiffEntry> e = {t.Long(256, 300), t.Long(257, 200), t.Shorts(258, std::vector<unsigned>(samples, bps)),
                              t.Short(259, 1), t.Short(262, samples >= 3 ? 2 : 32803), t.Long(273, 2048),
                              t.Short(277, samples), t.Long(279, 300 * 200 * samples * bps / 8)};
  for (TiffEntry& x : extra) e.push_back(x);
  t.AddDirectory(e, true);
  std::vector<unsigned char> file = t.Build();
  file.resize(2048 + 300 * 200 * samples * bps / 8, 0);
  return file;
}

// rawd_choose_tiff_loader returns 1 for all these files; only raw_count tells whether the image
// counts as raw. Editor names in tag 305 and an 8-bit four-sample image drop it to 0, while an
// unknown firmware string and 16-bit single-sample data keep 1.
TEST(RawMetaTiff, EditorOutputAndRgbaAreNotRaw) {
  struct Case {
    const char* software;
    unsigned bps, samples;
    unsigned expected_raw_count;
  };
  const Case cases[] = {
      {"Adobe Photoshop CS2", 12, 1, 0}, {"Digital Photo Professional", 12, 1, 0}, {"UFRaw 0.9", 12, 1, 0},
      {"Firmware 1.0", 12, 1, 1},       {nullptr, 8, 4, 0},                        {nullptr, 16, 1, 1}};
  for (const Case& k : cases) {
    TiffBuilder b(true);
    std::vector<TiffEntry> extra;
    if (k.software) extra.push_back(b.Ascii(305, k.software));
    RawTestContext t(SingleImageTiff(true, extra, k.bps, k.samples));
    PrepareIdentify(t.ctx);
    ASSERT_EQ(rawd_choose_tiff_loader(t.ctx, 0), 1);
    EXPECT_EQ(t.ctx->raw_count, k.expected_raw_count) << (k.software ? k.software : "no software");
  }
}

TEST(RawMetaTiff, WrongByteOrderMarkIsRefused) {
  std::vector<unsigned char> file = SingleImageTiff(true, {}, 12, 1);
  // The first two bytes now read "XI", which is neither byte-order mark, so the parser returns 0
  // before reading any directory.
  file[0] = 'X';
  RawTestContext t(file);
  PrepareIdentify(t.ctx);
  EXPECT_EQ(rawd_choose_tiff_loader(t.ctx, 0), 0);
  EXPECT_EQ(t.ctx->raw_width, 0);
}

TEST(RawMetaTiff, DngTagsSetVersionPatternLevelsAndArea) {
  TiffBuilder b(true);
  // Version bytes 1,2,0,0 pack into 0x01020000; a 2x2 CFA repeat with colours 0 1 1 2; white 4000;
  // two black levels; and a placeholder for the active area replaced below.
  std::vector<TiffEntry> extra = {
      b.Bytes(50706, 1, {1, 2, 0, 0}), b.Shorts(33421, {2, 2}), b.Bytes(33422, 1, {0, 1, 1, 2}),
      b.Long(50717, 4000), b.Shorts(50714, {60, 64}), b.Long(50829, 0)};
  // Active area: four longs (top, left, bottom, right).
  ByteWriter area(true);
  for (uint32_t v : {2u, 4u, 198u, 296u}) area.u32(v);
  // The placeholder's slot becomes a LONG entry of four values taken from the bytes of area.
  extra.back() = {50829, 4, 4, area.bytes(), -1};
  RawTestContext t(SingleImageTiff(true, extra, 16, 1));
  PrepareIdentify(t.ctx);
  ASSERT_EQ(rawd_choose_tiff_loader(t.ctx, 0), 1);
  rawd_context* c = t.ctx;
  EXPECT_EQ(c->dng_version, 0x01020000u);
  EXPECT_STREQ(c->make, "DNG");
  EXPECT_EQ(c->colour_count, 3);
  // Pattern R G / G B repeated: cells 0 1 1 2 over 16 cells.
  EXPECT_EQ(c->filter_pattern, 0x94949494u);
  EXPECT_EQ(c->saturation_level, 4000u);
  // The two black levels 60 and 64 average to 62.
  EXPECT_EQ(c->black_level, 62u);
  // The active area (2, 4, 198, 296) gives margins 2 and 4, height 198 - 2 = 196 and width 296 - 4
  // = 292.
  EXPECT_EQ(c->top_margin, 2);
  EXPECT_EQ(c->left_margin, 4);
  EXPECT_EQ(c->height, 196);
  EXPECT_EQ(c->width, 292);
}

TEST(RawMetaTiff, DirectoryChainStopsAtTenAndLoopsEnd) {
  // Eleven chained directories: only ten are read.
  TiffBuilder b(false);
  // Each directory chains to the next; the differing widths keep them distinct.
  for (int i = 0; i < 11; ++i) b.AddDirectory({b.Long(256, 10 + i), b.Long(257, 10)}, true);
  RawTestContext t(b.Build());
  PrepareIdentify(t.ctx);
  EXPECT_EQ(rawd_choose_tiff_loader(t.ctx, 0), 1);
  EXPECT_EQ(t.ctx->tiff_ifd_count, 10u);

  // A directory whose next link points back at itself ends as well.
  std::vector<unsigned char> loop = SingleImageTiff(true, {}, 12, 1);
  // Offset of IFD0's next-directory link: 8 header bytes, the 2-byte entry count, then eight
  // 12-byte entries.
  const size_t next_link = 8 + 2 + 12 * 8;
  // Writing 8 into the low byte of the little-endian link points it back at IFD0; the count still
  // ends at the cap of ten.
  loop[next_link] = 8;
  RawTestContext l(loop);
  PrepareIdentify(l.ctx);
  EXPECT_EQ(rawd_choose_tiff_loader(l.ctx, 0), 1);
  EXPECT_EQ(l.ctx->tiff_ifd_count, 10u);
}

TEST(RawMetaTiff, SonyA100RawDirectoryKeepsTheTableBound) {
  // The tenth directory holds the A100's raw-data link, which takes a directory place.
  TiffBuilder b(true);
  // Only IFD0 carries the model string; the eight filler directories make the one with tag 330 the
  // tenth.
  b.AddDirectory({b.Ascii(272, "DSLR-A100"), b.Long(256, 100), b.Long(257, 80)}, true);
  for (int i = 1; i < 9; ++i) b.AddDirectory({b.Long(256, 10), b.Long(257, 10)}, true);
  // 3872x2592 with tag 330 pointing at 4096, which the resize to 8192 keeps inside the file.
  b.AddDirectory({b.Long(256, 3872), b.Long(257, 2592), b.Long(330, 4096)}, true);
  std::vector<unsigned char> file = b.Build();
  file.resize(8192, 0);
  RawTestContext t(file);
  PrepareIdentify(t.ctx);
  EXPECT_EQ(rawd_choose_tiff_loader(t.ctx, 0), 1);
  // The tenth directory supplies the loader and raw size, while the directory count stays at its
  // cap.
  EXPECT_EQ(t.ctx->tiff_ifd_count, 10u);
  EXPECT_EQ(t.ctx->loader, rawd_sony_arw_loader);
  EXPECT_EQ(t.ctx->raw_width, 3872);
}

TEST(RawMetaTiff, HugeCountsAndOffsetsOutsideTheFileAreHarmless) {
  TiffBuilder b(true);
  TiffEntry make = b.Ascii(271, "Should not be read");
  make.count = 0xFFFFFFF0u;  // billions of characters at a real offset
  TiffEntry model = b.Ascii(272, "Far away model");
  // make and model follow the eight standard entries as the ninth and tenth.
  std::vector<unsigned char> file = SingleImageTiff(true, {make, model}, 12, 1);
  // Move the model's data offset far past the end.
  const size_t model_value = 8 + 2 + 12 * 9 + 8;
  // Little-endian F0 FF FF 7F is the offset 0x7FFFFFF0.
  file[model_value] = 0xF0, file[model_value + 1] = 0xFF, file[model_value + 2] = 0xFF, file[model_value + 3] = 0x7F;
  RawTestContext t(file);
  PrepareIdentify(t.ctx);
  EXPECT_EQ(rawd_choose_tiff_loader(t.ctx, 0), 1);
  // Whatever the count, make must end inside its buffer; the unreachable model stays empty and the
  // rest of the directory is still read, as raw_width 300 shows.
  EXPECT_LT(std::strlen(t.ctx->make), sizeof t.ctx->make);
  EXPECT_STREQ(t.ctx->model, "");
  EXPECT_EQ(t.ctx->raw_width, 300);
}

TEST(RawMetaTiff, TooManyEntriesEndTheDirectory) {
  std::vector<unsigned char> file = SingleImageTiff(true, {}, 12, 1);
  file[8] = 0x01, file[9] = 0x02;  // 513 entries
  RawTestContext t(file);
  PrepareIdentify(t.ctx);
  EXPECT_EQ(rawd_choose_tiff_loader(t.ctx, 0), 1);
  // The over-long directory yields no image size, so raw_width stays 0 though the call still
  // reports 1.
  EXPECT_EQ(t.ctx->raw_width, 0);
}

TEST(RawMetaReaders, TimestampPlainAndReversed) {
  const std::string date = "2023:12:31 23:59:58";
  RawTestContext plain(std::vector<unsigned char>(date.begin(), date.end()));
  // Flag 0 reads the 19 characters in file order.
  rawd_read_timestamp(plain.ctx, 0);
  EXPECT_EQ(plain.ctx->timestamp, LocalTime(2023, 12, 31, 23, 59, 58));
  const std::string reversed(date.rbegin(), date.rend());
  RawTestContext back(std::vector<unsigned char>(reversed.begin(), reversed.end()));
  // Flag 1 reads the same characters stored back to front and must give the same time.
  rawd_read_timestamp(back.ctx, 1);
  EXPECT_EQ(back.ctx->timestamp, LocalTime(2023, 12, 31, 23, 59, 58));
  RawTestContext junk(std::vector<unsigned char>(30, 'x'));
  rawd_read_timestamp(junk.ctx, 0);
  // Text that does not parse as a date leaves the timestamp at 0.
  EXPECT_EQ(junk.ctx->timestamp, 0);
}

TEST(RawMetaReaders, LinearTableRepeatsItsLastValue) {
  ByteWriter w(true);
  for (unsigned v : {0u, 10u, 20u, 4000u}) w.u16(v);
  RawTestContext t(w.bytes());
  t.ctx->byte_order = 0x4949;
  // Four entries fill tone_curve[0..3]; every later entry through 4095 takes the last value 4000,
  // which also becomes the saturation level.
  rawd_read_linear_table(t.ctx, 4);
  EXPECT_EQ(t.ctx->tone_curve[1], 10);
  EXPECT_EQ(t.ctx->tone_curve[3], 4000);
  EXPECT_EQ(t.ctx->tone_curve[4095], 4000);
  EXPECT_EQ(t.ctx->saturation_level, 4000u);
  rawd_read_linear_table(t.ctx, 0);  // nothing to repeat: unchanged
  EXPECT_EQ(t.ctx->saturation_level, 4000u);
}

TEST(RawMetaReaders, ByteOrderGuessFollowsSmoothData) {
  for (bool little : {true, false}) {
    ByteWriter w(little);
    // A ramp rising by 3: in the wrong order 1000 (0x03E8) reads as 0xE803 = 59395 and 1003 as
    // 0xEB03 = 60163, a step of 768, so only the right order looks smooth.
    for (unsigned i = 0; i < 64; ++i) w.u16(1000 + i * 3);
    RawTestContext t(w.bytes());
    EXPECT_EQ(rawd_guess_byte_order(t.ctx, 64), little ? 0x4949 : 0x4D4D);
  }
}

// IFD0 names a make and links to an EXIF directory that holds the note bytes as an UNDEFINED (type
// 7) MakerNote, tag 37500.
std::vector<unsigned char> MakerNoteExif(const std::vector<unsigned char>& note) {
  TiffBuilder b(true);
  b.AddDirectory({b.Ascii(271, "Canon"), b.Link(34665, 1)}, true);
  b.AddDirectory({b.Bytes(37500, 7, note)}, false);
  return b.Build();
}

TEST(RawMetaMakerNotes, PlainNoteGivesIdAndShotNumber) {
  // A note without a header: a directory straight away (camera id and shot counter).
  ByteWriter n(true);
  // Two LONG entries of count 1 with their values inline, then a zero next link ending the note.
  n.u16(2);
  n.u16(16), n.u16(4), n.u32(1), n.u32(0x80000236);
  n.u16(8), n.u16(4), n.u32(1), n.u32(4321);
  n.u32(0);
  RawTestContext t(MakerNoteExif(n.bytes()));
  PrepareIdentify(t.ctx);
  ASSERT_EQ(rawd_choose_tiff_loader(t.ctx, 0), 1);
  EXPECT_EQ(t.ctx->camera_id, 0x80000236u);
  EXPECT_EQ(t.ctx->shot_number, 4321u);
  // The note used the file's own little-endian order, so byte_order is unchanged.
  EXPECT_EQ(t.ctx->byte_order, 0x4949);
}

TEST(RawMetaMakerNotes, NikonHeaderNoteHasItsOwnByteOrder) {
  ByteWriter n(false);
  // A terminated name and four version bytes make the ten-byte header; right after it a big-endian
  // TIFF header starts, and its directory offset 8 counts from that header.
  n.text("Nikon", true);
  n.u8(2), n.u8(0x10), n.u8(0), n.u8(0);  // version bytes: ten bytes of header in total
  n.text("MM", false);
  n.u16(42);
  n.u32(8);
  n.u16(1);
  // One SHORT entry of count 2 holds 0 and 800; the expected ISO is the second value.
  n.u16(2), n.u16(3), n.u32(2), n.u16(0), n.u16(800);
  n.u32(0);
  TiffBuilder b(true);
  b.AddDirectory({b.Ascii(271, "NIKON CORPORATION"), b.Link(34665, 1)}, true);
  b.AddDirectory({b.Bytes(37500, 7, n.bytes())}, false);
  RawTestContext t(b.Build());
  PrepareIdentify(t.ctx);
  ASSERT_EQ(rawd_choose_tiff_loader(t.ctx, 0), 1);
  EXPECT_FLOAT_EQ(t.ctx->iso_speed, 800);
  EXPECT_EQ(t.ctx->byte_order, 0x4949);  // restored after the note
}

TEST(RawMetaMakerNotes, SelfNestingNoteEnds) {
  // A note whose sub-note tag points back at the note itself.
  ByteWriter n(true);
  n.u16(1);
  n.u16(8256), n.u16(4), n.u32(1), n.u32(0);  // offset patched below
  n.u32(0);
  TiffBuilder b(true);
  b.AddDirectory({b.Link(34665, 1)}, true);
  b.AddDirectory({b.Bytes(37500, 7, n.bytes())}, false);
  std::vector<unsigned char> file = b.Build();
  // Find the note in the file and point its sub-note at itself.
  const std::vector<unsigned char>& note = n.bytes();
  auto it = std::search(file.begin(), file.end(), note.begin(), note.end());
  ASSERT_NE(it, file.end());
  const uint32_t at = static_cast<uint32_t>(it - file.begin());
  // The value field sits 10 bytes into the note, past the 2-byte count and the entry's tag, type
  // and count; memcpy writes the offset in host order.
  std::memcpy(&file[at + 10], &at, 4);
  RawTestContext t(file);
  PrepareIdentify(t.ctx);
  // Passing means the parse ends; no field is checked.
  EXPECT_EQ(rawd_choose_tiff_loader(t.ctx, 0), 1);
}

// A CIFF heap: names, sizes, camera id, date and exposure in the main heap, and the shot
// counter in a nested heap.
std::vector<unsigned char> CiffFile(unsigned record_count_override = 0) {
  // CIFF header: byte order, heap start 26, the signature, then padding up to the heap.
  ByteWriter w(true);
  w.text("II", false);
  w.u32(26);
  w.text("HEAPCCDR", false);
  w.pad_to(26);
  const size_t heap = w.size();
  // Sub-heap first: one record holding the shot counter in its length field.
  const size_t sub = w.size();
  w.u16(1);
  w.u16(0x5817), w.u32(777), w.u32(0);
  // A heap ends with its table's offset relative to the heap; 0 here makes the sub-heap's single
  // record table start the sub-heap.
  w.u32(0);  // table offset, relative to the sub-heap: the table starts it
  const size_t sub_length = w.size() - sub;
  const size_t names = w.size();
  // The two names with terminators take 6 + 19 = 25 bytes, the length given to record 0x080A.
  w.text("Canon");
  w.text("Canon PowerShot G2");
  const size_t sizes = w.size();
  // A leading zero word, then width 2272 and height 1704.
  w.u16(0), w.u16(2272), w.u16(1704);
  const size_t exposure = w.size();
  w.u32(0);
  w.u16(160);  // ISO 50 * 2^(160/32 - 4) = 100
  w.u16(0);
  w.u16(192);                        // aperture 2^(192/64) = 8
  w.u16(static_cast<uint16_t>(-256));  // shutter 2^(256/32) = 256... as 2^-(-8)
  w.u16(0), w.u16(3);
  // The exposure block: 4 bytes, six 16-bit fields and 40 of padding, 56 bytes in all, the length
  // of record 0x102A.
  w.pad_to(w.size() + 40);
  const size_t table = w.size();
  w.u16(record_count_override ? record_count_override : 5);
  // Each table record is type, length and an offset relative to the main heap.
  auto record = [&](unsigned type, uint32_t length, size_t data) {
    w.u16(type), w.u32(length), w.u32(static_cast<uint32_t>(data - heap));
  };
  record(0x300A, static_cast<uint32_t>(sub_length), sub);
  record(0x080A, 25, names);
  record(0x1031, 6, sizes);
  record(0x102A, 56, exposure);
  // This record carries the camera id in its length field and points at the heap start.
  record(0x5834, 0x01140000, heap);
  // The main heap's last four bytes give its table's offset, which the parser finds from the
  // heap's end.
  w.u32(static_cast<uint32_t>(table - heap));
  return w.bytes();
}

TEST(RawMetaCiff, HeapFillsNamesSizesShotData) {
  std::vector<unsigned char> file = CiffFile();
  RawTestContext t(file);
  PrepareIdentify(t.ctx);
  t.ctx->byte_order = 0x4949;
  // The heap spans offset 26 to the end of the file.
  rawd_parse_ciff(t.ctx, 26, int64_t(file.size()) - 26);
  rawd_context* c = t.ctx;
  EXPECT_STREQ(c->make, "Canon");
  EXPECT_STREQ(c->model, "Canon PowerShot G2");
  EXPECT_EQ(c->raw_width, 2272);
  EXPECT_EQ(c->raw_height, 1704);
  EXPECT_EQ(c->camera_id, 0x01140000u);
  EXPECT_EQ(c->shot_number, 777u);
  EXPECT_FLOAT_EQ(c->iso_speed, 100);
  EXPECT_FLOAT_EQ(c->aperture, 8);
  EXPECT_FLOAT_EQ(c->shutter, 256);
}

TEST(RawMetaCiff, MoreThanHundredRecordsAreIgnored) {
  std::vector<unsigned char> file = CiffFile(101);
  RawTestContext t(file);
  PrepareIdentify(t.ctx);
  t.ctx->byte_order = 0x4949;
  // 101 exceeds the limit of 100 records, so no record of the main heap is read.
  rawd_parse_ciff(t.ctx, 26, int64_t(file.size()) - 26);
  EXPECT_STREQ(t.ctx->make, "");
  EXPECT_EQ(t.ctx->raw_width, 0);
}

// A JPEG whose APP1 segment holds a TIFF block (after "Exif\0\0").
std::vector<unsigned char> ExifJpeg() {
  TiffBuilder b(false);
  b.AddDirectory({b.Ascii(271, "JpegMaker")}, true);
  std::vector<unsigned char> block = b.Build();
  std::vector<unsigned char> file = {0xFF, 0xD8, 0xFF, 0xE1};
  // The APP1 length counts its own two bytes and the six bytes of "Exif\0\0" besides the TIFF
  // block.
  const size_t length = block.size() + 8;
  file.push_back(static_cast<unsigned char>(length >> 8));
  file.push_back(static_cast<unsigned char>(length & 0xFF));
  for (char ch : std::string("Exif\0\0", 6)) file.push_back(static_cast<unsigned char>(ch));
  file.insert(file.end(), block.begin(), block.end());
  // A start-of-scan marker ends the segment walk.
  file.insert(file.end(), {0xFF, 0xDA, 0, 2});
  return file;
}

TEST(RawMetaJpeg, ExifSegmentIsReadAsTiff) {
  std::vector<unsigned char> file = ExifJpeg();
  RawTestContext t(file);
  PrepareIdentify(t.ctx);
  EXPECT_EQ(rawd_parse_jpeg_markers(t.ctx, 0), 1);
  EXPECT_STREQ(t.ctx->make, "JpegMaker");
  RawTestContext not_jpeg(std::vector<unsigned char>(16, 0));
  // Sixteen zero bytes lack the JPEG start marker, so the call returns 0.
  EXPECT_EQ(rawd_parse_jpeg_markers(not_jpeg.ctx, 0), 0);
}

TEST(RawMetaContainers, FujiDirectory) {
  ByteWriter w(false);
  // A big-endian count of 3 entries, each a tag, a byte length and that many bytes of data.
  w.u32(3);
  w.u16(0x100), w.u16(4), w.u16(2000), w.u16(3000);
  w.u16(0x121), w.u16(4), w.u16(1400), w.u16(4284);
  // The first three multiplier words land in slots 1, 0 and 3, as the checks below expect.
  w.u16(0x2FF0), w.u16(8), w.u16(300), w.u16(400), w.u16(500), w.u16(600);
  RawTestContext t(w.bytes());
  t.ctx->byte_order = 0x4D4D;
  rawd_parse_fuji(t.ctx, 0);
  EXPECT_EQ(t.ctx->raw_height, 2000);
  EXPECT_EQ(t.ctx->raw_width, 3000);
  EXPECT_EQ(t.ctx->height, 1400);
  EXPECT_EQ(t.ctx->width, 4287);
  EXPECT_FLOAT_EQ(t.ctx->camera_multipliers[1], 300);
  EXPECT_FLOAT_EQ(t.ctx->camera_multipliers[0], 400);
  EXPECT_FLOAT_EQ(t.ctx->camera_multipliers[3], 500);

  ByteWriter big(false);
  // A count of 256 makes the parser skip the directory, so raw_height stays 0.
  big.u32(256);
  big.u16(0x100), big.u16(4), big.u16(2000), big.u16(3000);
  RawTestContext ignored(big.bytes());
  ignored.ctx->byte_order = 0x4D4D;
  rawd_parse_fuji(ignored.ctx, 0);
  EXPECT_EQ(ignored.ctx->raw_height, 0);
}

TEST(RawMetaContainers, PhaseOneWithoutRawMarkLeavesFileAlone) {
  ByteWriter w(true);
  w.text("IIII", false);
  // "xxxx" stands where the raw mark belongs; the parser resets the format to 0 and leaves byte
  // order and make alone.
  w.text("xxxx", false);
  w.u32(16);
  w.pad_to(64);
  RawTestContext t(w.bytes());
  t.ctx->byte_order = 0x1234;
  t.ctx->phase_one.format = 9;
  rawd_parse_phase_one(t.ctx, 0);
  EXPECT_EQ(t.ctx->phase_one.format, 0);
  EXPECT_EQ(t.ctx->byte_order, 0x1234);
  EXPECT_STREQ(t.ctx->make, "");
}

TEST(RawMetaContainers, PhaseOneBlock) {
  ByteWriter w(true);
  w.text("IIII", false);
  w.u32(0x52617700);  // "Raw" in the top three bytes
  // The directory starts at offset 16.
  w.u32(16);
  w.pad_to(16);
  // Directory head: four entries, then a zero word; each entry is tag, type, size and data.
  w.u32(4), w.u32(0);
  auto entry = [&](uint32_t tag, uint32_t data) { w.u32(tag), w.u32(4), w.u32(4), w.u32(data); };
  entry(0x108, 4000);
  entry(0x109, 5488);
  entry(0x10E, 2);
  entry(0x10F, 0x1000);
  RawTestContext t(w.bytes());
  rawd_parse_phase_one(t.ctx, 0);
  EXPECT_EQ(t.ctx->raw_width, 4000);
  EXPECT_EQ(t.ctx->raw_height, 5488);
  EXPECT_EQ(t.ctx->phase_one.format, 2);
  EXPECT_EQ(t.ctx->data_offset, 0x1000u);
  EXPECT_STREQ(t.ctx->make, "Phase One");
  EXPECT_STREQ(t.ctx->model, "H 25");
  EXPECT_EQ(t.ctx->saturation_level, 0xFFFFu);
}

// Header "FOVb" with the flip word at 36, an image section at 64 with width and height 16 bytes
// in, a section directory with one IMAG entry, and the file's last word pointing at that
// directory.
std::vector<unsigned char> FoveonFile(bool good_header) {
  ByteWriter w(true);
  w.text("FOVb", false);
  w.pad_to(36);
  w.u32(0);  // flip
  w.pad_to(64);
  const uint32_t image = static_cast<uint32_t>(w.size());
  w.text(good_header ? "SECI" : "SECx", false);
  w.pad_to(image + 16);
  w.u32(1512), w.u32(1008);
  w.pad_to(image + 64);
  const uint32_t dir = static_cast<uint32_t>(w.size());
  w.text("SECd", false);
  w.u32(0), w.u32(1);
  w.u32(image), w.u32(64);
  w.text("IMAG", false);
  w.u32(dir);
  return w.bytes();
}

TEST(RawMetaContainers, FoveonSections) {
  RawTestContext good(FoveonFile(true));
  rawd_parse_foveon(good.ctx);
  EXPECT_EQ(good.ctx->is_foveon, 1u);
  EXPECT_EQ(good.ctx->raw_width, 1512);
  EXPECT_EQ(good.ctx->raw_height, 1008);
  // The image data starts 24 bytes past the image section at 64.
  EXPECT_EQ(good.ctx->data_offset, 64u + 24);
  RawTestContext bad(FoveonFile(false));
  rawd_parse_foveon(bad.ctx);
  // A section not headed SECI is rejected.
  EXPECT_EQ(bad.ctx->is_foveon, 0u);
  EXPECT_EQ(bad.ctx->raw_width, 0);
}

TEST(RawMetaContainers, MinoltaBlocks) {
  ByteWriter w(false);
  w.u8(0), w.text("MRM", false);
  // Outer block length 48; each block is a zero byte, a three-letter name and the length of the
  // data that follows.
  w.u32(48);
  // PRD block, 16 bytes: 8 unread, height, width, then 4 more.
  w.u8(0), w.text("PRD", false), w.u32(16);
  w.pad_to(w.size() + 8);
  w.u16(1544), w.u16(2056);
  w.pad_to(w.size() + 4);
  // WBG block, 12 bytes: 4 unread, then four multipliers that land in slots 0, 1, 3, 2.
  w.u8(0), w.text("WBG", false), w.u32(12);
  w.pad_to(w.size() + 4);
  w.u16(100), w.u16(200), w.u16(300), w.u16(400);
  w.pad_to(64);
  RawTestContext t(w.bytes());
  t.ctx->byte_order = 0x4949;
  rawd_parse_minolta(t.ctx, 0);
  EXPECT_EQ(t.ctx->raw_height, 1544);
  EXPECT_EQ(t.ctx->raw_width, 2056);
  EXPECT_FLOAT_EQ(t.ctx->camera_multipliers[0], 100);
  EXPECT_FLOAT_EQ(t.ctx->camera_multipliers[1], 200);
  EXPECT_FLOAT_EQ(t.ctx->camera_multipliers[3], 300);
  EXPECT_FLOAT_EQ(t.ctx->camera_multipliers[2], 400);
  // The blocks are big-endian, yet the caller's byte order is left as it was.
  EXPECT_EQ(t.ctx->byte_order, 0x4949);
}

TEST(RawMetaContainers, RiffDateText) {
  ByteWriter w(true);
  const std::string date = "Sat Mar 05 10:20:30 2022";
  w.text("RIFF", false);
  // RIFF length: form type 4, chunk header 8, then the date text with its terminator.
  w.u32(static_cast<uint32_t>(4 + 8 + date.size() + 1));
  w.text("AVI ", false);
  w.text("IDIT", false);
  w.u32(static_cast<uint32_t>(date.size() + 1));
  w.text(date);
  RawTestContext t(w.bytes());
  rawd_parse_riff(t.ctx);
  EXPECT_EQ(t.ctx->timestamp, LocalTime(2022, 3, 5, 10, 20, 30));
}

TEST(RawMetaContainers, ExternalJpegNeedsAnEightPlusFourName) {
  RawTestContext t;
  t.ctx->input_name = "CxRasterRAW";
  parse_external_jpeg(t.ctx);  // no extension: nothing is opened, nothing reported
  EXPECT_EQ(t.ctx->timestamp, 0);
  // io_ops still points at the test stream's operations, so no other file was opened.
  EXPECT_EQ(t.ctx->io_ops, RawTestStream::Ops());
}

std::vector<unsigned char> CineFile(uint32_t cfa_code) {
  ByteWriter w(true);
  w.text("CI", false);
  w.pad_to(4);
  w.u16(2);
  w.pad_to(20);
  w.u32(3);                        // images
  w.u32(64), w.u32(128), w.u32(1800);  // header, setup, image offsets
  w.u32(1000), w.u32(2000);        // time stamps
  w.pad_to(68);
  // Width 1280 and height 720, then two shorts.
  w.u32(1280), w.u32(720), w.u16(0), w.u16(16);
  w.pad_to(128 + 792);
  w.u32(650);
  w.pad_to(w.size() + 12);
  // cfa_code chooses the filter pattern; 3 is accepted and 7 refused by the test below.
  w.u32(cfa_code);
  w.pad_to(w.size() + 72);
  w.u32(90);
  w.u32(0x3F800000), w.u32(0x40000000);  // 1.0f, 2.0f
  w.u32(12);
  w.pad_to(w.size() + 668);
  w.u32(5000000);  // 5 ms in nanoseconds
  w.pad_to(1800);
  // Image offset table at 1800: for each image an offset 4096 + i*100 and a zero word.
  for (uint32_t i = 0; i < 3; ++i) w.u32(4096 + i * 100), w.u32(0);
  return w.bytes();
}

TEST(RawMetaContainers, CineHeaderAndFilterCode) {
  RawTestContext t(CineFile(3));
  // opt_shot 1 selects the second image.
  t.ctx->opt_shot = 1;
  rawd_parse_cine(t.ctx);
  rawd_context* c = t.ctx;
  EXPECT_EQ(c->raw_count, 3u);
  EXPECT_EQ(c->raw_width, 1280);
  EXPECT_EQ(c->raw_height, 720);
  EXPECT_STREQ(c->make, "CINE");
  EXPECT_STREQ(c->model, "650");
  EXPECT_EQ(c->filter_pattern, 0x94949494u);
  EXPECT_EQ(c->flip, 7);
  EXPECT_FLOAT_EQ(c->camera_multipliers[0], 1);
  EXPECT_FLOAT_EQ(c->camera_multipliers[2], 2);
  // 4095 = 2^12 - 1, matching the 12 written after the multipliers.
  EXPECT_EQ(c->saturation_level, 4095u);
  EXPECT_FLOAT_EQ(c->shutter, 0.005f);
  // The timestamp is the second time-stamp word, 2000.
  EXPECT_EQ(c->timestamp, 2000);
  EXPECT_EQ(c->data_offset, 4096u + 100 + 8);  // second image
  RawTestContext other(CineFile(7));
  rawd_parse_cine(other.ctx);
  // CFA code 7 is not accepted, so raw_count stays 0.
  EXPECT_EQ(other.ctx->raw_count, 0u);
}

TEST(RawMetaContainers, SmalRolleiAndSinarHeaders) {
  {
    ByteWriter w(true);
    // Version 9, size 64, data offset 40, height 480, width 640.
    w.u16(0), w.u8(9), w.u32(64), w.u32(40), w.u16(480), w.u16(640);
    w.pad_to(64);
    RawTestContext t(w.bytes());
    rawd_parse_smal(t.ctx, 0, 64);
    EXPECT_STREQ(t.ctx->make, "SMaL");
    EXPECT_STREQ(t.ctx->model, "v9 640x480");
    EXPECT_EQ(t.ctx->data_offset, 40u);
    RawTestContext wrong_size(w.bytes());
    // A declared size other than the header's 64 refuses the file.
    rawd_parse_smal(wrong_size.ctx, 0, 65);
    EXPECT_STREQ(wrong_size.ctx->make, "");
  }
  {
    const std::string header = "DSC-Image\nDAT =01.02.2021\nTIM =03:04:05\nHDR =512\nX  =1000\nY  =800\n"
                               "TX =100\nTY =80\nEOHD\n";
    RawTestContext t(std::vector<unsigned char>(header.begin(), header.end()));
    rawd_parse_rollei(t.ctx);
    // Keys stand before the '=' including their blanks ("DAT ", "X  ").
    EXPECT_STREQ(t.ctx->make, "Rollei");
    EXPECT_STREQ(t.ctx->model, "d530flex");
  }
  {
    ByteWriter w(true);
    w.text("PWAD", false);
    // Two directory entries from 16: offset, a zero word, a four-letter name, a zero word.
    w.u32(2), w.u32(16);
    w.pad_to(16);
    w.u32(64), w.u32(0), w.text("META", false), w.u32(0);
    w.u32(1024), w.u32(0), w.text("RAW0", false), w.u32(0);
    w.pad_to(64 + 20);
    std::string names = "Sinar Hy6 back";
    names.resize(64, '\0');
    w.text(names, false);
    // Twenty bytes into the META block come 64 bytes of names, then width, height, a zero word,
    // thumbnail width and height.
    w.u16(4080), w.u16(5440), w.u32(0), w.u16(136), w.u16(102);
    RawTestContext t(w.bytes());
    rawd_parse_sinar_ia(t.ctx);
    // The name text splits into make and model at its first space.
    EXPECT_STREQ(t.ctx->make, "Sinar");
    EXPECT_STREQ(t.ctx->model, "Hy6 back");
    EXPECT_EQ(t.ctx->raw_width, 4080);
    EXPECT_EQ(t.ctx->raw_height, 5440);
    EXPECT_EQ(t.ctx->thumb_width, 136);
    EXPECT_EQ(t.ctx->data_offset, 1024u);
    EXPECT_EQ(t.ctx->meta_offset, 64u);
    EXPECT_EQ(t.ctx->saturation_level, 0x3FFFu);
  }
}

TEST(RawMetaContainers, KodakDirectoryMultipliersAndIso) {
  TiffBuilder b(true);
  ByteWriter wb(true);
  wb.pad_to(40);
  // Shorts at 40 hold 1024, 2048 and 4096; the expected multipliers are the middle one divided by
  // each: 2, 1, 0.5.
  wb.u16(1024), wb.u16(2048), wb.u16(4096);
  wb.pad_to(72);
  // Tag 33424 links IFD0 to the private directory.
  b.AddDirectory({b.Link(33424, 1)}, true);
  b.AddDirectory({b.Bytes(1021, 7, wb.bytes()), b.Long(6020, 200)}, false);
  RawTestContext t(b.Build());
  PrepareIdentify(t.ctx);
  ASSERT_EQ(rawd_choose_tiff_loader(t.ctx, 0), 1);
  EXPECT_FLOAT_EQ(t.ctx->camera_multipliers[0], 2);
  EXPECT_FLOAT_EQ(t.ctx->camera_multipliers[1], 1);
  EXPECT_FLOAT_EQ(t.ctx->camera_multipliers[2], 0.5f);
  EXPECT_FLOAT_EQ(t.ctx->iso_speed, 200);
}

TEST(RawMetaLoaders, SinarFourShotsCombineIntoFullColour) {
  // Four 4x4 shots of 16-bit samples; sample value = shot * 1000 + raw row * 10 + raw col.
  ByteWriter w(true);
  // From byte 16 come the four shots' offsets; each shot is 4 x 4 x 2 = 32 bytes, starting at 64.
  w.pad_to(16);
  for (uint32_t s = 0; s < 4; ++s) w.u32(64 + s * 32);
  w.pad_to(64);
  for (unsigned s = 0; s < 4; ++s)
    for (unsigned r = 0; r < 4; ++r)
      for (unsigned c = 0; c < 4; ++c) w.u16(s * 1000 + r * 10 + c);
  RawTestContext t(w.bytes());
  rawd_context* c = t.ctx;
  c->byte_order = 0x4949;
  // data_offset points at the offset table, not at the samples.
  c->data_offset = 16;
  c->raw_width = c->raw_height = 4;
  c->width = c->height = 3;
  c->filter_pattern = 0x94949494;
  c->saturation_level = 0xFFFF;
  // Expected pixels, worked out with the pattern before the loader clears it.
  uint16_t expected[9][4] = {};
  for (int s = 0; s < 4; ++s)
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) {
        // Shot s is shifted by (s >> 1 & 1, s & 1): shot 3 reads raw row + 1 and col + 1, so 4x4
        // shots yield a 3x3 picture.
        const int raw_row = row + (s >> 1 & 1), raw_col = col + (s & 1);
        // Where two shots fill the same channel, the later shot's value stands in expected.
        expected[row * 3 + col][rawd_filter_colour(c, raw_row, raw_col)] =
            static_cast<uint16_t>(s * 1000 + raw_row * 10 + raw_col);
      }
  sinar_4shot_load_raw(c);
  ASSERT_NE(c->image, nullptr);
  EXPECT_EQ(c->image_width, 3);
  EXPECT_EQ(c->image_height, 3);
  EXPECT_EQ(c->filter_pattern, 0u);
  for (int i = 0; i < 9; ++i)
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(c->image[i][ch], expected[i][ch]) << i << " " << ch;
}

TEST(RawMetaContainers, LeafPacketsGiveThumbnailAndProfile) {
  ByteWriter w(false);
  // Each packet: "PKTS", a zero word, a 40-byte name and the payload size, then the payload.
  auto packet = [&](const char* name, uint32_t size) {
    w.text("PKTS", false);
    w.u32(0);
    std::string n = name;
    n.resize(40, '\0');
    w.text(n, false);
    w.u32(size);
  };
  packet("JPEG_preview_data", 8);
  const size_t preview = w.size();
  w.u8(0xFF), w.u8(0xD8), w.pad_to(preview + 8);
  packet("icc_camera_profile", 16);
  const size_t profile = w.size();
  w.pad_to(profile + 16);
  RawTestContext t(w.bytes());
  t.ctx->byte_order = 0x4D4D;
  rawd_parse_leaf_mos(t.ctx, 0);
  // thumb_offset and profile_offset point at the payloads, just past each packet header.
  EXPECT_EQ(t.ctx->thumb_offset, preview);
  EXPECT_EQ(t.ctx->thumb_length, 8u);
  EXPECT_EQ(t.ctx->profile_offset, profile);
  EXPECT_EQ(t.ctx->profile_length, 16u);
}

// Fuzz-style robustness: mutated structures must never crash, hang or read out of bounds
// (ASan and UBSan watch the run); each parse must finish quickly.
struct FuzzBase {
  const char* name;
  std::vector<unsigned char> bytes;
  // parse receives the file size after mutation, which parsers that take a length need.
  std::function<void(rawd_context*, int64_t size)> parse;
};

// Caps the length at n; shorter input is returned whole.
std::vector<unsigned char> Truncated(std::vector<unsigned char> b, size_t n) {
  b.resize(std::min(b.size(), n));
  return b;
}

std::vector<FuzzBase> FuzzBases() {
  std::vector<FuzzBase> bases;
  auto tiff = [](rawd_context* c, int64_t) { rawd_choose_tiff_loader(c, 0); };
  // 8192 + 64 keeps all structures and the start of the raw strip instead of the whole 614400-byte
  // strip.
  bases.push_back({"tiff-le", Truncated(CameraTiff(true), 8192 + 64), tiff});
  bases.push_back({"tiff-be", Truncated(CameraTiff(false), 8192 + 64), tiff});
  {
    ByteWriter n(true);
    // Four note entries whose data offsets of 8 aim back inside the note; tag 8256 is the sub-note
    // tag of the self-nesting test.
    n.u16(4);
    n.u16(4), n.u16(3), n.u32(30), n.u32(60);
    n.u16(8256), n.u16(4), n.u32(1), n.u32(8);
    n.u16(3585), n.u16(7), n.u32(200), n.u32(8);
    n.u16(8224), n.u16(4), n.u32(1), n.u32(8);
    n.u32(0);
    n.pad_to(300);
    bases.push_back({"makernote", MakerNoteExif(n.bytes()), tiff});
  }
  {
    // A directory with an enciphered private block (parsed from a deciphered copy).
    TiffBuilder b(true);
    // Tags 29184 and 29185 give the block's offset 512 and length 96; a third private tag holds
    // 0x12345678.
    b.AddDirectory({b.Long(256, 64), b.Long(257, 48), b.Long(29184, 512), b.Long(29185, 96),
                    b.Long(29217, 0x12345678)},
                   true);
    std::vector<unsigned char> file = b.Build();
    file.resize(512, 0);
    // The block itself is a two-entry directory padded to 96 bytes.
    ByteWriter block(true);
    block.u16(2);
    block.u16(256), block.u16(4), block.u32(1), block.u32(99);
    block.u16(271), block.u16(2), block.u32(20), block.u32(0);
    block.pad_to(96);
    file.insert(file.end(), block.bytes().begin(), block.bytes().end());
    bases.push_back({"private-block", file, tiff});
  }
  bases.push_back({"jpeg", ExifJpeg(), [](rawd_context* c, int64_t) { rawd_parse_jpeg_markers(c, 0); }});
  bases.push_back({"ciff", CiffFile(), [](rawd_context* c, int64_t size) {
                     c->byte_order = 0x4949;
                     rawd_parse_ciff(c, 26, size - 26);
                   }});
  bases.push_back({"foveon", FoveonFile(true), [](rawd_context* c, int64_t) { rawd_parse_foveon(c); }});
  {
    ByteWriter w(false);
    w.u8(0), w.text("MRM", false);
    w.u32(48);
    // A TTW block wrapping a big-endian TIFF directory.
    w.u8(0), w.text("TTW", false), w.u32(40);
    TiffBuilder b(false);
    b.AddDirectory({b.Long(256, 100), b.Long(257, 80), b.Short(258, 12)}, true);
    for (unsigned char x : b.Build()) w.u8(x);
    bases.push_back({"minolta", w.bytes(), [](rawd_context* c, int64_t) { rawd_parse_minolta(c, 0); }});
  }
  {
    ByteWriter w(true);
    w.text("RIFF", false), w.u32(60), w.text("AVI ", false);
    w.text("LIST", false), w.u32(40), w.text("ncdt", false);
    w.text("nctg", false), w.u32(28);
    // An nctg record: tag 19, length 20, then a terminated date text.
    w.u16(19), w.u16(20), w.text("2020:01:02 03:04:05", true);
    bases.push_back({"riff", w.bytes(), [](rawd_context* c, int64_t) { rawd_parse_riff(c); }});
  }
  {
    ByteWriter w(false);
    w.u32(2);
    w.u16(0x100), w.u16(4), w.u16(2000), w.u16(3000);
    // A one-byte entry 0x130 holding 0x80.
    w.u16(0x130), w.u16(1), w.u8(0x80);
    bases.push_back({"fuji", w.bytes(), [](rawd_context* c, int64_t) {
                       c->byte_order = 0x4D4D;
                       rawd_parse_fuji(c, 0);
                     }});
  }
  {
    ByteWriter w(true);
    w.text("IIII", false), w.u32(0x52617700), w.u32(16), w.pad_to(16);
    w.u32(3), w.u32(0);
    // Three entries; their data offsets 64 and 100 lie inside the 140-byte structure.
    w.u32(0x106), w.u32(4), w.u32(36), w.u32(64);
    w.u32(0x301), w.u32(2), w.u32(16), w.u32(100);
    w.u32(0x108), w.u32(4), w.u32(4), w.u32(100);
    w.pad_to(140);
    bases.push_back({"phaseone", w.bytes(), [](rawd_context* c, int64_t) { rawd_parse_phase_one(c, 0); }});
  }
  {
    ByteWriter w(false);
    w.text("PKTS", false), w.u32(0);
    std::string name = "JPEG_preview_data";
    name.resize(40, '\0');
    // The declared 60-byte payload encloses a second packet header.
    w.text(name, false), w.u32(60);
    w.text("PKTS", false), w.u32(0);
    std::string inner = "icc_camera_to_tone_matrix";
    inner.resize(40, '\0');
    w.text(inner, false), w.u32(36);
    w.pad_to(200);
    bases.push_back({"leaf", w.bytes(), [](rawd_context* c, int64_t) { rawd_parse_leaf_mos(c, 0); }});
  }
  return bases;
}

void Mutate(std::vector<unsigned char>& b, std::mt19937& rng) {
  if (b.empty()) return;
  // Boundary values: zero and one, byte and short limits, both sides of the signed 32-bit edge,
  // and near-maximum counts.
  static const uint32_t kInteresting[] = {0, 1, 0x7F, 0xFF, 0x100, 0x200, 0x201, 0x3E8, 0xFFFF,
                                          0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFF0u, 0xFFFFFFFFu};
  const int ops = 1 + static_cast<int>(rng() % 6);
  for (int i = 0; i < ops && !b.empty(); ++i) {
    const size_t at = rng() % b.size();
    switch (rng() % 5) {
      case 0: b[at] ^= static_cast<unsigned char>(1u << (rng() % 8)); break;
      case 1: b[at] = static_cast<unsigned char>(rng()); break;
      case 2: {  // a count or offset of an interesting size, either byte order
        uint32_t v = kInteresting[rng() % (sizeof kInteresting / sizeof kInteresting[0])];
        // A third of the time the value is instead within 32 of the file size, to reach
        // end-of-file checks.
        if (rng() % 3 == 0) v = static_cast<uint32_t>(b.size() + rng() % 64 - 32);
        const bool little = rng() % 2;
        for (int k = 0; k < 4 && at + k < b.size(); ++k)
          b[at + k] = static_cast<unsigned char>(little ? v >> (8 * k) : v >> (8 * (3 - k)));
        break;
      }
      // Truncation may empty the buffer; the loop condition then stops further edits.
      case 3: b.resize(at); break;  // truncation
      default: {                    // a pointer back into the structure (loops)
        // A little-endian offset inside the file, so a link can point back into the structure.
        const uint32_t v = static_cast<uint32_t>(rng() % b.size());
        for (int k = 0; k < 4 && at + k < b.size(); ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
        break;
      }
    }
  }
}

TEST(RawMetaFuzz, MutatedStructuresParseSafelyAndQuickly) {
  // QF_META_FUZZ_ROUNDS raises the rounds for a longer local run.
  const char* env = std::getenv("QF_META_FUZZ_ROUNDS");
  // A missing, zero or non-numeric setting keeps 1500 rounds.
  const int rounds = env && std::atoi(env) > 0 ? std::atoi(env) : 1500;
  // A fixed seed makes every run mutate the same way, so a failure reproduces.
  std::mt19937 rng(20261212);
  for (const FuzzBase& base : FuzzBases()) {
    // The unmutated structure parses too.
    {
      RawTestContext t(base.bytes);
      PrepareIdentify(t.ctx);
      base.parse(t.ctx, int64_t(base.bytes.size()));
    }
    double slowest = 0;
    for (int round = 0; round < rounds; ++round) {
      std::vector<unsigned char> bytes = base.bytes;
      Mutate(bytes, rng);
      const int64_t size = int64_t(bytes.size());
      RawTestContext t(std::move(bytes));
      PrepareIdentify(t.ctx);
      const auto start = std::chrono::steady_clock::now();
      // Exceptions other than rawd_failure propagate and fail the test.
      try {
        base.parse(t.ctx, size);
      } catch (const rawd_failure&) {
        // A decoder table overflow is a reported failure, not a fault.
      }
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      slowest = std::max(slowest, seconds);
      // make and model must stay terminated inside their buffers and the directory count within
      // its cap of ten, whatever the input.
      EXPECT_LT(std::strlen(t.ctx->make), sizeof t.ctx->make);
      EXPECT_LT(std::strlen(t.ctx->model), sizeof t.ctx->model);
      EXPECT_LE(t.ctx->tiff_ifd_count, 10u);
    }
    // The slowest single parse of this base must stay under two seconds.
    EXPECT_LT(slowest, 2.0) << base.name;
  }
}
}  // namespace

// The keystream: the accumulator starts at the shutter-count table's byte and grows by the
// serial table's byte times a counter from 0x60; descrambling twice restores the block.
TEST(RawWhiteBalanceDescramble, KeystreamFromBothTables) {
  unsigned char by_serial[256] = {}, by_count[256] = {};
  by_serial[0x34] = 3;                 // serial ...0x34
  by_count[0x01 ^ 0x02 ^ 0x04 ^ 0x08] = 5;  // shutter count bytes
  const rawd_wb_key_tables keys{by_serial, by_count, nullptr};
  const unsigned char count[4] = {0x01, 0x02, 0x04, 0x08};
  unsigned char block[3] = {0, 0, 0};
  // The serial 0x1234's low byte 0x34 indexes the serial table; the XOR of the four count bytes,
  // 0x0F, indexes the count table.
  rawd_descramble_wb_block(block, 3, keys, 0x1234, count);
  // 5 + 3 x 0x60 = 293 -> 0x25; + 3 x 0x61 -> 0x48; + 3 x 0x62 -> 0x6E (all modulo 256)
  EXPECT_EQ(block[0], 0x25);
  EXPECT_EQ(block[1], 0x48);
  EXPECT_EQ(block[2], 0x6E);
  // The same call on its own output gives back the zeros.
  rawd_descramble_wb_block(block, 3, keys, 0x1234, count);
  EXPECT_EQ(block[0] | block[1] | block[2], 0);
  const rawd_wb_key_tables none{nullptr, nullptr, nullptr};
  unsigned char kept[2] = {7, 9};
  // With no tables the block is left untouched.
  rawd_descramble_wb_block(kept, 2, none, 1, count);
  EXPECT_EQ(kept[0], 7);
  EXPECT_EQ(kept[1], 9);
}

// Colour tags of a DNG that hold no number (a zero denominator) count as absent: the file
// is read as if the tag were not there.
namespace {
std::vector<unsigned char> DngWithColourTags(std::vector<uint32_t> matrix, std::vector<uint32_t> neutral) {
  TiffBuilder b(true);
  TiffEntry colour_matrix = b.Rationals(50721, matrix);
  // Signed rationals let the matrix hold -2/10 and -4/10.
  colour_matrix.type = 10;  // SRATIONAL
  std::vector<TiffEntry> extra = {b.Bytes(50706, 1, {1, 4, 0, 0}), b.Shorts(33421, {2, 2}),
                                  b.Bytes(33422, 1, {0, 1, 1, 2}), colour_matrix, b.Rationals(50728, neutral),
                                  b.Rationals(33434, {1, 0})};
  return SingleImageTiff(true, extra, 16, 1);
}
}  // namespace

TEST(RawMetaTiff, ColourTagsThatAreNoNumbersAreAbsent) {
  // Nine rationals as numerator, denominator pairs.
  const std::vector<uint32_t> matrix = {8, 10, uint32_t(-2), 10, 0, 1, uint32_t(-4), 10, 12, 10, 1, 10, 0, 1, 2, 10, 6, 10};
  std::vector<uint32_t> broken_matrix = matrix;
  // The third element becomes 112/0.
  broken_matrix[4] = 112, broken_matrix[5] = 0;
  struct Case {
    const char* what;
    std::vector<uint32_t> matrix, neutral;
    bool matrix_taken;
    float multipliers[3];
  };
  const Case cases[] = {
      {"sound", matrix, {1, 2, 1, 1, 1, 4}, true, {2, 1, 4}},
      {"matrix 112/0", broken_matrix, {1, 2, 1, 1, 1, 4}, false, {2, 1, 4}},
      {"neutral 0/0", matrix, {0, 0, 1, 1, 0, 0}, true, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    RawTestContext t(DngWithColourTags(c.matrix, c.neutral));
    PrepareIdentify(t.ctx);
    t.ctx->raw_colour_only = 1;  // as identification starts
    ASSERT_EQ(rawd_choose_tiff_loader(t.ctx, 0), 1) << c.what;
    // raw_colour_only drops to 0 only when the matrix is taken.
    EXPECT_EQ(t.ctx->raw_colour_only == 0, c.matrix_taken) << c.what;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        EXPECT_TRUE(std::isfinite(t.ctx->rgb_from_camera[i][j])) << c.what;
        if (!c.matrix_taken) {
          EXPECT_EQ(t.ctx->rgb_from_camera[i][j], i == j ? 1.0f : 0.0f) << c.what;
        }
      }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.ctx->camera_multipliers[i], c.multipliers[i]) << c.what;
    EXPECT_EQ(t.ctx->shutter, 0.0f) << c.what;  // exposure time 1/0
  }
}

namespace {
// A Foveon file whose property section holds one name and value.
std::vector<unsigned char> FoveonProperty(const std::string& name, const std::string& value) {
  ByteWriter w(true);
  w.text("FOVb", false);
  w.pad_to(64);
  const size_t section = w.size();
  w.text("SECP", false), w.u32(0), w.u32(1);
  w.pad_to(section + 24);
  w.u32(0), w.u32(static_cast<uint32_t>(name.size() + 1));  // character offsets of name and value
  for (const std::string& s : {name, value}) {
    // Each character as a 16-bit unit, ended by a 16-bit zero.
    for (char ch : s) w.u16(static_cast<unsigned char>(ch));
    w.u16(0);
  }
  const size_t directory = w.size();
  w.text("SECd", false), w.u32(0), w.u32(1);
  // One directory entry: section offset, section length and the PROP type.
  w.u32(static_cast<uint32_t>(section)), w.u32(static_cast<uint32_t>(directory - section)), w.text("PROP", false);
  // The last word points at the directory.
  w.u32(static_cast<uint32_t>(directory));
  return w.bytes();
}
}  // namespace

TEST(RawMetaContainers, TextNumbersOutOfRangeAreAbsent) {
  struct Case {
    const char* name;
    const char* value;
    int64_t timestamp;
    float shutter;
  };
  const Case cases[] = {{"TIME", "1700000000", 1700000000, 0}, {"TIME", "1e30", 0, 0}, {"TIME", "nan", 0, 0},
                        {"EXPTIME", "inf", 0, 0}, {"EXPTIME", "2500", 0, 0.0025f}};
  for (const Case& c : cases) {
    RawTestContext t(FoveonProperty(c.name, c.value));
    rawd_parse_foveon(t.ctx);
    EXPECT_EQ(t.ctx->is_foveon, 1u) << c.value;
    EXPECT_EQ(t.ctx->timestamp, c.timestamp) << c.value;
    EXPECT_FLOAT_EQ(t.ctx->shutter, c.shutter) << c.value;
  }
}

TEST(RawMetaContainers, RolleiSizesOutOfRangeRefuseTheFile) {
  struct Case {
    const char* header;
    bool refused;
    const char* text;
  };
  const Case cases[] = {
      {"DSC-Image\nHDR=4000000000\nEOHD\n", false, ""},
      {"DSC-Image\nHDR=512\nX  =70000\nEOHD\n", true, "test: the header's X value \"70000\" is no number from 0 to 65535"},
      {"DSC-Image\nHDR=4294967296\nEOHD\n", true, "HDR value"},
      {"DSC-Image\nHDR=4294967295\nTX =100\nTY =100\nEOHD\n", true, "beyond the 4 GiB"},
      {"DSC-Image\nTY =-1\nEOHD\n", true, "TY value"},
  };
  for (const Case& c : cases) {
    const std::string header = c.header;
    RawTestContext t(std::vector<unsigned char>(header.begin(), header.end()));
    char text[256] = "";
    t.ctx->error_text = text;
    t.ctx->error_text_size = sizeof text;
    // rawd_guarded_call returns 3 when the parser refused the file and 0 otherwise.
    EXPECT_EQ(rawd_guarded_call(t.ctx, [](rawd_context* ctx) { rawd_parse_rollei(ctx); }), c.refused ? 3 : 0)
        << c.header;
    // The empty text of the accepted case matches any error text.
    EXPECT_NE(std::string(text).find(c.text), std::string::npos) << c.header << ": " << text;
  }
}

TEST(RawMetaReaders, DatesOutsideTheCalendarLeaveTheTimestamp) {
  // A year beyond int, month 13, minute 61, and a five-digit year without seconds.
  for (const char* date : {"-2147483648:01:01 00:00:00", "2024:13:05 10:20:30", "2024:03:05 10:61:30",
                           "10000:03:05 10:20"}) {
    std::string text = date;
    // Zero padding to 20 bytes ends each string inside the read.
    text.resize(20, '\0');
    RawTestContext t(std::vector<unsigned char>(text.begin(), text.end()));
    t.ctx->timestamp = 77;
    rawd_read_timestamp(t.ctx, 0);
    EXPECT_EQ(t.ctx->timestamp, 77) << date;
  }
  ByteWriter w(true);
  const std::string riff_date = "Sat Mar 05 10:20:30 -2147483648";
  w.text("RIFF", false), w.u32(static_cast<uint32_t>(4 + 8 + riff_date.size() + 1)), w.text("AVI ", false);
  w.text("IDIT", false), w.u32(static_cast<uint32_t>(riff_date.size() + 1)), w.text(riff_date);
  RawTestContext riff(w.bytes());
  rawd_parse_riff(riff.ctx);
  // A RIFF date whose year is INT_MIN leaves the timestamp at its starting 0.
  EXPECT_EQ(riff.ctx->timestamp, 0);
}

// Leaf colour texts are read through the file's scanf (a path, not memory): a matrix with a
// value that is no number is absent, and a rotation difference stays within its int.
TEST(RawMetaContainers, LeafTextNumbersThatAreNoNumbersAreAbsent) {
  ByteWriter w(false);
  auto packet = [&](const char* name, const std::string& payload) {
    w.text("PKTS", false), w.u32(0);
    std::string n = name;
    n.resize(40, '\0');
    w.text(n, false);
    w.u32(static_cast<uint32_t>(payload.size()));
    w.text(payload, false);
  };
  packet("CaptProf_color_matrix", "1 0 0 0 inf 0 0 0 1 ");
  packet("ImgProf_rotation_angle", "1000000000 ");
  packet("NeutObj_neutrals", "100 nan 50 25 ");
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fwrite(w.bytes().data(), 1, w.size(), f);
  // Rewinding puts the stream at the first packet before the parser reads it.
  std::rewind(f);
  RawTestContext t;
  t.ctx->io_ops = &rawd_stdio_ops;
  t.ctx->io_stream = f;
  t.ctx->byte_order = 0x4D4D;
  t.ctx->flip = INT32_MIN;
  // A marker value that a taken matrix would overwrite.
  t.ctx->camera_matrix[0][0] = 0.5f;
  rawd_parse_leaf_mos(t.ctx, 0);
  std::fclose(f);
  EXPECT_EQ(t.ctx->camera_matrix[0][0], 0.5f);  // the matrix with "inf" was not taken
  EXPECT_EQ(t.ctx->flip, INT32_MAX);            // 1e9 - INT32_MIN, held at the int's limit
  // "nan" ends the scan of the neutrals: what follows reads as absent (0).
  EXPECT_EQ(t.ctx->camera_multipliers[0], 0.0f);
}

TEST(RawMetaTiff, BlackLevelBeyondTheSamplesIsAbsent) {
  // 64 and 65535 fit 16-bit samples; 65536 and 0x80000040 do not and leave black_level at 0.
  for (const uint32_t level : {64u, 65535u, 65536u, 0x80000040u}) {
    TiffBuilder b(true);
    RawTestContext t(SingleImageTiff(true, {b.Bytes(50706, 1, {1, 4, 0, 0}), b.Long(50714, level)}, 16, 1));
    PrepareIdentify(t.ctx);
    ASSERT_EQ(rawd_choose_tiff_loader(t.ctx, 0), 1);
    EXPECT_EQ(t.ctx->black_level, level <= 65535 ? level : 0u) << level;
  }
}
