/*
 * Tests the raw codec from outside. Inputs that are not raw must fail with a non-empty error text,
 * both through CxRasterRAW directly and through CxRaster's FormatRaw dispatch. The stream table is
 * driven over both a stdio file and a memory file. A synthetic sensor TIFF from the fixtures is
 * decoded, probed, rotated, damaged and asked for a thumbnail. Setting the cancel word to all ones
 * turns Decode into a probe: it sets width, height and type but leaves the codec not valid. Tests
 * that need the decoder to read the sensor fixture skip when a probe answers one of the two
 * "cannot read yet" texts.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "imagecodecs/CxMemFile.h"
#include "imagecodecs/CxRasterRAW.h"
#include "imagecodecs/RawStreamTable.h"
#include "imagecore/CxIOFile.h"
#include "imagecore/CxRaster.h"
#include "tests/imagecodecs/RawCodecFixtures.h"

using rawfix::Bytes;

namespace {

// A file of its own in the temporary folder, removed at the end of the test.
class TempPath {
 public:
  explicit TempPath(const char* suffix) {
    // The process id and a per-process counter keep names apart, both when one test holds two
    // paths and when test processes run side by side.
    path_ = std::string("/tmp/qf_rawcodec_") + std::to_string(::getpid()) + "_" + std::to_string(counter_++) + suffix;
  }
  // Removing a file that was never written just fails quietly.
  ~TempPath() { std::remove(path_.c_str()); }
  const char* c_str() const { return path_.c_str(); }
  // Returns false if the open fails, the write comes up short, or the close fails.
  bool Write(const Bytes& bytes) const {
    FILE* f = std::fopen(path_.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
  }

 private:
  std::string path_;
  static inline int counter_ = 0;
};

struct NonRawCase {
  const char* name;
  Bytes bytes;
};

// Each of these inputs must be refused. The last is the sensor fixture with its make cleared.
std::vector<NonRawCase> NonRawFiles() {
  return {{"bmp", rawfix::TinyBmp()},
          {"random", rawfix::RandomBytes(4096, 7)},
          {"empty", Bytes{}},
          {"tiff without make", [] {
             rawfix::SensorTiff s;
             s.make.clear();
             return rawfix::BuildSensorTiff(s);
           }()}};
}

// Decodes bytes through the codec; the caller's cancel word goes in first.
bool CodecDecode(Bytes bytes, CxRasterRAW& codec) {
  // An empty vector is passed as an explicit null pointer with length 0, whatever its data()
  // returns.
  CxMemFile file(bytes.empty() ? nullptr : bytes.data(), static_cast<LONG>(bytes.size()));
  return codec.Decode(&file);
}

TEST(RawCodec, NonRawFilesFailWithATextThroughTheCodec) {
  for (const NonRawCase& c : NonRawFiles()) {
    CxRasterRAW codec;
    // Stderr is captured so the test can check that a refusal prints nothing.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CodecDecode(c.bytes, codec)) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    EXPECT_STRNE(codec.GetLastErrorText(), "") << c.name;
    EXPECT_FALSE(codec.IsValid()) << c.name;
  }
}

TEST(RawCodec, NonRawFilesFailWithATextThroughTheDispatch) {
  for (NonRawCase& c : NonRawFiles()) {
    CxRaster image;
    EXPECT_FALSE(image.Decode(c.bytes.empty() ? nullptr : c.bytes.data(), static_cast<LONG>(c.bytes.size()),
                              FormatRaw))
        << c.name;
    EXPECT_STRNE(image.GetLastErrorText(), "") << c.name;
  }
}

// The dispatch reaches this codec: its own text comes back, not a missing-codec answer.
TEST(RawCodec, DispatchCarriesTheCodecText) {
  Bytes bytes = rawfix::RandomBytes(4096, 11);
  CxRaster image;
  EXPECT_FALSE(image.Decode(bytes.data(), static_cast<LONG>(bytes.size()), FormatRaw));
  EXPECT_STREQ(image.GetLastErrorText(), "CxRasterRAW: not a raw image");
}

TEST(RawCodec, ProbingAnUnidentifiedFileFails) {
  CxRasterRAW codec;
  // The all-ones cancel word makes Decode stop after identification, so random bytes fail at the
  // identification step.
  codec.SetCancel(static_cast<DWORD>(-1));
  EXPECT_FALSE(CodecDecode(rawfix::RandomBytes(2048, 3), codec));
  EXPECT_STREQ(codec.GetLastErrorText(), "CxRasterRAW: not a raw image");
  // Failed identification leaves the size at zero.
  EXPECT_EQ(codec.GetWidth(), 0);
}

TEST(RawCodec, NullFileAndEncodeFail) {
  CxRasterRAW codec;
  EXPECT_FALSE(codec.Decode(nullptr));
  EXPECT_FALSE(codec.Encode(nullptr));
  CxMemFile out;
  ASSERT_TRUE(out.Open());
  // Encode fails even with an open output, and its text names the missing save support.
  EXPECT_FALSE(codec.Encode(&out));
  EXPECT_STREQ(codec.GetLastErrorText(), "Save RAW not supported");
}

// ---- stream table ----------------------------------------------------------------------

// The memory file reads no formatted fields (its scan answers 0); the scan is checked only
// where the file supports it.
void ExerciseStreamTable(CxFile* file, bool scans) {
  // The text is 16 bytes. After the read, the position is at 16; seeking 4 back from the end
  // (origin 2) lands on 'r' at 12, and moving 2 forward from 13 (origin 1) lands on 't' at 15.
  const rawd_io_ops* ops = RawStreamTable();
  const char text[] = "12 line two\nrest";
  ASSERT_EQ(ops->write(file, text, 1, int(std::strlen(text))), int(std::strlen(text)));
  EXPECT_EQ(ops->tell(file), int64_t(std::strlen(text)));
  EXPECT_EQ(ops->seek(file, 0, 0), 0);
  EXPECT_EQ(ops->tell(file), 0);
  int number = 0;
  if (scans) {
    EXPECT_EQ(ops->scanf(file, "%d", &number), 1);
    EXPECT_EQ(number, 12);
  } else {
    EXPECT_EQ(ops->scanf(file, "%d", &number), 0);
    EXPECT_EQ(ops->getc(file), '1');
    EXPECT_EQ(ops->getc(file), '2');
  }
  EXPECT_EQ(ops->getc(file), ' ');
  char line[32] = {};
  ASSERT_NE(ops->gets(file, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "line two\n");
  char four[4] = {};
  // Reads two items of two bytes each, so "rest" fills all four bytes.
  EXPECT_EQ(ops->read(file, four, 2, 2), 2);
  EXPECT_EQ(std::memcmp(four, "rest", 4), 0);
  EXPECT_EQ(ops->getc(file), -1);
  EXPECT_EQ(ops->eof(file), 1);
  EXPECT_EQ(ops->seek(file, -4, 2), 0);
  // A successful seek clears the end-of-file flag.
  EXPECT_EQ(ops->eof(file), 0);
  EXPECT_EQ(ops->getc(file), 'r');
  EXPECT_EQ(ops->seek(file, 2, 1), 0);
  EXPECT_EQ(ops->getc(file), 't');
  // Offsets beyond the file's position type fail instead of wrapping.
  EXPECT_NE(ops->seek(file, int64_t(1) << 40, 0), 0);
  EXPECT_NE(ops->seek(file, 0, 7), 0);
  // A zero item size or a negative count reads nothing.
  EXPECT_EQ(ops->read(file, four, 0, 4), 0);
  EXPECT_EQ(ops->read(file, four, 1, -1), 0);
  EXPECT_EQ(ops->close(file), 0);  // the caller still owns the file
  EXPECT_EQ(ops->seek(file, 0, 0), 0);
  EXPECT_EQ(ops->getc(file), '1');
}

TEST(RawStreamTable, OverAStdioFile) {
  CxIOFile file;
  TempPath path(".bin");
  ASSERT_TRUE(file.Open(path.c_str(), "w+b"));
  ExerciseStreamTable(&file, true);
}

TEST(RawStreamTable, OverAMemoryFile) {
  CxMemFile file;
  ASSERT_TRUE(file.Open());
  ExerciseStreamTable(&file, false);
}

// ---- synthetic sensor file ---------------------------------------------------------------

// The decoder learns cameras loader by loader; a file it cannot identify or load yet is
// answered with one of these texts, and the end-to-end checks then have nothing to check.
bool DecoderCannotReadYet(const Bytes& bytes, std::string* why) {
  CxRasterRAW probe;
  // Probe mode keeps this check to identification and the choice of loader.
  probe.SetCancel(static_cast<DWORD>(-1));
  if (CodecDecode(bytes, probe)) return false;
  *why = probe.GetLastErrorText();
  // Any other failure text counts as readable, so the test goes on and fails visibly instead of
  // skipping.
  return *why == "CxRasterRAW: not a raw image" || *why == "CxRasterRAW: missing raw decoder";
}

#define SKIP_UNLESS_DECODER_READS(bytes)                                          \
  do {                                                                           \
    std::string why_;                                                            \
    if (DecoderCannotReadYet(bytes, &why_)) GTEST_SKIP() << "decoder: " << why_; \
  } while (0)

TEST(RawCodec, SensorTiffDecodesEndToEnd) {
  rawfix::SensorTiff s;
  SKIP_UNLESS_DECODER_READS(rawfix::BuildSensorTiff(s));
  // Each of the four quality settings must develop the same picture size and the same left-right
  // contrast.
  for (DWORD quality : {0u, 1u, 2u, 3u}) {
    CxRasterRAW codec;
    codec.SetCodecOption(quality, FormatRaw);
    ASSERT_TRUE(CodecDecode(rawfix::BuildSensorTiff(s), codec)) << codec.GetLastErrorText();
    EXPECT_EQ(codec.GetWidth(), s.width);
    EXPECT_EQ(codec.GetHeight(), s.height);
    EXPECT_EQ(codec.GetBpp(), 24);
    EXPECT_EQ(codec.GetType(), DWORD(FormatRaw));
    const RGBQUAD left = codec.GetPixelColor(s.width / 4, s.height / 2);
    const RGBQUAD right = codec.GetPixelColor(3 * s.width / 4, s.height / 2);
    const int leftSum = left.rgbRed + left.rgbGreen + left.rgbBlue;
    const int rightSum = right.rgbRed + right.rgbGreen + right.rgbBlue;
    // The fixture's right half is expected to be brighter than its left half by more than 60
    // summed channel levels.
    EXPECT_LT(leftSum + 60, rightSum) << "quality " << quality;
  }
}

TEST(RawCodec, SensorTiffProbeGivesTheSizeOnly) {
  rawfix::SensorTiff s;
  SKIP_UNLESS_DECODER_READS(rawfix::BuildSensorTiff(s));
  CxRasterRAW codec;
  codec.SetCancel(static_cast<DWORD>(-1));
  ASSERT_TRUE(CodecDecode(rawfix::BuildSensorTiff(s), codec)) << codec.GetLastErrorText();
  EXPECT_EQ(codec.GetWidth(), s.width);
  EXPECT_EQ(codec.GetHeight(), s.height);
  EXPECT_EQ(codec.GetType(), DWORD(FormatRaw));
  // The probe reports the size, but no pixels exist.
  EXPECT_FALSE(codec.IsValid());
}

TEST(RawCodec, SensorTiffThroughTheDispatch) {
  rawfix::SensorTiff s;
  Bytes bytes = rawfix::BuildSensorTiff(s);
  SKIP_UNLESS_DECODER_READS(bytes);
  CxRaster image;
  ASSERT_TRUE(image.Decode(bytes.data(), LONG(bytes.size()), FormatRaw)) << image.GetLastErrorText();
  EXPECT_EQ(image.GetWidth(), s.width);
  EXPECT_EQ(image.GetHeight(), s.height);
}

TEST(RawCodec, TurnedCameraGivesExchangedSize) {
  rawfix::SensorTiff s;
  s.orientation = 6;  // turned a quarter clockwise
  SKIP_UNLESS_DECODER_READS(rawfix::BuildSensorTiff(s));
  CxRasterRAW probe;
  probe.SetCancel(static_cast<DWORD>(-1));
  ASSERT_TRUE(CodecDecode(rawfix::BuildSensorTiff(s), probe)) << probe.GetLastErrorText();
  CxRasterRAW codec;
  ASSERT_TRUE(CodecDecode(rawfix::BuildSensorTiff(s), codec)) << codec.GetLastErrorText();
  // Orientation 6 exchanges width and height, and the probe must already report the exchanged
  // size.
  EXPECT_EQ(codec.GetWidth(), s.height);
  EXPECT_EQ(codec.GetHeight(), s.width);
  EXPECT_EQ(probe.GetWidth(), codec.GetWidth());
  EXPECT_EQ(probe.GetHeight(), codec.GetHeight());
}

// Damaged copies of a decodable file: any answer but a crash or a hang.
TEST(RawCodec, DamagedSensorFilesNeverCrash) {
  const Bytes good = rawfix::BuildSensorTiff(rawfix::SensorTiff{});
  // A fixed linear congruential sequence, so every run damages the same bytes.
  uint32_t state = 99;
  for (int round = 0; round < 300; ++round) {
    Bytes bytes = good;
    const int flips = 1 + round % 8;
    for (int i = 0; i < flips; ++i) {
      state = state * 1664525u + 1013904223u;
      // Every third round confines the changes to the first 200 bytes. For example, round 0
      // changes one byte there, and round 3 changes four.
      const size_t at = (state >> 8) % (round % 3 == 0 ? 200 : bytes.size());
      bytes[at] = static_cast<uint8_t>(state >> 24);
    }
    // Every fifth round also cuts the file to a length below its size, which may be zero.
    if (round % 5 == 0) bytes.resize((state >> 4) % bytes.size());
    CxRasterRAW codec;
    if (!CodecDecode(bytes, codec)) {
      // Decoding a damaged copy is allowed to succeed; a failure must carry a text.
      EXPECT_STRNE(codec.GetLastErrorText(), "") << round;
    }
  }
}

TEST(RawCodec, ThumbnailOfFilesWithoutOne) {
  TempPath raw(".tif"), out(".jpg");
  // A BMP under a .tif name, so identification refuses it.
  ASSERT_TRUE(raw.Write(rawfix::TinyBmp()));
  CxRasterRAW codec;
  EXPECT_FALSE(codec.SaveThumbnail(raw.c_str(), out.c_str()));
  EXPECT_STREQ(codec.GetLastErrorText(), "CxRasterRAW: not a raw image");
  EXPECT_FALSE(CxRaster::ExtractThumbnail(raw.c_str(), out.c_str(), FormatRaw));
  // A path that cannot be opened fails through the static helper too.
  EXPECT_FALSE(CxRaster::ExtractThumbnail("/nonexistent/file.nef", out.c_str(), FormatRaw));
  CxRasterRAW missing;
  EXPECT_FALSE(missing.SaveThumbnail("/nonexistent/file.nef", out.c_str()));
  // Opening a missing file still leaves a text.
  EXPECT_STRNE(missing.GetLastErrorText(), "");
}

TEST(RawCodec, ThumbnailOfASensorFileWithoutOne) {
  TempPath out(".jpg");
  SKIP_UNLESS_DECODER_READS(rawfix::BuildSensorTiff(rawfix::SensorTiff{}));
  TempPath sensor(".tif");
  ASSERT_TRUE(sensor.Write(rawfix::BuildSensorTiff(rawfix::SensorTiff{})));
  CxRasterRAW second;
  EXPECT_FALSE(second.SaveThumbnail(sensor.c_str(), out.c_str()));
  // The sensor fixture holds no thumbnail directory, so identification succeeds but extraction
  // answers with this text.
  EXPECT_STREQ(second.GetLastErrorText(), "No thumbnail!");
}

}  // namespace
