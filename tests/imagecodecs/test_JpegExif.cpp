/*
 * Checks EXIF and comment handling in JPEG files, both through CxRasterJPG decoding and by driving
 * JpegExifReader directly over an in-memory file. ExifBuilder produces a TIFF block in either byte
 * order from directories whose entries link to each other by index. InsertExif then places that
 * block into a small JPEG. The tests cover the parsed record, thumbnail extraction, rejection of
 * malformed directory chains with specific messages, and rewriting of sections. A malformed EXIF
 * block must never stop the image itself from decoding.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "imagecodecs/JpegExifReader.h"
#include "tests/imagecodecs/ExifBuilder.h"
#include "tests/imagecodecs/ImageFixtures.h"
#include "tests/imagecodecs/PngJpegFixtures.h"

namespace {

// Builds three directories. The first links to the second through tag 34665 and to the third
// through its next index. The third holds a thumbnail offset and a length entry that stays 0 until
// SetThumbnail fills it in.
std::vector<ExifDirectory> CameraDirectories(const ExifBuilder& b, uint16_t orientation) {
  ExifDirectory ifd0;
  ifd0.entries = {b.Ascii(271, "Quillcam"), b.Ascii(272, "Model Q-1"), b.Short(274, orientation),
                  b.Rational(282, 300, 1), b.Rational(283, 150, 1), b.Short(296, 2), b.Link(34665, 1)};
  ifd0.next = 2;
  ExifDirectory sub;
  // The comment value begins with an eight-byte character set prefix. The trailing spaces after
  // Hello are expected to be trimmed on read.
  ExifBytes comment = {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'H', 'e', 'l', 'l', 'o', ' ', ' '};
  // The rationals 1/250, 28/10 = 2.8 and 50/1 are read back as floats for exposure time, aperture
  // and focal length.
  sub.entries = {b.Ascii(36867, "2026:12:12 10:20:30"), b.Rational(33434, 1, 250), b.Rational(33437, 28, 10),
                 b.Short(34855, 400), b.Short(37385, 1), b.Rational(37386, 50, 1), b.Undefined(37510, comment),
                 b.Undefined(0x9000, {'0', '2', '3', '0'})};
  ExifDirectory ifd1;
  ifd1.entries = {b.ThumbnailOffset(), b.Long(514, 0)};
  return {ifd0, sub, ifd1};
}

// Sets the thumbnail length entry of the last directory.
void SetThumbnail(const ExifBuilder& b, std::vector<ExifDirectory>& dirs, uint32_t size) {
  // Relies on CameraDirectories putting the length entry second in the third directory. The
  // indices 2 and 1 must change if that layout changes.
  dirs[2].entries[1] = b.Long(514, size);
}

TEST(JpegExif, CodecReadsTheFields) {
  // Intel and Motorola byte order must both give the same record.
  for (bool motorola : {false, true}) {
    ExifBuilder b(motorola);
    auto dirs = CameraDirectories(b, 6);
    const Bytes file = InsertExif(SmallJpeg(), b.Build(dirs));
    CxRasterJPG image;
    ASSERT_TRUE(DecodeFrom(file, image)) << image.GetLastErrorText();
    const ExifRecord* r = image.GetExif();
    EXPECT_TRUE(r->isExif);
    EXPECT_STREQ(r->cameraMake, "Quillcam");
    EXPECT_STREQ(r->cameraModel, "Model Q-1");
    EXPECT_STREQ(r->dateTime, "2026:12:12 10:20:30");
    EXPECT_STREQ(r->version, "0230");
    EXPECT_EQ(r->orientation, 6);
    EXPECT_FLOAT_EQ(r->exposureTime, 1.0f / 250);
    EXPECT_FLOAT_EQ(r->apertureFNumber, 2.8f);
    EXPECT_EQ(r->isoEquivalent, 400);
    EXPECT_EQ(r->flashUsed, 1);
    EXPECT_FLOAT_EQ(r->focalLength, 50.0f);
    EXPECT_STREQ(r->comments, "Hello");
    EXPECT_EQ(r->width, 16);
    EXPECT_EQ(r->height, 8);
    // The resolution rationals 300/1 and 150/1 in the first directory become the image's
    // horizontal and vertical dpi.
    EXPECT_EQ(image.GetXDpi(), 300);
    EXPECT_EQ(image.GetYDpi(), 150);
    // The orientation lies where the EXIF rotation reads it.
    int32_t stored = 0;
    std::memcpy(&stored, image.GetInfo().exif + 108, 4);
    EXPECT_EQ(stored, 6);
  }
}

TEST(JpegExif, MotorolaThumbnailPointerAndSize) {
  ExifBuilder b(true);
  auto dirs = CameraDirectories(b, 1);
  const Bytes thumb = SmallJpeg(8, 8);
  SetThumbnail(b, dirs, static_cast<uint32_t>(thumb.size()));
  // The thumbnail bytes are appended after the directories so that the offset entry points at
  // them.
  const Bytes file = InsertExif(SmallJpeg(), b.Build(dirs, thumb));
  JpegExifReader reader;
  CxMemFile mem(const_cast<BYTE*>(file.data()), static_cast<LONG>(file.size()));
  ASSERT_TRUE(reader.ReadSections(&mem, JpegExifReader::kReadExif));
  const ExifRecord* r = reader.Record();
  ASSERT_TRUE(r->isExif);
  ASSERT_EQ(r->thumbnailSize, thumb.size());
  ASSERT_NE(r->thumbnailPointer, nullptr);
  // The record's pointer must address exactly the embedded thumbnail, for the length that the
  // directory gives.
  EXPECT_EQ(std::memcmp(r->thumbnailPointer, thumb.data(), thumb.size()), 0);
}

TEST(JpegExif, BadOrientationIsZeroAndTheRestStillParsed) {
  ExifBuilder b(false);
  // Orientation 9 is outside the accepted values. The reader stores 0 and records the message, but
  // continues, so later fields such as the model still parse and ReadSections still returns true.
  const Bytes file = InsertExif(SmallJpeg(), b.Build(CameraDirectories(b, 9)));
  JpegExifReader reader;
  CxMemFile mem(const_cast<BYTE*>(file.data()), static_cast<LONG>(file.size()));
  ASSERT_TRUE(reader.ReadSections(&mem, JpegExifReader::kReadExif));
  EXPECT_TRUE(reader.Record()->isExif);
  EXPECT_EQ(reader.Record()->orientation, 0);
  EXPECT_STREQ(reader.GetLastErrorText(), "Undefined rotation value");
  EXPECT_STREQ(reader.Record()->cameraModel, "Model Q-1");
}

// One malformed directory layout with the exact error text it must produce. A null message means
// any non-empty text will do.
struct HostileCase {
  const char* name;
  std::vector<ExifDirectory> dirs;
  const char* message;
};

TEST(JpegExif, HostileDirectoriesEndWithAMessage) {
  ExifBuilder b(false);
  std::vector<HostileCase> cases;
  {  // a chain nested deeper than five
    std::vector<ExifDirectory> dirs(7);
    // Each of the first six directories links to the next, so the seventh sits six levels deep.
    for (int i = 0; i < 6; ++i) dirs[i].entries = {b.Link(34665, i + 1)};
    dirs[6].entries = {b.Short(274, 3)};
    cases.push_back({"deep chain", dirs, "Maximum directory nesting exceeded (corrupt exif header)"});
  }
  {  // a directory whose next link points at itself
    std::vector<ExifDirectory> dirs(1);
    dirs[0].entries = {b.Short(274, 3)};
    dirs[0].next = 0;
    cases.push_back({"self loop", dirs, "Maximum directory nesting exceeded (corrupt exif header)"});
  }
  {  // wide fan-out: every entry of the second directory links back to it
    std::vector<ExifDirectory> dirs(2);
    dirs[0].entries = {b.Link(34665, 1)};
    // 200 links, alternating between two link tags, all point back at directory 1. Each visit
    // therefore spawns more visits until the directory count limit trips.
    for (int i = 0; i < 200; ++i) dirs[1].entries.push_back(b.Link(i % 2 ? 34665 : 40965, 1));
    cases.push_back({"fan-out", dirs, "Too many EXIF directories (corrupt exif header)"});
  }
  {  // a value offset past the end
    std::vector<ExifDirectory> dirs(1);
    ExifEntry e = b.Ascii(271, "a long camera make");
    dirs[0].entries = {e};
    cases.push_back({"value offset", dirs, nullptr});
  }
  {  // next link past the end
    std::vector<ExifDirectory> dirs(1);
    dirs[0].entries = {b.Short(274, 3)};
    dirs[0].nextRaw = 100000;
    cases.push_back({"next link", dirs, "Illegal subdirectory link"});
  }
  {  // illegal format code
    std::vector<ExifDirectory> dirs(1);
    dirs[0].entries = {ExifEntry{274, 13, 1, b.U32(3)}};
    cases.push_back({"format", dirs, "Illegal format code in EXIF dir"});
  }
  {  // huge count: byte count overflows 32 bits
    std::vector<ExifDirectory> dirs(1);
    // Format 12 takes eight bytes per component, so 0x20000001 * 8 = 0x100000008. In 32 bits that
    // wraps to 8, a tiny size, unless the count is checked first.
    dirs[0].entries = {ExifEntry{271, 12, 0x20000001u, b.U32(8)}};
    cases.push_back({"huge count", dirs, "Illegal pointer offset value in EXIF."});
  }
  for (const HostileCase& c : cases) {
    ExifBytes tiff = b.Build(c.dirs);
    if (std::string(c.name) == "value offset") {
      // Point the make's value offset far outside the data.
      const ExifBytes far = b.U32(0x7FFFFFF0u);
      // The patch lands at byte 8 + 2 + 8: past the eight-byte TIFF header, the two-byte entry
      // count, and the tag, format and count of the first entry. It therefore overwrites that
      // entry's value offset.
      std::memcpy(&tiff[8 + 2 + 8], far.data(), 4);
    }
    const Bytes file = InsertExif(SmallJpeg(), tiff);
    JpegExifReader reader;
    CxMemFile mem(const_cast<BYTE*>(file.data()), static_cast<LONG>(file.size()));
    // The return value is ignored, since only the resulting message is checked.
    reader.ReadSections(&mem, JpegExifReader::kReadExif);
    if (c.message) EXPECT_STREQ(reader.GetLastErrorText(), c.message) << c.name;
    else EXPECT_NE(reader.GetLastErrorText()[0], '\0') << c.name;
    // The image itself still decodes.
    CxRasterJPG image;
    EXPECT_TRUE(DecodeFrom(file, image)) << c.name << image.GetLastErrorText();
  }
}

TEST(JpegExif, TruncatedExifSectionsAreRefused) {
  ExifBuilder b(false);
  const ExifBytes tiff = b.Build(CameraDirectories(b, 1));
  // The cuts range from an empty block through a partial header to half the directories. Every
  // file must still decode, and a block shorter than 20 bytes must never be reported as EXIF.
  for (size_t keep : {size_t{0}, size_t{4}, size_t{9}, size_t{20}, tiff.size() / 2}) {
    const ExifBytes cut(tiff.begin(), tiff.begin() + static_cast<long>(keep));
    const Bytes file = InsertExif(SmallJpeg(), cut);
    CxRasterJPG image;
    EXPECT_TRUE(DecodeFrom(file, image)) << keep;
    EXPECT_FALSE(image.GetExif()->isExif && keep < 20) << keep;
  }
}

TEST(JpegExif, FirstCommentIsKept) {
  Bytes file = InsertComment(SmallJpeg(), "second");
  // The comment inserted last is the one expected, so it must be the first comment in the file. On
  // read, carriage returns are dropped and the control byte comes back as a question mark.
  file = InsertComment(file, "first\r\nline\x01");
  CxRasterJPG image;
  ASSERT_TRUE(DecodeFrom(file, image));
  EXPECT_STREQ(image.GetExif()->comments, "first\nline?");
}

TEST(JpegExif, WritingWithoutExifOrJfifInsertsJfif) {
  // Our encoder writes JFIF first; drop it so the first kept section is a table.
  const Bytes jpeg = SmallJpeg();
  JpegExifReader reader;
  CxMemFile in(const_cast<BYTE*>(jpeg.data()), static_cast<LONG>(jpeg.size()));
  // Reading with kReadImage keeps the image sections. 0xDB is the quantisation table marker.
  ASSERT_TRUE(reader.ReadSections(&in, JpegExifReader::kReadImage));
  ASSERT_EQ(reader.GetSection(0).type, 0xDB);
  CxMemFile out;
  out.Open();
  ASSERT_TRUE(reader.WriteFile(&out));
  const BYTE* data = out.GetBuffer(false);
  // WriteFile must place an APP0 segment right after the two-byte start marker, with the JFIF
  // identifier following its two-byte length.
  EXPECT_EQ(data[2], 0xFF);
  EXPECT_EQ(data[3], 0xE0);
  EXPECT_EQ(std::memcmp(data + 6, "JFIF", 4), 0);
  Bytes written(data, data + out.Size());
  CxRasterJPG image;
  EXPECT_TRUE(DecodeFrom(written, image));
}

TEST(JpegExif, WriteNeedsTheImageData) {
  const Bytes jpeg = SmallJpeg();
  JpegExifReader reader;
  CxMemFile in(const_cast<BYTE*>(jpeg.data()), static_cast<LONG>(jpeg.size()));
  // kReadExif alone does not keep the image data, so WriteFile refuses to write.
  ASSERT_TRUE(reader.ReadSections(&in, JpegExifReader::kReadExif));
  CxMemFile out;
  out.Open();
  EXPECT_FALSE(reader.WriteFile(&out));
  EXPECT_STREQ(reader.GetLastErrorText(), "Can't write exif : didn't read all");
}

TEST(JpegExif, ReencodingKeepsTheExifSection) {
  ExifBuilder b(false);
  const Bytes file = InsertExif(SmallJpeg(), b.Build(CameraDirectories(b, 3)));
  CxRasterJPG image;
  ASSERT_TRUE(DecodeFrom(file, image));
  CxMemFile out;
  out.Open();
  ASSERT_TRUE(image.Encode(&out)) << image.GetLastErrorText();
  const BYTE* data = out.GetBuffer(false);
  EXPECT_EQ(data[2], 0xFF);
  // The re-encoded file must lead with the APP1 segment carried over from the source rather than a
  // new JFIF header. Its orientation and make must survive a second decode.
  EXPECT_EQ(data[3], 0xE1);
  Bytes written(data, data + out.Size());
  CxRasterJPG again;
  ASSERT_TRUE(DecodeFrom(written, again)) << again.GetLastErrorText();
  EXPECT_EQ(again.GetExif()->orientation, 3);
  EXPECT_STREQ(again.GetExif()->cameraMake, "Quillcam");
  EXPECT_LE(MaxChannelDifference(image, again), 12);
}

TEST(JpegExif, SaveExifThumbnailTurnsItUpright) {
  ExifBuilder b(false);
  auto dirs = CameraDirectories(b, 6);
  const Bytes thumb = SmallJpeg(16, 8);
  SetThumbnail(b, dirs, static_cast<uint32_t>(thumb.size()));
  const Bytes file = InsertExif(SmallJpeg(), b.Build(dirs, thumb));
  const std::string dir = ::testing::TempDir();
  const std::string source = dir + "/pngjpeg_exif_source.jpg";
  const std::string target = dir + "/pngjpeg_exif_thumb.jpg";
  ASSERT_TRUE(WriteFileBytes(source, file));
  CxRasterJPG codec;
  // With orientation 6, the 16 by 8 thumbnail is saved as 8 by 16. A source path that does not
  // exist must make SaveExifThumbnail fail.
  ASSERT_TRUE(codec.SaveExifThumbnail(source.c_str(), target.c_str()));
  CxRaster saved;
  ASSERT_TRUE(saved.LoadFromFile(target.c_str(), FormatJpg)) << saved.GetLastErrorText();
  EXPECT_EQ(saved.GetWidth(), 8);
  EXPECT_EQ(saved.GetHeight(), 16);
  EXPECT_FALSE(codec.SaveExifThumbnail((dir + "/missing.jpg").c_str(), target.c_str()));
  std::remove(source.c_str());
  std::remove(target.c_str());
}

}  // namespace
