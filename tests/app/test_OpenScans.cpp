// Scans arrive as TIFF (1-bit G4 most often) and WebP through Qt's image-format plugins, and
// as PBM, PGM, PNG and BMP through Qt's own readers (named from the file's first bytes, not
// its name); the document must hold them pixel for pixel and keep a 1-bit scan 1-bit, since
// only a 1-bit image can be vectorised.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <ostream>
#include <string>

#include "app/CVecDoc.h"

namespace {

struct ScanCase {
  const char* file;
  int depth;  // depth the document must hold
};
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.file; }

class OpenScans : public ::testing::TestWithParam<ScanCase> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir();
    const std::string cmd = "/usr/bin/python3 " QF_SOURCE_DIR "/tests/app/make_scans.py '" +
                            dir_->path().toStdString() + "'";
    ready_ = std::system(cmd.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static QTemporaryDir* dir_;
  static bool ready_;
};
QTemporaryDir* OpenScans::dir_ = nullptr;
bool OpenScans::ready_ = false;

TEST_P(OpenScans, DocumentHoldsWhatTheEncoderWrote) {
  ASSERT_TRUE(ready_) << "Pillow could not write the test scans";
  const QString path = dir_->filePath(QString::fromLatin1(GetParam().file));
  CVecDoc doc;
  ASSERT_EQ(doc.Load(path), 0) << GetParam().file;
  EXPECT_EQ(doc.Image.depth(), GetParam().depth);

  QImage expected;
  ASSERT_TRUE(expected.load(path + ".ppm", "PPM"));
  ASSERT_EQ(doc.Image.size(), expected.size());
  int differing = 0;
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      if ((doc.Image.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF)) {
        ++differing;
      }
    }
  }
  EXPECT_EQ(differing, 0) << GetParam().file;
}

INSTANTIATE_TEST_SUITE_P(Formats, OpenScans,
                         ::testing::Values(ScanCase{"drawing_g4.tif", 1},
                                           ScanCase{"grey_lzw.tif", 8},
                                           ScanCase{"colour.webp", 32},
                                           ScanCase{"drawing.pbm", 1},
                                           ScanCase{"grey.pgm", 8},
                                           ScanCase{"colour.png", 32},
                                           ScanCase{"colour.bmp", 32},
                                           ScanCase{"png_named.pbm", 32}),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           for (char& c : n) {
                             if (c == '.') c = '_';
                           }
                           return n;
                         });

}  // namespace
