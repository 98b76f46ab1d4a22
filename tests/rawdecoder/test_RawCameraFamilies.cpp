// Camera files of several makers, each laid out as that maker lays it out and no larger than
// identification needs: the identification picks the loader and settings of the camera, a
// known pattern comes through the whole development, and cut or lying copies end with a text.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "imagecodecs/CxMemFile.h"
#include "imagecodecs/CxRasterRAW.h"
#include "rawdecoder/CameraTables.h"
#include "rawdecoder/rawd_loaders.h"
#include "rawdecoder/rawd_loaders2.h"
#include "rawdecoder/rawd_loaders3.h"
#include "tests/rawdecoder/LosslessJpegEncoder.h"
#include "tests/rawdecoder/RawTestStream.h"
#include "tests/rawdecoder/TiffBytes.h"

namespace {

using Bytes = std::vector<unsigned char>;

using tiffbytes::Le16;
using tiffbytes::Le32;

// A little-endian TIFF with one sensor directory and its samples.
struct SensorFile {
  SensorFile(std::string maker, std::string name) : make(std::move(maker)), model(std::move(name)) {}
  std::string make, model;
  uint32_t width = 64, height = 48;
  uint32_t bps = 16, compression = 1;
  Bytes data;          // the samples; empty: bps-wide rows, top half 300, bottom half 3000
  uint32_t tile = 0;   // non-zero: one tile of this size covers the frame
  uint16_t offset_tag = 273;  // 280: the data offset of a Panasonic RW2, which states no byte count
  std::vector<int16_t> note_matrix;  // nine values x 256: a maker note's colour matrix (tag 4113)
};

Bytes Build(const SensorFile& s) {
  Bytes data = s.data;
  if (data.empty()) {
    for (uint32_t r = 0; r < s.height; ++r)
      for (uint32_t c = 0; c < s.width; ++c) {
        const uint32_t v = r < s.height / 2 ? 300 : 3000;
        if (s.bps == 8) data.push_back(static_cast<unsigned char>(v >> 4));
        else Le16(data, v);
      }
  }
  const uint32_t makeAt = 400, modelAt = 464, tableAt = 528, exifAt = 600, noteAt = 640, matrixAt = 700;
  const uint32_t dataAt = 1024;
  std::vector<tiffbytes::TiffEntry> entries = {
      {256, 4, 1, s.width}, {257, 4, 1, s.height}, {258, 3, 1, s.bps}, {259, 3, 1, s.compression},
      {262, 3, 1, 32803},   {271, 2, uint32_t(s.make.size() + 1), makeAt},
      {272, 2, uint32_t(s.model.size() + 1), modelAt}};
  if (s.tile) {
    entries.push_back({277, 3, 1, 1});
    entries.push_back({322, 4, 1, s.tile});
    entries.push_back({323, 4, 1, s.tile});
    entries.push_back({324, 4, 1, tableAt});
  } else {
    entries.push_back({s.offset_tag, 4, 1, dataAt});
    entries.push_back({277, 3, 1, 1});
    if (s.offset_tag == 273) entries.push_back({279, 4, 1, uint32_t(data.size())});
  }
  if (!s.note_matrix.empty()) entries.push_back({34665, 4, 1, exifAt});
  Bytes b = {'I', 'I'};
  Le16(b, 42);
  Le32(b, 8);
  tiffbytes::WriteDirectory(b, entries, 0);
  b.resize(dataAt, 0);
  if (!s.note_matrix.empty()) {
    Bytes exif, note, values;
    Le16(exif, 1);
    Le16(exif, 37500), Le16(exif, 7), Le32(exif, 18), Le32(exif, noteAt);
    Le32(exif, 0);
    Le16(note, 1);
    Le16(note, 4113), Le16(note, 3), Le32(note, 9), Le32(note, matrixAt);
    Le32(note, 0);
    for (int16_t v : s.note_matrix) Le16(values, uint16_t(v));
    std::copy(exif.begin(), exif.end(), b.begin() + exifAt);
    std::copy(note.begin(), note.end(), b.begin() + noteAt);
    std::copy(values.begin(), values.end(), b.begin() + matrixAt);
  }
  std::memcpy(&b[makeAt], s.make.c_str(), s.make.size() + 1);
  std::memcpy(&b[modelAt], s.model.c_str(), s.model.size() + 1);
  for (int i = 0; i < 4; ++i) b[tableAt + i] = static_cast<unsigned char>(dataAt >> (8 * i));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

struct Identified {
  rawd_load_raw_fn loader;
  unsigned raw_count, width, height, colours, saturation, black;
  std::string make, model, letters;
};

Identified Identify(Bytes bytes) {
  RawTestContext t(std::move(bytes));
  rawd_identify_camera_file(t.ctx);
  const rawd_context& c = *t.ctx;
  return {c.loader, c.raw_count, c.width, c.height, unsigned(c.colour_count), c.saturation_level,
          c.black_level, c.make, c.model, c.colour_letters};
}

Bytes Headerless(size_t size, unsigned char fill = 0) { return Bytes(size, fill); }

Bytes WithHead(const char* head, size_t size) {
  Bytes b(size, 0);
  std::memcpy(b.data(), head, std::strlen(head));
  return b;
}

void Be16At(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<unsigned char>(v >> 8);
  b[at + 1] = static_cast<unsigned char>(v);
}
void Be32At(Bytes& b, size_t at, uint32_t v) {
  Be16At(b, at, v >> 16);
  Be16At(b, at + 2, v & 0xFFFF);
}

// A Fuji RAF: the header's offsets, the maker's directory of sizes, an EXIF TIFF with the
// names inside the preview, and 16-bit samples on the 45-degree layout (raw 40 x 30, shown
// 32 x 24).
Bytes FujiFile() {
  Bytes b(600 + 40 * 30 * 2, 0);
  std::memcpy(b.data(), "FUJIFILMCCD-RAW 0201FF383501", 28);
  Be32At(b, 84, 200);  // preview: its EXIF TIFF starts 12 bytes in
  Be32At(b, 88, 100);
  Be32At(b, 92, 400);  // maker's directory
  Be32At(b, 100, 600);  // raw samples
  const size_t tiff = 212;
  std::memcpy(&b[tiff], "MM\0\x2a\0\0\0\x08", 8);
  Be16At(b, tiff + 8, 2);
  const uint32_t texts = 100;  // relative to the TIFF
  Be16At(b, tiff + 10, 271), Be16At(b, tiff + 12, 2), Be32At(b, tiff + 14, 9), Be32At(b, tiff + 18, texts);
  Be16At(b, tiff + 22, 272), Be16At(b, tiff + 24, 2), Be32At(b, tiff + 26, 13), Be32At(b, tiff + 30, texts + 16);
  std::memcpy(&b[tiff + texts], "FUJIFILM", 9);
  std::memcpy(&b[tiff + texts + 16], "FinePix TEST", 13);
  Be32At(b, 400, 3);
  Be16At(b, 404, 0x100), Be16At(b, 406, 4), Be16At(b, 408, 30), Be16At(b, 410, 40);
  Be16At(b, 412, 0x121), Be16At(b, 414, 4), Be16At(b, 416, 24), Be16At(b, 418, 32);
  Be16At(b, 420, 0x130), Be16At(b, 422, 1), b[424] = 0;
  for (size_t i = 600; i + 1 < b.size(); i += 2) Be16At(b, i, 2000);
  return b;
}

// An Imacon file: a TIFF directory naming the maker (46275) and carrying the geometry
// record (46279) of a 40 x 30 full-colour frame shown 36 x 26 from (2, 2), turned 90 degrees.
Bytes ImaconFile() {
  Bytes b = {'I', 'I'};
  Le16(b, 42);
  Le32(b, 8);
  Le16(b, 2);
  Le16(b, 46275), Le16(b, 7), Le32(b, 4), Le32(b, 0);
  Le16(b, 46279), Le16(b, 7), Le32(b, 44), Le32(b, 64);
  Le32(b, 0);
  b.resize(64, 0);
  const uint32_t dataAt = 256;
  for (uint32_t v : {40u, 30u, 2u, 2u, 36u, 26u}) Le32(b, v);
  for (float m : {2.0f, 1.0f, 1.5f}) {
    uint32_t bits;
    std::memcpy(&bits, &m, sizeof bits);
    Le32(b, bits);
  }
  Le32(b, 90);
  Le32(b, dataAt);
  b.resize(dataAt, 0);
  for (int i = 0; i < 40 * 30; ++i) Le16(b, 1000), Le16(b, 2000), Le16(b, 3000);
  return b;
}

// A Nokia file: the magic, the names, the data offset and the raw size (big-endian), then
// rows of 10-bit samples, four in five bytes; dark above, bright below.
Bytes NokiaFile(uint16_t raw_width, uint16_t raw_height) {
  const size_t dataAt = 64;
  Bytes b(dataAt, 0);
  const unsigned char magic[6] = {0, 1, 0, 1, 0, 0x40};
  std::memcpy(b.data(), magic, sizeof magic);
  std::memcpy(&b[6], "NOKIA", 5);
  std::memcpy(&b[14], "N-TEST", 6);
  Be16At(b, 38, uint32_t(dataAt));
  Be16At(b, 42, raw_width);
  Be16At(b, 44, raw_height);
  for (uint32_t r = 0; r < raw_height; ++r)
    for (uint32_t c = 0; c < raw_width; c += 4) {
      const unsigned char high = r < raw_height / 2u ? 75 : 200;
      b.insert(b.end(), {high, high, high, high, 0});
    }
  return b;
}

// A Canon CIFF file: the "HEAPCCDR" header and one heap that begins with `data_bytes` of
// samples and holds the names record and the sensor size record; the heap ends with the
// offset of its record table.
Bytes CiffFile(const char* model, uint16_t raw_width, uint16_t raw_height, size_t data_bytes) {
  Bytes b = {'I', 'I'};
  Le32(b, 26);
  for (char c : std::string("HEAPCCDR")) b.push_back(static_cast<unsigned char>(c));
  b.resize(26, 0);
  const size_t heap = b.size();
  b.resize(b.size() + data_bytes, 0x55);
  const size_t names = b.size();
  const std::string text = std::string("Canon") + '\0' + "Canon " + model + '\0';
  b.insert(b.end(), text.begin(), text.end());
  if (b.size() & 1) b.push_back(0);
  const size_t sizes = b.size();
  Le16(b, 0), Le16(b, raw_width), Le16(b, raw_height);
  const size_t table = b.size();
  Le16(b, 2);
  Le16(b, 0x080A), Le32(b, uint32_t(sizes - names)), Le32(b, uint32_t(names - heap));
  Le16(b, 0x1031), Le32(b, 6), Le32(b, uint32_t(sizes - heap));
  Le32(b, uint32_t(table - heap));
  return b;
}

struct FamilyCase {
  const char* name;
  Bytes file;
  rawd_load_raw_fn loader;
  unsigned width, height;  // 0: not checked
  unsigned colours;        // 0: not checked
  const char* letters;     // null: not checked
};

std::vector<FamilyCase> Families() {
  std::vector<FamilyCase> cases;
  {
    SensorFile s{"KODAK", "DC120"};
    s.width = 848, s.height = 40, s.bps = 8;
    cases.push_back({"Kodak DC120 rows", Build(s), rawd_kodak_dc120_loader, 848, 40, 3, nullptr});
  }
  {
    SensorFile s{"Hasselblad", "V96C"};
    s.compression = 7;
    cases.push_back({"Hasselblad coding", Build(s), rawd_hasselblad_loader, 64, 48, 3, nullptr});
  }
  {
    SensorFile s{"Leaf", "CatchLight"};
    s.tile = 64;
    cases.push_back({"Leaf tiles", Build(s), leaf_hdr_load_raw, 0, 0, 0, "RBTG"});
  }
  {
    SensorFile s{"NIKON CORPORATION", "NIKON D100"};
    s.bps = 12, s.compression = 34713, s.data = Bytes(64 * 48 * 2, 0);
    cases.push_back({"Nikon D100 marked compressed, stored packed", Build(s), rawd_packed_12_loader, 64, 48, 3, nullptr});
    s.data = Bytes(64 * 48 * 2, 0x5A);
    cases.push_back({"Nikon D100 compressed", Build(s), rawd_nikon_compressed_loader, 64, 48, 3, nullptr});
  }
  cases.push_back({"Panasonic 16-bit", Build({"Panasonic", "DMC-TEST"}), unpacked_load_raw, 64, 48, 3, nullptr});
  cases.push_back({"Sony enciphered", Build({"SONY", "DSC-F828"}), sony_load_raw, 64, 48, 4, "RGBE"});
  cases.push_back({"Rollei", Build({"Rollei", "d530flex"}), rawd_rollei_loader, 64, 48, 3, nullptr});
  cases.push_back({"Olympus E-300", Build({"OLYMPUS", "E-300"}), unpacked_load_raw, 44, 48, 3, nullptr});
  {
    SensorFile s{"Canon", "EOS 400D DIGITAL"};
    s.width = 3948, s.height = 60, s.compression = 6, s.data = Bytes(64, 0);
    cases.push_back({"Canon raw width 3948", Build(s), rawd_lossless_jpeg_loader, 3948 - 42, 60 - 2 - 18, 3, nullptr});
  }
  {
    SensorFile s{"Canon", "EOS 40D"};
    s.width = 3344, s.height = 40, s.bps = 15, s.compression = 6, s.data = Bytes(64, 0);
    cases.push_back({"Canon small raw", Build(s), rawd_canon_sraw_loader, 3272, 40, 3, nullptr});
  }
  cases.push_back({"Fuji 45-degree layout", FujiFile(), fuji_load_raw, 16 + 24, 16 + 24 - 1, 3, nullptr});
  cases.push_back({"Imacon geometry record", ImaconFile(), rawd_imacon_loader, 36, 26, 3, nullptr});
  cases.push_back({"Canon PowerShot 600 heap", CiffFile("PowerShot 600", 896, 613, 896 * 613 * 5 / 4),
                   rawd_canon_600_loader, 854, 613, 4, nullptr});
  cases.push_back({"Canon PowerShot A5 heap", CiffFile("PowerShot A5", 992, 773, 992 * 780 * 5 / 4),
                   rawd_canon_10bit_loader, 960, 773, 4, nullptr});
  cases.push_back({"Canon PowerShot G1 heap", CiffFile("PowerShot G1", 2144, 1560, 20000),
                   canon_compressed_load_raw, 2144, 1560, 4, nullptr});
  cases.push_back({"QuickTake 100", WithHead("qktk", 4096), rawd_quicktake_loader, 640, 480, 3, nullptr});
  cases.push_back({"Minolta RD175 by size", Headerless(1138688), rawd_minolta_rd175_loader, 1534, 986, 3, nullptr});
  cases.push_back({"CASIO QV-5700 by size", Headerless(6218368), rawd_casio_10bit_loader, 2576, 1924, 3, nullptr});
  return cases;
}

TEST(RawCameraFamilies, IdentificationPicksTheCamerasLoaderAndSettings) {
  for (const FamilyCase& c : Families()) {
    const Identified id = Identify(c.file);
    EXPECT_EQ(id.loader, c.loader) << c.name;
    EXPECT_EQ(id.raw_count, 1u) << c.name;
    if (c.width) {
      EXPECT_EQ(id.width, c.width) << c.name;
    }
    if (c.height) {
      EXPECT_EQ(id.height, c.height) << c.name;
    }
    if (c.colours) {
      EXPECT_EQ(id.colours, c.colours) << c.name;
    }
    if (c.letters) {
      EXPECT_EQ(id.letters, c.letters) << c.name;
    }
  }
}

TEST(RawCameraFamilies, CameraLevelsFromTheirRows) {
  const Identified olympus = Identify(Build({"OLYMPUS", "E-300"}));
  EXPECT_EQ(olympus.saturation, 64560u);
  EXPECT_EQ(olympus.black, 0u);
  EXPECT_EQ(Identify(Build({"Panasonic", "DMC-TEST"})).saturation, 65520u);
  const Identified fuji = Identify(FujiFile());
  EXPECT_EQ(fuji.saturation, 0x3E00u);
  EXPECT_EQ(fuji.model, "FinePix TEST");
  const Identified imacon = Identify(ImaconFile());
  EXPECT_EQ(imacon.make, "Imacon");
  EXPECT_EQ(imacon.model, "Ixpress 0-Mp");
  EXPECT_EQ(imacon.saturation, 0xFFFFu);
}

// Decodes bytes through the codec as a user's open would.
bool CodecDecode(const Bytes& bytes, CxRasterRAW& codec) {
  CxMemFile file(const_cast<unsigned char*>(bytes.data()), static_cast<LONG>(bytes.size()));
  return codec.Decode(&file);
}

// Mean of the three bytes of the stored row that shows picture row `row`.
double RowMean(const CxRasterRAW& image, int row) {
  const BYTE* bits = image.GetBits(static_cast<DWORD>(image.GetHeight() - 1 - row));
  double sum = 0;
  for (LONG i = 0; i < image.GetWidth() * 3; ++i) sum += bits[i];
  return sum / (image.GetWidth() * 3.0);
}

// The pattern is dark above and bright below; after any development the lower rows are
// brighter. A cut copy decodes what it holds and says so; a copy whose header claims a
// frame the file cannot hold fails before allocating it.
TEST(RawCameraFamilies, PatternThroughTheWholeDevelopmentAndDamagedCopies) {
  struct Case {
    const char* name;
    SensorFile file;
  };
  SensorFile dc120{"KODAK", "DC120"};
  dc120.width = 848, dc120.height = 40, dc120.bps = 8;
  const Case cases[] = {{"Kodak DC120", dc120},
                        {"Olympus E-300", {"OLYMPUS", "E-300"}},
                        {"Panasonic", {"Panasonic", "DMC-TEST"}}};
  for (const Case& c : cases) {
    const Bytes sound = Build(c.file);
    CxRasterRAW image;
    ASSERT_TRUE(CodecDecode(sound, image)) << c.name << ": " << image.GetLastErrorText();
    EXPECT_EQ(image.GetHeight(), LONG(c.file.height)) << c.name;
    EXPECT_LT(RowMean(image, 2) + 20, RowMean(image, int(c.file.height) - 3)) << c.name;

    Bytes cut = sound;
    cut.resize(1024 + (sound.size() - 1024) / 2);
    CxRasterRAW cutImage;
    EXPECT_TRUE(CodecDecode(cut, cutImage)) << c.name;
    EXPECT_NE(std::string(cutImage.GetLastErrorText()).find("truncated"), std::string::npos)
        << c.name << ": " << cutImage.GetLastErrorText();

    SensorFile lying = c.file;
    lying.data = Build(c.file);
    lying.data.erase(lying.data.begin(), lying.data.begin() + 1024);
    lying.height = 60000;
    CxRasterRAW lyingImage;
    EXPECT_FALSE(CodecDecode(Build(lying), lyingImage)) << c.name;
    EXPECT_NE(std::string(lyingImage.GetLastErrorText()).find("too short"), std::string::npos)
        << c.name << ": " << lyingImage.GetLastErrorText();
  }
}

// The 45-degree layout is turned upright by the development: a flat field stays flat.
TEST(RawCameraFamilies, FujiLayoutDevelopsUpright) {
  const Bytes bytes = FujiFile();
  CxRasterRAW image;
  ASSERT_TRUE(CodecDecode(bytes, image)) << image.GetLastErrorText();
  EXPECT_GT(image.GetWidth(), 0);
  EXPECT_GT(image.GetHeight(), 0);
  const double middle = RowMean(image, int(image.GetHeight() / 2));
  EXPECT_GT(middle, 10);
}

// The Imacon frame is full colour and turned by its record: the output exchanges the axes.
TEST(RawCameraFamilies, ImaconFrameDevelopsTurned) {
  CxRasterRAW image;
  ASSERT_TRUE(CodecDecode(ImaconFile(), image)) << image.GetLastErrorText();
  EXPECT_EQ(image.GetWidth(), 26);
  EXPECT_EQ(image.GetHeight(), 36);
}

// Mean of one channel (0 blue, 1 green, 2 red as stored) over the picture.
double ChannelMean(const CxRasterRAW& image, int channel) {
  double sum = 0;
  for (LONG y = 0; y < image.GetHeight(); ++y) {
    const BYTE* row = image.GetBits(static_cast<DWORD>(y));
    for (LONG x = 0; x < image.GetWidth(); ++x) sum += row[x * 3 + channel];
  }
  return sum / (double(image.GetWidth()) * image.GetHeight());
}

// The early PowerShots develop through their own loaders and colour handling.
TEST(RawCameraFamilies, CanonHeapsDevelop) {
  const Bytes files[] = {CiffFile("PowerShot 600", 896, 613, 896 * 613 * 5 / 4),
                         CiffFile("PowerShot A5", 992, 773, 992 * 780 * 5 / 4)};
  for (const Bytes& file : files) {
    CxRasterRAW image;
    ASSERT_TRUE(CodecDecode(file, image)) << image.GetLastErrorText();
    EXPECT_GT(image.GetWidth(), 800);
    EXPECT_GT(image.GetHeight(), 600);
  }
}

// Damaged copies of every family's file, with the header and the samples hit at random and
// the file cut anywhere: any answer but a crash, and each within a bounded time.
TEST(RawCameraFamilies, DamagedFamilyFilesEndQuickly) {
  std::mt19937 rng(16);
  for (const FamilyCase& c : Families()) {
    // Frames of megapixels take their time under the sanitizers whatever the damage.
    if (c.file.size() > 200000 || uint64_t(c.width) * c.height > 100000) continue;
    for (int round = 0; round < 25; ++round) {
      Bytes bytes = c.file;
      const int hits = 1 + int(rng() % 6);
      for (int h = 0; h < hits; ++h) {
        const size_t span = rng() % 2 ? std::min<size_t>(bytes.size(), 1100) : bytes.size();
        bytes[rng() % span] = static_cast<unsigned char>(rng());
      }
      if (rng() % 3 == 0) bytes.resize(1 + rng() % bytes.size());
      CxRasterRAW image;
      const auto start = std::chrono::steady_clock::now();
      CodecDecode(bytes, image);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_LT(seconds, 2.0) << c.name << " round " << round;
    }
  }
}

// A colour matrix in the maker notes is the camera's own: the codec develops with it.
TEST(RawCameraFamilies, MakerNoteColourMatrixIsUsed) {
  SensorFile plain{"TestMaker", "TM-9"};
  plain.data.clear();
  for (uint32_t i = 0; i < plain.width * plain.height; ++i) Le16(plain.data, 1500);
  SensorFile reddish = plain;
  reddish.note_matrix = {512, 0, 0, 0, 77, 0, 0, 0, 77};  // red x 2, green and blue x 0.3
  CxRasterRAW a, b;
  ASSERT_TRUE(CodecDecode(Build(plain), a)) << a.GetLastErrorText();
  ASSERT_TRUE(CodecDecode(Build(reddish), b)) << b.GetLastErrorText();
  const double plainRatio = (ChannelMean(a, 2) + 1) / (ChannelMean(a, 1) + 1);
  const double matrixRatio = (ChannelMean(b, 2) + 1) / (ChannelMean(b, 1) + 1);
  EXPECT_GT(matrixRatio, plainRatio * 1.5) << plainRatio << " " << matrixRatio;
}

}  // namespace
namespace {

// The development's pattern: dark above, bright below.
uint16_t PatternSample(uint32_t row, uint32_t height) { return row < height / 2 ? 300 : 3000; }

// Two 12-bit samples in three bytes, a zero filler byte at every sixteenth place of a row of
// width * 16 / 10 bytes; the strip holds width * height * 8 / 5 bytes, which can end with a
// few bytes after the last row. The loader's white level is a sixteenth of the 12-bit one,
// and so is the pattern.
Bytes ThreeByteGroups(uint32_t width, uint32_t height) {
  Bytes data;
  for (uint32_t r = 0; r < height; ++r) {
    Bytes row;
    const uint16_t v = PatternSample(r, height) / 16;
    for (uint32_t c = 0; c < width; c += 2) {
      if ((row.size() & 15) == 15) row.push_back(0);
      row.push_back(static_cast<unsigned char>(v & 0xFF));
      row.push_back(static_cast<unsigned char>(((v >> 8) & 15) | ((v & 15) << 4)));
      row.push_back(static_cast<unsigned char>(v >> 4));
    }
    row.resize(size_t(width) * 16 / 10, 0);
    data.insert(data.end(), row.begin(), row.end());
  }
  data.resize(size_t(width) * height * 8 / 5, 0);
  return data;
}

// 12-bit samples one after another, most significant bit first.
Bytes TwelveBitStream(uint32_t width, uint32_t height) {
  Bytes data;
  for (uint32_t r = 0; r < height; ++r)
    for (uint32_t c = 0; c < width; c += 2) {
      const uint16_t v = PatternSample(r, height);
      data.push_back(static_cast<unsigned char>(v >> 4));
      data.push_back(static_cast<unsigned char>(((v & 15) << 4) | (v >> 8)));
      data.push_back(static_cast<unsigned char>(v));
    }
  return data;
}

Bytes LosslessJpegStream(uint32_t width, uint32_t height) {
  std::vector<uint16_t> samples;
  for (uint32_t r = 0; r < height; ++r) samples.insert(samples.end(), width, PatternSample(r, height));
  LjpegTestParams p;
  p.wide = int(width);
  p.high = int(height);
  return LjpegTestEncoder::Encode(samples, p);
}

SensorFile WithData(SensorFile s, uint32_t bps, uint32_t compression, Bytes data) {
  s.bps = bps;
  s.compression = compression;
  s.data = std::move(data);
  return s;
}

// Every layout whose raw data ends the file: the whole file develops its pattern with no word
// of a cut; cut by one byte or by half it is refused or says that it was cut, wherever the
// loader stops reading (margins, row tails, padding and end markers included).
TEST(RawCameraFamilies, CopiesCutByOneByteOrByHalfSaySo) {
  SensorFile e300wide{"OLYMPUS", "E-300"};
  e300wide.width = 80;
  SensorFile e300narrow{"OLYMPUS", "E-300"};
  e300narrow.height = 40;
  // The camera's settings round the picture's height up to even, one row past the frame.
  SensorFile e300odd{"OLYMPUS", "E-300"};
  e300odd.width = 80, e300odd.height = 47;
  SensorFile olympusOdd{"OLYMPUS", "C-TEST"};
  olympusOdd.height = 47;
  SensorFile dc120{"KODAK", "DC120"};
  dc120.width = 848, dc120.height = 40, dc120.bps = 8;
  SensorFile leaf{"Leaf", "CatchLight"};
  leaf.tile = 64;
  const SensorFile plain{"TestMaker", "TM-1"};
  const struct {
    const char* name;
    SensorFile file;
    rawd_load_raw_fn loader;
  } cases[] = {
      {"16-bit samples", plain, unpacked_load_raw},
      {"16-bit samples with a right margin", {"OLYMPUS", "E-300"}, unpacked_load_raw},
      {"8-bit samples", WithData(plain, 8, 1, {}), eight_bit_load_raw},
      {"12-bit stream", WithData(plain, 12, 1, TwelveBitStream(64, 48)), rawd_packed_12_loader},
      {"three-byte groups, width a multiple of five",
       WithData(e300wide, 12, 1, ThreeByteGroups(80, 48)), olympus_e300_load_raw},
      {"three-byte groups, rows shorter than the strip",
       WithData(e300narrow, 12, 1, ThreeByteGroups(64, 40)), olympus_e300_load_raw},
      {"three-byte groups, odd height", WithData(e300odd, 12, 1, ThreeByteGroups(80, 47)), olympus_e300_load_raw},
      {"16-bit samples, odd height", e300odd, unpacked_load_raw},
      {"12-bit stream, odd height", WithData(olympusOdd, 12, 1, TwelveBitStream(64, 47)), rawd_packed_12_loader},
      {"8-bit samples, odd height", WithData(olympusOdd, 8, 1, {}), eight_bit_load_raw},
      {"Kodak DC120 rows", dc120, rawd_kodak_dc120_loader},
      {"Leaf tiles", leaf, leaf_hdr_load_raw},
      {"Rollei packed groups", WithData({"Rollei", "d530flex"}, 16, 1, Bytes(64 * 48 * 10 / 8, 0x5A)),
       rawd_rollei_loader},
      {"lossless JPEG", WithData(plain, 12, 7, LosslessJpegStream(64, 48)), rawd_lossless_jpeg_loader},
  };
  std::vector<std::pair<std::string, Bytes>> files;
  for (const auto& c : cases) {
    const Bytes whole = Build(c.file);
    EXPECT_EQ(Identify(whole).loader, c.loader) << c.name;
    CxRasterRAW image;
    ASSERT_TRUE(CodecDecode(whole, image)) << c.name << ": " << image.GetLastErrorText();
    if (c.loader != rawd_rollei_loader) {
      EXPECT_LT(RowMean(image, 2) + 20, RowMean(image, int(image.GetHeight()) - 3)) << c.name;
    }
    files.emplace_back(c.name, whole);
  }
  // Samples that do not decode: the data errors come before the cut, which must still be said.
  SensorFile nikon{"NIKON CORPORATION", "NIKON D100"};
  nikon.bps = 12, nikon.compression = 34713, nikon.data = Bytes(64 * 48 * 2, 0x5A);
  // The coder's blocks of 16384 bytes: a 28-column row takes 32 bytes, 512 rows one block.
  SensorFile rw2{"Panasonic", "DMC-TEST"};
  rw2.width = 28, rw2.height = 512, rw2.offset_tag = 280, rw2.data = Bytes(16384, 0x11);
  // Layouts the sensor directory above does not carry. The heap's record table ends the
  // file: a cut there leaves no camera to identify.
  const struct {
    const char* name;
    Bytes file;
    rawd_load_raw_fn loader;
  } others[] = {
      {"Canon PowerShot 600 heap", CiffFile("PowerShot 600", 896, 613, 896 * 613 * 5 / 4), rawd_canon_600_loader},
      {"Canon PowerShot A5 heap", CiffFile("PowerShot A5", 992, 773, 992 * 780 * 5 / 4), rawd_canon_10bit_loader},
      {"Fuji 45-degree layout, rows below the picture", FujiFile(), fuji_load_raw},
      {"Imacon full colour, margins", ImaconFile(), rawd_imacon_loader},
      {"Nikon compressed, data errors before the cut", Build(nikon), rawd_nikon_compressed_loader},
      {"Nokia five-byte groups", NokiaFile(64, 48), nokia_load_raw},
      {"Panasonic blocks", Build(rw2), rawd_panasonic_loader},
      // 4 bits for each of the 640 x 480 / 2 greens, then 2 bits for each red and blue.
      {"QuickTake steps", WithHead("qktk", 640 * 480 / 2 * 4 / 8 + 640 * 480 / 2 * 2 / 8), rawd_quicktake_loader},
  };
  for (const auto& c : others) {
    EXPECT_EQ(Identify(c.file).loader, c.loader) << c.name;
    files.emplace_back(c.name, c.file);
  }
  for (const auto& [name, whole] : files) {
    CxRasterRAW image;
    EXPECT_TRUE(CodecDecode(whole, image)) << name << ": " << image.GetLastErrorText();
    EXPECT_EQ(std::string(image.GetLastErrorText()).find("truncated"), std::string::npos)
        << name << ": " << image.GetLastErrorText();
    for (const size_t keep : {whole.size() - 1, whole.size() / 2}) {
      const Bytes cut(whole.begin(), whole.begin() + keep);
      CxRasterRAW cutImage;
      const bool decoded = CodecDecode(cut, cutImage);
      const std::string text = cutImage.GetLastErrorText();
      EXPECT_TRUE(!decoded || text.find("truncated") != std::string::npos) << name << ", " << keep << " bytes: " << text;
    }
  }
}

}  // namespace
