// A file that stores no resolution must not take the screen's (which Qt fills into every
// image it makes): the document keeps what each file stores and 72 dpi where it stores
// none. The expected values are those ImageMagick reads from the files, except where a
// JPEG's JFIF density and Exif disagree: libjpeg, and so Qt, reads the JFIF one.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <ostream>
#include <string>

#include "app/CVecDoc.h"
#include "app/StoredResolution.h"

namespace {

constexpr int k72Dpi = 2835;  // dots per metre

struct ResolutionCase {
  const char* file;
  bool knownFormat;
  int stored;  // dots per metre the file gives on x (0: none)
  int storedY;
};
void PrintTo(const ResolutionCase& c, std::ostream* os) { *os << c.file; }

class StoredResolutionFiles : public ::testing::TestWithParam<ResolutionCase> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir();
    const std::string cmd = "/usr/bin/python3 " QF_SOURCE_DIR "/tests/app/make_resolution_files.py '" +
                            dir_->path().toStdString() + "'";
    ready_ = std::system(cmd.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static QString Path(const char* file) { return dir_->filePath(QString::fromLatin1(file)); }
  static QTemporaryDir* dir_;
  static bool ready_;
};
QTemporaryDir* StoredResolutionFiles::dir_ = nullptr;
bool StoredResolutionFiles::ready_ = false;

TEST_P(StoredResolutionFiles, HeaderGivesWhatTheFileStores) {
  ASSERT_TRUE(ready_) << "the test pictures could not be written";
  const ResolutionCase& c = GetParam();
  const StoredResolution stored = ReadStoredResolution(Path(c.file));
  EXPECT_EQ(stored.knownFormat, c.knownFormat);
  EXPECT_EQ(stored.dotsPerMetreX, c.stored);
  EXPECT_EQ(stored.dotsPerMetreY, c.storedY);
}

TEST_P(StoredResolutionFiles, DocumentKeepsItOrTakes72Dpi) {
  ASSERT_TRUE(ready_) << "the test pictures could not be written";
  const ResolutionCase& c = GetParam();
  CVecDoc doc;
  ASSERT_EQ(doc.Load(Path(c.file)), 0);
  EXPECT_EQ(doc.Image.dotsPerMeterX(), c.stored > 0 ? c.stored : k72Dpi);
  EXPECT_EQ(doc.Image.dotsPerMeterY(), c.storedY > 0 ? c.storedY : k72Dpi);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, StoredResolutionFiles,
    ::testing::Values(ResolutionCase{"png-no-phys.png", true, 0, 0},
                      ResolutionCase{"png-300dpi.png", true, 11811, 11811},
                      ResolutionCase{"png-200x100dpi.png", true, 7874, 3937},
                      ResolutionCase{"png-phys-aspect-only.png", true, 0, 0},
                      ResolutionCase{"jpeg-no-density.jpg", true, 0, 0},
                      ResolutionCase{"jpeg-300dpi.jpg", true, 11811, 11811},
                      ResolutionCase{"jpeg-40dpcm.jpg", true, 4000, 4000},
                      ResolutionCase{"jpeg-exif-300dpi.jpg", true, 11811, 11811},
                      // JFIF's density wins over Exif's, as in libjpeg's reading.
                      ResolutionCase{"jpeg-exif-50dpcm-jfif-150dpi.jpg", true, 5906, 5906},
                      ResolutionCase{"tif-no-resolution.tif", true, 0, 0},
                      ResolutionCase{"tif-300dpi-no-unit-tag.tif", true, 11811, 11811},
                      ResolutionCase{"tif-big-endian-300dpi.tif", true, 11811, 11811},
                      ResolutionCase{"tif-40dpcm.tif", true, 4000, 4000},
                      ResolutionCase{"tif-unit-none.tif", true, 0, 0},
                      ResolutionCase{"tif-short-values-600dpi.tif", true, 23622, 23622},
                      ResolutionCase{"bmp-no-resolution.bmp", true, 0, 0},
                      ResolutionCase{"bmp-300dpi.bmp", true, 11811, 11811},
                      ResolutionCase{"gif-plain.gif", false, 0, 0}),
    [](const auto& info) {
      std::string n = info.param.file;
      for (char& ch : n) {
        if (ch == '.' || ch == '-') ch = '_';
      }
      return n;
    });

// A pHYs chunk with a broken checksum is one libpng discards (and Pillow refuses the
// file): no resolution, whether or not Qt reads the pixels.
TEST_F(StoredResolutionFiles, ChunkWithBrokenChecksumGivesNone) {
  ASSERT_TRUE(ready_);
  const StoredResolution stored = ReadStoredResolution(Path("png-phys-bad-crc.png"));
  EXPECT_TRUE(stored.knownFormat);
  EXPECT_EQ(stored.dotsPerMetreX, 0);
  EXPECT_EQ(stored.dotsPerMetreY, 0);
}

// Every cut of a header that holds a resolution answers without reading past the end;
// a cut before the resolution gives none.
TEST_F(StoredResolutionFiles, CutHeadersGiveNoneOrTheirResolution) {
  ASSERT_TRUE(ready_);
  for (const char* name : {"png-300dpi.png", "jpeg-exif-300dpi.jpg", "tif-big-endian-300dpi.tif", "bmp-300dpi.bmp"}) {
    QFile whole(Path(name));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    for (int length = 0; length < bytes.size(); length += (length < 200 ? 1 : 97)) {
      const QString cut = Path("cut.bin");
      QFile out(cut);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      out.write(bytes.left(length));
      out.close();
      const StoredResolution stored = ReadStoredResolution(cut);
      EXPECT_TRUE(stored.dotsPerMetreX == 0 || stored.dotsPerMetreX == 11811) << name << " cut at " << length;
    }
  }
}

}  // namespace
