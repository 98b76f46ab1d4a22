// The document: load, reset, the vectorise driver and its flip, the save driver.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "app/CAppSettings.h"
#include "app/CAppUi.h"
#include "app/CVecDoc.h"
#include "app/ReadBinaryPbm.h"
#include "app/VectorizeImage.h"
#include "export/SaveFormatCode.h"
#include "raster/QImageToCxRaster.h"
#include "raster/ThresholdToBW.h"
#include "tests/app/TempConfigHome.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/ui/AddressSpaceLimit.h"

// A request the machine has no memory for answers null, as the C library's allocator does.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

const bool homeReady = !TempConfigHome().empty();

struct FakeUi : CAppUi {
  int warnings = 0;
  QString lastWarning;
  bool acceptDxf = true;
  int dxfQuestions = 0;
  int lastPercent = -1;
  void warning(const QString&, const QString& text) override {
    ++warnings;
    lastWarning = text;
  }
  bool askDxfOptions() override {
    ++dxfQuestions;
    return acceptDxf;
  }
  void setProgress(int percent) override { lastPercent = percent; }
};

class DocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(homeReady);
    SetAppUi(&ui);
    savedOptions = AppSettings().CurrentOptions;
  }
  void TearDown() override {
    SetAppUi(nullptr);
    AppSettings().CurrentOptions = savedOptions;
  }
  FakeUi ui;
  CVecOptions savedOptions;
};

// A white image with black squares, top-down as a Qt image, as black and white.
QImage SquaresImage() {
  QImage q(40, 30, QImage::Format_RGB32);
  q.fill(Qt::white);
  for (int y = 5; y < 15; ++y) {
    for (int x = 5; x < 15; ++x) {
      q.setPixel(x, y, qRgb(0, 0, 0));
    }
  }
  for (int y = 20; y < 26; ++y) {
    for (int x = 25; x < 35; ++x) {
      q.setPixel(x, y, qRgb(0, 0, 0));
    }
  }
  QImage bw;
  ThresholdToBW(q, bw, 128, BWBrightness);
  return bw;
}

C2DBox BoxOf(const std::list<CVecCont>& contours) {
  C2DBox box{1e100, 1e100, -1e100, -1e100};
  for (const CVecCont& c : contours) {
    for (int i = 0; i < c.GetSize(); ++i) {
      box.x0 = std::min(box.x0, c[i].x);
      box.y0 = std::min(box.y0, c[i].y);
      box.x1 = std::max(box.x1, c[i].x);
      box.y1 = std::max(box.y1, c[i].y);
    }
  }
  return box;
}

}  // namespace

TEST(AppendFlipped, PointsControlPointsAndArcCentres) {
  // Copied from the engine's list or moved out of it, the result is the same.
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved" : "copied");
    const int H = 50;
    std::list<CVecCont> from(1);
    from.front().Add(C2DPoint{3, 0});
    from.front().Add(C2DPoint{4, 50});
    from.front().Add(C2DPoint{5, 20.5});
    from.front().id = 7;
    std::vector<CVecArc> arcs{CVecArc(C2DPoint{10, 12}, 4.0, 0.25, 2.5, false)};
    std::list<CVecCont> contours;
    std::vector<CVecArc> outArcs;
    contours.push_back(CVecCont());  // the driver appends
    if (moved) {
      AppendFlipped(std::move(from), arcs, H, contours, outArcs);
      EXPECT_TRUE(from.empty());
    } else {
      AppendFlipped(from, arcs, H, contours, outArcs);
      ASSERT_EQ(from.size(), 1u);
      EXPECT_EQ(from.front()[0].y, 0.0);
    }
    ASSERT_EQ(contours.size(), 2u);
    const CVecCont& c = contours.back();
    // Engine rows count up from the bottom with centres on whole numbers; the document
    // has image coordinates: y' = H - 0.5 - y, x' = x + 0.5.
    EXPECT_EQ(c[0].y, 49.5);
    EXPECT_EQ(c[1].y, -0.5);
    EXPECT_EQ(c[2].y, 29.0);
    EXPECT_EQ(c[0].x, 3.5);
    EXPECT_EQ(c[2].x, 5.5);
    EXPECT_EQ(c.id, 7);
    ASSERT_EQ(outArcs.size(), 1u);
    EXPECT_EQ(outArcs[0].cx, 10.5);
    EXPECT_EQ(outArcs[0].cy, 37.5);
    EXPECT_EQ(outArcs[0].start, 0.25);
    EXPECT_EQ(outArcs[0].end, 2.5);
    EXPECT_EQ(outArcs[0].radius, 4.0);
  }
}

TEST(VectorizeImage, TransformUsesTheUnitAndTheImageResolution) {
  CxRaster image(600, 300, 1);
  image.SetXDpi(300);
  image.SetYDpi(150);
  const CGeoTransform mm = RunTransform(image, 1);
  EXPECT_NEAR(mm.GetWidthInUnits(), 50.8, 1e-9);
  EXPECT_NEAR(mm.GetHeightInUnits(), 50.8, 1e-9);
  const CGeoTransform unknown = RunTransform(image, 99);  // not a unit: inch
  EXPECT_NEAR(unknown.GetWidthInUnits(), 2.0, 1e-9);
}

TEST_F(DocTest, ScanResolutionReachesTheRunTransform) {
  // A 254-dpi scan: 10 pixels are 1 mm, so a grid step of 1 in mm units is 10 pixels.
  QImage q = SquaresImage();
  q.setDotsPerMeterX(10000);
  q.setDotsPerMeterY(10000);
  CxRaster raster;
  QImageToCxRaster(q, raster);
  EXPECT_EQ(raster.GetXDpi(), 254);
  const CGeoTransform t = RunTransform(raster, 1);
  EXPECT_NEAR(t.GetWidthInUnits(), 4.0, 1e-9);
}

TEST(VectorizeImage, RefusesImagesThatAreNotOneBit) {
  CxRaster image(5, 5, 8);
  std::list<CVecCont> contours(1);
  std::vector<CVecArc> arcs;
  CVecOptions options;
  options.VecMode = 1;
  EXPECT_TRUE(VectorizeImage(arcs, image, options, 0, contours));
  EXPECT_EQ(contours.size(), 1u);
}

TEST(VectorizeImage, UnknownModeRunsNothing) {
  CxRaster image(8, 8, 1);
  image.SetPaletteColor(1, 255, 255, 255);
  image.SetPixelIndex(3, 3, 0);
  std::list<CVecCont> contours;
  std::vector<CVecArc> arcs;
  CVecOptions options;
  options.VecMode = 2;
  EXPECT_FALSE(VectorizeImage(arcs, image, options, 99, contours));
  EXPECT_TRUE(contours.empty());
  EXPECT_TRUE(arcs.empty());
}

TEST_F(DocTest, LoadingAMissingFileLeavesNothing) {
  CVecDoc doc;
  EXPECT_EQ(doc.Load(QStringLiteral("/nonexistent/none.png")), 1);
  EXPECT_TRUE(doc.Image.isNull());
  EXPECT_EQ(doc.UndoHistory.GetRecordCount(), 0);
  EXPECT_EQ(doc.Undo(), 0);
}

// A file that cannot be opened, whatever its name says, fails before any image-format
// plugin is asked about it: none is loaded by the attempt.
TEST_F(DocTest, LoadingAMissingFileLoadsNoImagePlugin) {
  const auto pluginsMapped = [] {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return -1;
    return static_cast<int>(maps.readAll().count("/imageformats/"));
  };
  const int before = pluginsMapped();
  if (before < 0) GTEST_SKIP() << "no /proc/self/maps";
  for (const char* name : {"/nonexistent/none.png", "/nonexistent/none.tif", "/nonexistent/none"}) {
    CVecDoc doc;
    EXPECT_EQ(doc.Load(QString::fromLatin1(name)), 1) << name;
    EXPECT_TRUE(doc.Image.isNull()) << name;
  }
  EXPECT_EQ(pluginsMapped(), before);
}

// The document reads into an image it makes at the file's size and format first (large ones
// on huge pages): what it holds is what the Qt image load gives, for large and small pictures
// of one bit, grey and colour, for files cut short and for files that are no pictures.
TEST_F(DocTest, LoadGivesWhatTheQtImageLoadGives) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage mono(6007, 6001, QImage::Format_Mono);
  mono.setColor(0, qRgb(255, 255, 255));
  mono.setColor(1, qRgb(0, 0, 0));
  for (int y = 0; y < mono.height(); ++y) {
    uchar* row = mono.scanLine(y);
    for (int i = 0; i < mono.bytesPerLine(); ++i) row[i] = static_cast<uchar>((y * 31 + i * 17) ^ (i >> 3));
  }
  QImage grey(2500, 2100, QImage::Format_Grayscale8);
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) grey.scanLine(y)[x] = static_cast<uchar>(x * 7 + y * 3);
  QImage colour(300, 200, QImage::Format_RGB32);
  colour.fill(qRgb(10, 200, 30));
  const QString monoPbm = dir.filePath(QStringLiteral("mono.pbm")), monoPng = dir.filePath(QStringLiteral("mono.png"));
  const QString greyPng = dir.filePath(QStringLiteral("grey.png")), colourPng = dir.filePath(QStringLiteral("colour.png"));
  ASSERT_TRUE(mono.save(monoPbm));
  ASSERT_TRUE(mono.save(monoPng));
  ASSERT_TRUE(grey.save(greyPng));
  ASSERT_TRUE(colour.save(colourPng));
  // Cut copies, and a text.
  const auto cut = [&](const QString& from, const QString& name, qint64 keep) {
    QFile in(from);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QFile out(dir.filePath(name));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(in.read(keep));
    return out.fileName();
  };
  const QString cutPbm = cut(monoPbm, QStringLiteral("cut.pbm"), 2000000);
  const QString cutPng = cut(greyPng, QStringLiteral("cut.png"), 30000);
  const QString text = cut(QStringLiteral(QF_SOURCE_DIR "/README.md"), QStringLiteral("text.png"), 4000);
  for (const QString& path : {monoPbm, monoPng, greyPng, colourPng, cutPbm, cutPng, text}) {
    QImage expected;
    const bool loads = expected.load(path);
    CVecDoc doc;
    EXPECT_EQ(doc.Load(path), loads ? 0 : 1) << path.toStdString();
    EXPECT_EQ(doc.Image.isNull(), expected.isNull()) << path.toStdString();
    EXPECT_EQ(doc.Image.format(), expected.format()) << path.toStdString();
    EXPECT_TRUE(doc.Image == expected) << path.toStdString();
  }
}

// An uncompressed BMP of the given depth (24 or 32) whose pixel (x, y) is
// (x * 40, y * 60, 200); top-down rows are marked by a negative height.
QByteArray PlainBmp(int w, int h, int bits, bool topDown) {
  const int stride = (w * bits + 31) / 32 * 4;
  const int dataStart = 14 + 40;
  QByteArray bytes(dataStart + stride * h, '\0');
  auto put = [&bytes](int at, quint32 value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, static_cast<quint32>(bytes.size()), 4);
  put(10, dataStart, 4);
  put(14, 40, 4);
  put(18, static_cast<quint32>(w), 4);
  put(22, static_cast<quint32>(topDown ? -h : h), 4);
  put(26, 1, 2);
  put(28, static_cast<quint32>(bits), 2);
  for (int y = 0; y < h; ++y) {
    const int row = topDown ? y : h - 1 - y;
    for (int x = 0; x < w; ++x) {
      const int at = dataStart + row * stride + x * bits / 8;
      put(at, 200u | static_cast<quint32>(y * 60 % 256) << 8 | static_cast<quint32>(x * 40 % 256) << 16, bits / 8);
      if (bits == 32) bytes[at + 3] = static_cast<char>(0xFF);
    }
  }
  return bytes;
}

// Writes the bytes to a file of that name in dir and opens it in doc, which answers 0 and
// holds the picture when it opens, 1 and no picture when it refuses the file.
void ExpectLoad(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes, bool opens, CVecDoc& doc) {
  const QString path = dir.filePath(name);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
  file.close();
  EXPECT_EQ(doc.Load(path), opens ? 0 : 1);
  EXPECT_EQ(doc.Image.isNull(), !opens);
}

// Qt's reader takes a true-colour BMP cut short as a whole picture, the missing rows (the
// top ones of a bottom-up file) left as memory it never wrote; the document refuses it.
// The reader takes every row with its padding, so a file without the last row's padding
// is cut short too.
TEST_F(DocTest, BmpCutShortIsRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    int bits;
    bool topDown;
    int cut;  // bytes taken off the end
    bool opens;
  };
  // 5 pixels of 24 bits are 15 bytes and a byte of padding per row.
  const Case cases[] = {{24, false, 0, true}, {24, false, 1, false},  {24, false, 2, false}, {24, false, 40, false},
                        {24, true, 2, false}, {32, false, 1, false}, {32, true, 0, true},   {32, true, 25, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, top-down " << c.topDown << ", cut " << c.cut);
    const QByteArray whole = PlainBmp(5, 4, c.bits, c.topDown);
    CVecDoc doc;
    ExpectLoad(dir, QStringLiteral("picture.bmp"), whole.left(whole.size() - c.cut), c.opens, doc);
    if (!c.opens) continue;
    ASSERT_EQ(doc.Image.size(), QSize(5, 4));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(doc.Image.pixel(x, y) & 0xFFFFFFu, qRgb(x * 40, y * 60, 200) & 0xFFFFFFu);
  }
}

// A JPEG written by Qt's writer (baseline and progressive, a comment holding the bytes of
// the end marker), of a picture of (x * 4, y * 5, 200).
QByteArray JpegOf(bool progressive) {
  QImage picture(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) picture.setPixel(x, y, qRgb(x * 4, y * 5, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setProgressiveScanWrite(progressive);
  writer.setText(QStringLiteral("Comment"), QString::fromLatin1("\xFF\xD9 not the end"));
  writer.write(picture);
  return bytes;
}

// Qt's reader takes a JPEG cut short as a whole picture: libjpeg supplies the end marker
// and leaves the rows it never got grey (or a progressive file at its coarser scans). The
// document refuses it, wherever the cut falls: in the headers, in the scans, just before the
// end marker. A whole file opens, with bytes after its end marker too.
TEST_F(DocTest, JpegCutShortIsRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const bool progressive : {false, true}) {
    const QByteArray whole = JpegOf(progressive);
    ASSERT_TRUE(whole.endsWith("\xFF\xD9"));
    ASSERT_LT(whole.indexOf("\xFF\xD9 not the end"), whole.size() / 2);
    const struct {
      QByteArray bytes;
      bool opens;
    } cases[] = {{whole, true},
                 {whole + "trailing bytes", true},
                 {whole.left(whole.size() - 2), false},
                 {whole.left(whole.size() - 1), false},
                 {whole.left(whole.size() * 3 / 4), false},
                 {whole.left(whole.size() / 2), false},
                 {whole.left(whole.indexOf("not the end") + 4), false}};
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "progressive " << progressive << ", " << c.bytes.size() << " of "
                                      << whole.size() << " bytes");
      CVecDoc doc;
      ExpectLoad(dir, QStringLiteral("photo.jpg"), c.bytes, c.opens, doc);
      if (c.opens) {
        EXPECT_EQ(doc.Image.size(), QSize(64, 48));
      }
    }
  }
}

// Files made here of a 4 x 3 picture whose row y (from the top) is palette entry y + 1 of
// red, green, blue and white: an RLE8 BMP (the top row as literal pixels, the others as runs)
// and a GIF89a with a graphic control extension, its LZW codes kept at 3 bits by a clear code
// before every two pixels.
const QRgb kFourColours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};

QByteArray RunLengthBmp() {
  QByteArray bytes;
  auto put = [&bytes](quint32 value, int count) {
    for (int i = 0; i < count; ++i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  const QByteArray data("\x04\x03\x00\x00\x04\x02\x00\x00\x00\x04\x01\x01\x01\x01\x00\x00\x00\x01", 18);
  const int dataStart = 14 + 40 + 16;
  bytes.append("BM");
  put(static_cast<quint32>(dataStart + data.size()), 4);
  put(0, 4);
  put(dataStart, 4);
  for (const quint32 field : {40u, 4u, 3u}) put(field, 4);
  put(1, 2);
  put(8, 2);
  put(1, 4);  // RLE8
  put(static_cast<quint32>(data.size()), 4);
  for (const quint32 field : {2835u, 2835u, 4u, 4u}) put(field, 4);
  for (const QRgb c : kFourColours) put(static_cast<quint32>(c & 0xFFFFFF), 4);
  return bytes + data;
}

QByteArray FourColourGif() {
  QByteArray bytes("GIF89a\x04\x00\x03\x00\x81\x00\x00", 13);
  for (const QRgb c : kFourColours) {
    bytes.append(static_cast<char>(qRed(c)));
    bytes.append(static_cast<char>(qGreen(c)));
    bytes.append(static_cast<char>(qBlue(c)));
  }
  bytes.append("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);
  bytes.append("\x2C\x00\x00\x00\x00\x04\x00\x03\x00\x00\x02", 11);
  QByteArray codes;
  quint32 bits = 0;
  int count = 0;
  auto write = [&](quint32 code) {
    bits |= code << count;
    count += 3;
    for (; count >= 8; count -= 8, bits >>= 8) codes.append(static_cast<char>(bits & 0xFF));
  };
  for (int i = 0; i < 12; ++i) {
    if (i % 2 == 0) write(4);  // clear
    write(static_cast<quint32>(i / 4 + 1));
  }
  write(5);  // end of information
  if (count > 0) codes.append(static_cast<char>(bits & 0xFF));
  bytes.append(static_cast<char>(codes.size()));
  return bytes + codes + QByteArray("\x00\x3B", 2);
}

// Qt's readers take a run-length BMP or a GIF cut inside its first picture as a whole one,
// the rows that never came the first colour or the background; the document refuses them.
// A file that lacks only what follows its last row opens whole.
TEST_F(DocTest, RunLengthBmpAndGifCutShortAreRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray bmp = RunLengthBmp(), gif = FourColourGif();
  const struct {
    const char* name;
    QByteArray bytes;
    bool opens;
  } cases[] = {{"bmp", bmp, true},
               {"bmp", bmp.left(bmp.size() - 2), true},  // no end-of-bitmap code after the last row
               {"bmp", bmp.left(bmp.size() - 5), false},
               {"bmp", bmp.left(bmp.size() - 9), false},
               {"bmp", bmp.left(70 + 4), false},
               {"gif", gif, true},
               {"gif", gif.left(gif.size() - 1), true},  // no trailer
               {"gif", gif.left(gif.size() - 2), false},
               {"gif", gif.left(gif.size() - 5), false},
               {"gif", gif.left(13 + 12 + 8 + 11), false},
               {"gif", gif.left(13 + 12 + 4), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", " << c.bytes.size() << " bytes");
    CVecDoc doc;
    ExpectLoad(dir, QStringLiteral("picture.") + c.name, c.bytes, c.opens, doc);
    if (!c.opens) continue;
    ASSERT_EQ(doc.Image.size(), QSize(4, 3));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(doc.Image.pixel(x, y) & 0xFFFFFFu, kFourColours[y + 1] & 0xFFFFFFu);
  }
}

// A binary PBM in its plain form is read without Qt's reader; the document must hold what
// that reader gives, for row lengths on and off the image's 32-bit stride, every separator
// the plain header allows, and data past the last row. Every other form (comments, another
// separator, text PBM, too few rows, no width) is left to Qt's reader, which decides.
TEST_F(DocTest, PlainBinaryPbmLoadsAsTheQtReaderLoadsIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto rows = [](int width, int height) {
    QByteArray data;
    const int rowBytes = (width + 7) / 8;
    for (int y = 0; y < height; ++y)
      for (int i = 0; i < rowBytes; ++i) data.append(static_cast<char>((y * 37 + i * 11) ^ (i >> 2) ^ 0x5A));
    return data;
  };
  const struct {
    const char* name;
    QByteArray bytes;
    bool plain;  // read without Qt's reader
  } cases[] = {
      {"stride", QByteArray("P4\n32 3\n") + rows(32, 3), true},
      {"padded", QByteArray("P4 9 2 ") + rows(9, 2), true},
      {"wide_odd", QByteArray("P4\n4001 50\n") + rows(4001, 50), true},
      {"crlf_tab", QByteArray("P4\r\n13\t5\r") + rows(13, 5), true},
      {"leading_zero", QByteArray("P4\n09 2\n") + rows(9, 2), true},
      {"first_byte_is_a_separator", QByteArray("P4\n16 2\n\n") + rows(16, 2).mid(1), true},
      {"data_past_the_rows", QByteArray("P4\n9 2\n") + rows(9, 2) + QByteArray("tail"), true},
      {"comment", QByteArray("P4\n# made here\n9 2\n") + rows(9, 2), false},
      {"vertical_tab", QByteArray("P4\n8 2\x0b") + rows(8, 2), false},
      {"text_pbm", QByteArray("P1\n3 2\n1 0 1\n0 1 0\n"), false},
      {"rows_missing", QByteArray("P4\n100 100\n") + rows(100, 3), false},
      {"no_width", QByteArray("P4\n0 2\n"), false},
      {"header_only", QByteArray("P4\n"), false},
  };
  for (const auto& c : cases) {
    const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pbm"));
    {
      QFile out(path);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      ASSERT_EQ(out.write(c.bytes), c.bytes.size());
    }
    QImage plain;
    EXPECT_EQ(ReadBinaryPbm(path, plain), c.plain) << c.name;
    EXPECT_EQ(plain.isNull(), !c.plain) << c.name;
    QImage expected;
    const bool loads = expected.load(path, "PBM");
    CVecDoc doc;
    EXPECT_EQ(doc.Load(path), loads ? 0 : 1) << c.name;
    EXPECT_EQ(doc.Image.isNull(), expected.isNull()) << c.name;
    if (expected.isNull()) continue;
    EXPECT_EQ(doc.Image.format(), expected.format()) << c.name;
    EXPECT_EQ(doc.Image.colorTable(), expected.colorTable()) << c.name;
    EXPECT_TRUE(doc.Image == expected) << c.name;
    // The file gives no resolution: 72 dots per inch either way.
    EXPECT_EQ(doc.Image.dotsPerMeterX(), 2835) << c.name;
    EXPECT_EQ(doc.Image.dotsPerMeterY(), 2835) << c.name;
    // The bytes of every row as the file holds them, bits past the width included.
    if (c.plain) {
      const int rowBytes = (expected.width() + 7) / 8;
      for (int y = 0; y < expected.height(); ++y)
        EXPECT_EQ(std::memcmp(doc.Image.constScanLine(y), expected.constScanLine(y), rowBytes), 0)
            << c.name << " row " << y;
    }
  }
}

TEST_F(DocTest, ColourImageIsRefusedWithTheWarning) {
  CVecDoc doc;
  doc.Image = QImage(4, 4, QImage::Format_RGB32);
  doc.Contours.push_back(CVecCont());
  AppSettings().CurrentOptions.VecMode = 1;
  doc.StartVectorizing();
  EXPECT_EQ(ui.warnings, 1);
  EXPECT_EQ(ui.lastWarning, QStringLiteral("Please convert image to black-and-white (color depth 1 bpp)"));
  EXPECT_EQ(doc.Contours.size(), 1u);
}

TEST_F(DocTest, PresetDrawingChecksTheDepthFirst) {
  CVecOptions preset;
  preset.VecMode = 1;
  ASSERT_EQ(AppSettings().SavePreset(preset, QStringLiteral("drawing")), 0);
  CVecDoc doc;
  doc.Image = QImage(4, 4, QImage::Format_RGB32);
  doc.Contours.push_back(CVecCont());
  doc.PresetDrawing();
  EXPECT_EQ(ui.warnings, 1);
  EXPECT_EQ(doc.Contours.size(), 1u);
  doc.Image = SquaresImage();
  doc.PresetDrawing();
  EXPECT_EQ(ui.warnings, 1);
  EXPECT_GE(doc.Contours.size(), 2u);
}

TEST_F(DocTest, OutlineRunFlipsIntoTheDocumentAndReplacesEarlierResults) {
  CVecDoc doc;
  doc.Image = SquaresImage();
  AppSettings().CurrentOptions = CVecOptions();
  AppSettings().CurrentOptions.VecMode = 1;
  doc.StartVectorizing();
  ASSERT_EQ(doc.Contours.size(), 2u);
  EXPECT_EQ(ui.lastPercent, 100);
  // Outline points lie on pixel edges, and the document has image coordinates: the
  // squares' Qt rows 5..14 and 20..25 span y 5 .. 26, their columns 5..34 x 5 .. 35.
  const C2DBox box = BoxOf(doc.Contours);
  EXPECT_EQ(box.x0, 5.0);
  EXPECT_EQ(box.x1, 35.0);
  EXPECT_EQ(box.y0, 5.0);
  EXPECT_EQ(box.y1, 26.0);
  const size_t first = doc.Contours.size();
  doc.StartVectorizing();
  EXPECT_EQ(doc.Contours.size(), first);
}

TEST_F(DocTest, CentrelineRunFillsTheDocument) {
  CVecDoc doc;
  doc.Image = SquaresImage();
  AppSettings().CurrentOptions = CVecOptions();
  AppSettings().CurrentOptions.VecMode = 0;
  doc.StartVectorizing();
  EXPECT_FALSE(doc.Contours.empty());
}

// A white 60 x 30 image with a black bar in Qt rows 10..13, columns 10..49.
QImage BarImage() {
  QImage q(60, 30, QImage::Format_RGB32);
  q.fill(Qt::white);
  for (int y = 10; y < 14; ++y) {
    for (int x = 10; x < 50; ++x) {
      q.setPixel(x, y, qRgb(0, 0, 0));
    }
  }
  QImage bw;
  ThresholdToBW(q, bw, 128, BWBrightness);
  return bw;
}

TEST_F(DocTest, CentrelineResultsAreFlippedIntoTheDocument) {
  // The document has image coordinates: the bar's Qt rows 10..13 cover y 10 .. 14 and
  // its centreline runs near their middle, y 12.
  CVecDoc doc;
  doc.Image = BarImage();
  AppSettings().CurrentOptions = CVecOptions();
  AppSettings().CurrentOptions.VecMode = 0;
  doc.StartVectorizing();
  ASSERT_FALSE(doc.Contours.empty());
  const C2DBox box = BoxOf(doc.Contours);
  EXPECT_GE(box.y0, 11.0);
  EXPECT_LE(box.y1, 13.0);
  EXPECT_GT(box.x1 - box.x0, 30.0);
}

TEST_F(DocTest, PresetRunSnapsInThePresetUnits) {
  // A one-unit grid: in pixels it keeps the bar's length; in inches (96 pixels) it folds
  // the whole drawing onto one node. The current options always say inches.
  struct Case {
    int units;
    bool keepsLength;
  };
  for (const Case& c : {Case{4, true}, Case{0, false}}) {
    CVecOptions preset;
    preset.VecMode = 0;
    preset.UnitsType = c.units;
    preset.IsSnapToGrid = true;
    preset.GridStep = 1.0;
    ASSERT_EQ(AppSettings().SavePreset(preset, QStringLiteral("drawing")), 0);
    AppSettings().CurrentOptions = CVecOptions();
    AppSettings().CurrentOptions.UnitsType = 0;
    CVecDoc doc;
    doc.Image = BarImage();
    doc.PresetDrawing();
    const C2DBox box = BoxOf(doc.Contours);
    const double length = doc.Contours.empty() ? 0.0 : box.x1 - box.x0;
    EXPECT_EQ(length > 30.0, c.keepsLength) << "units " << c.units << " length " << length;
  }
}

TEST_F(DocTest, ModeTwoLeavesTheDocumentEmpty) {
  CVecDoc doc;
  doc.Image = SquaresImage();
  doc.Contours.push_back(CVecCont());
  doc.Arcs.push_back(CVecArc());
  AppSettings().CurrentOptions.VecMode = 2;
  doc.StartVectorizing();
  EXPECT_TRUE(doc.Contours.empty());
  EXPECT_TRUE(doc.Arcs.empty());
}

namespace {
// A blank 1-bit page of side x side pixels with one black square, in a document that holds
// a two-point contour and an arc from an earlier run.
void HoldLargePageWithVectors(CVecDoc& doc, int side) {
  QImage big(side, side, QImage::Format_Mono);
  big.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  big.fill(1);
  for (int y = 100; y < 400; ++y)
    for (int x = 100; x < 400; ++x) big.setPixel(x, y, 0);
  doc.Image = big;
  CVecCont kept;
  kept.Add(C2DPoint(1, 2));
  kept.Add(C2DPoint(3, 4));
  doc.Contours.push_back(kept);
  doc.Arcs.push_back(CVecArc());
}
}  // namespace

// A run that finds no memory for the engine's copy of the picture says so and keeps the
// vectors of the run before; with memory again it runs.
TEST_F(DocTest, RunWithoutMemoryKeepsTheVectors) {
  CVecDoc doc;
  HoldLargePageWithVectors(doc, 12000);
  AppSettings().CurrentOptions.VecMode = 1;
  {
    const AddressSpaceLimit limit(16u << 20);
    ASSERT_TRUE(limit.IsSet());
    doc.StartVectorizing();
  }
  EXPECT_EQ(ui.warnings, 1);
  EXPECT_TRUE(ui.lastWarning.contains(QStringLiteral("not enough memory")));
  ASSERT_EQ(doc.Contours.size(), 1u);
  EXPECT_EQ(doc.Contours.front().GetSize(), 2);
  EXPECT_EQ(doc.Arcs.size(), 1u);
  doc.StartVectorizing();
  EXPECT_EQ(ui.warnings, 1);
  EXPECT_FALSE(doc.Contours.empty());
  EXPECT_TRUE(doc.Arcs.empty());
}

// The picture's copy fits but the engine's matrix of it (a byte a pixel) does not: the run
// traced nothing, which must not pass for a drawing without ink and wipe the vectors.
TEST_F(DocTest, RunWhoseMatrixFindsNoMemoryKeepsTheVectors) {
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    CVecDoc doc;
    HoldLargePageWithVectors(doc, 20000);
    doc.VectorsUnsaved = true;
    AppSettings().CurrentOptions.VecMode = mode;
    const int warningsBefore = ui.warnings;
    {
      // Room for the 50 MB copy, none for the 400 MB matrix.
      const AddressSpaceLimit limit(200u << 20);
      ASSERT_TRUE(limit.IsSet());
      doc.StartVectorizing();
    }
    EXPECT_EQ(ui.warnings, warningsBefore + 1);
    EXPECT_TRUE(ui.lastWarning.contains(QStringLiteral("not enough memory")));
    ASSERT_EQ(doc.Contours.size(), 1u);
    EXPECT_EQ(doc.Contours.front().GetSize(), 2);
    EXPECT_EQ(doc.Arcs.size(), 1u);
    EXPECT_TRUE(doc.VectorsUnsaved);
  }
}

TEST_F(DocTest, ResetEmptiesVectorsAndImageButNotHistory) {
  CVecDoc doc;
  doc.Load(QStringLiteral("/nonexistent"));
  doc.Image = SquaresImage();
  doc.UndoHistory.PushImage(doc.Image, false);
  doc.Contours.push_back(CVecCont());
  doc.Reset();
  EXPECT_TRUE(doc.Image.isNull());
  EXPECT_TRUE(doc.Contours.empty());
  EXPECT_EQ(doc.UndoHistory.GetRecordCount(), 1);
  EXPECT_EQ(doc.Undo(), 0);
  EXPECT_FALSE(doc.Image.isNull());
}

TEST_F(DocTest, SaveOfAnEmptyImageWritesNothing) {
  QTemporaryDir dir;
  CVecDoc doc;
  EXPECT_EQ(doc.SaveVector(dir.filePath("out.svg"), SaveFormatSvg), CVecDoc::SaveNotRun);
  EXPECT_FALSE(QFile::exists(dir.filePath("out.svg")));
}

TEST_F(DocTest, CancelledDxfOptionsWriteNothing) {
  QTemporaryDir dir;
  CVecDoc doc;
  doc.Image = SquaresImage();
  AppSettings().CurrentOptions.VecMode = 1;
  doc.StartVectorizing();
  ui.acceptDxf = false;
  EXPECT_EQ(doc.SaveVector(dir.filePath("out.dxf"), SaveFormatDxf), CVecDoc::SaveNotRun);
  EXPECT_EQ(ui.dxfQuestions, 1);
  EXPECT_FALSE(QFile::exists(dir.filePath("out.dxf")));
  ui.acceptDxf = true;
  EXPECT_EQ(doc.SaveVector(dir.filePath("out.txt"), SaveFormatDxf), 0);
  EXPECT_TRUE(QFile::exists(dir.filePath("out.dxf")));
  // A caller that asked them already (the window, before saving off the GUI thread):
  // no second question, and the file is written.
  EXPECT_EQ(ui.dxfQuestions, 2);
  ui.acceptDxf = false;
  EXPECT_EQ(doc.SaveVector(dir.filePath("asked.dxf"), SaveFormatDxf, false), 0);
  EXPECT_EQ(ui.dxfQuestions, 2);
  EXPECT_TRUE(QFile::exists(dir.filePath("asked.dxf")));
}

TEST_F(DocTest, SaveReportsTheDispatcherResult) {
  QTemporaryDir dir;
  CVecDoc doc;
  doc.Image = SquaresImage();
  AppSettings().CurrentOptions.VecMode = 1;
  doc.StartVectorizing();
  EXPECT_EQ(doc.SaveVector(dir.filePath("out.svg"), SaveFormatSvg), 0);
  EXPECT_TRUE(QFile::exists(dir.filePath("out.svg")));
  EXPECT_NE(doc.SaveVector(QStringLiteral("/nonexistent/dir/out.svg"), SaveFormatSvg), 0);
  EXPECT_EQ(doc.SaveVector(dir.filePath("out.vff"), SaveFormatVff), SaveFormatNotSupported);
}

// The file's ids are unique whatever the document holds, and saving never renumbers the
// document's own objects (read with an independent XML parser).
TEST_F(DocTest, SaveWritesUniqueIdsAndLeavesTheDocumentsIds) {
  QTemporaryDir dir;
  CVecDoc doc;
  doc.Image = SquaresImage();
  AppSettings().CurrentOptions.VecMode = 1;
  doc.StartVectorizing();
  ASSERT_GE(doc.Contours.size(), 2u);
  for (const bool shared : {false, true}) {
    int k = 0;
    for (CVecCont& c : doc.Contours) c.id = shared ? 5 : 5 + k++;
    std::vector<int> before;
    for (const CVecCont& c : doc.Contours) before.push_back(c.id);
    const QString path = dir.filePath(shared ? "shared.svg" : "unique.svg");
    ASSERT_EQ(doc.SaveVector(path, SaveFormatSvg), 0);
    std::vector<int> after;
    for (const CVecCont& c : doc.Contours) after.push_back(c.id);
    EXPECT_EQ(after, before);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::set<QString> ids;
    int elements = 0;
    while (!xml.atEnd()) {
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.attributes().hasAttribute("id")) {
        ids.insert(xml.attributes().value("id").toString());
        ++elements;
      }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(elements, static_cast<int>(doc.Contours.size()));
    EXPECT_EQ(ids.size(), doc.Contours.size()) << shared;
    EXPECT_EQ(ids.count("5"), 1u);
  }
}

TEST_F(DocTest, LoadConvertVectoriseAndUndo) {
  QTemporaryDir dir;
  QImage colour(64, 48, QImage::Format_RGB32);
  colour.fill(qRgb(235, 230, 220));
  for (int y = 10; y < 30; ++y) {
    for (int x = 8; x < 40; ++x) {
      colour.setPixel(x, y, qRgb(20, 40, 90));
    }
  }
  const QString path = dir.filePath("scan.png");
  ASSERT_TRUE(colour.save(path));
  CVecDoc doc;
  ASSERT_EQ(doc.Load(path), 0);
  AppSettings().CurrentOptions = CVecOptions();
  AppSettings().CurrentOptions.VecMode = 1;
  doc.StartVectorizing();  // still colour: refused
  EXPECT_EQ(ui.warnings, 1);
  EXPECT_TRUE(doc.Contours.empty());
  // The raster command: push the image, replace it by its black-and-white version.
  QImage bw;
  ThresholdToBW(doc.Image, bw, 128, BWBrightness);
  doc.UndoHistory.PushImage(doc.Image, false);
  doc.Image = bw;
  doc.StartVectorizing();
  ASSERT_EQ(doc.Contours.size(), 1u);
  const C2DBox box = BoxOf(doc.Contours);
  EXPECT_EQ(box.x0, 8.0);
  EXPECT_EQ(box.x1, 40.0);
  EXPECT_EQ(box.y0, 10.0);
  EXPECT_EQ(box.y1, 30.0);
  EXPECT_TRUE(doc.Contours.front().closed);
  EXPECT_EQ(doc.Undo(), 0);
  EXPECT_EQ(doc.Image.depth(), 32);
}

TEST_F(DocTest, RandomVectorsStayInsideTheImage) {
  CVecDoc doc;
  doc.AddRandomVectors(5, 5, 1);
  EXPECT_TRUE(doc.Contours.empty());  // no image, nothing
  doc.Image = QImage(120, 80, QImage::Format_Mono);
  doc.AddRandomVectors(40, 30, 7);
  ASSERT_EQ(doc.Contours.size(), 40u);
  ASSERT_EQ(doc.Arcs.size(), 30u);
  for (const CVecCont& c : doc.Contours) {
    ASSERT_GE(c.GetSize(), 2);
    ASSERT_LE(c.GetSize(), 8);
  }
  const C2DBox box = BoxOf(doc.Contours);
  EXPECT_GE(box.x0, 0.0);
  EXPECT_GE(box.y0, 0.0);
  EXPECT_LE(box.x1, 120.0);
  EXPECT_LE(box.y1, 80.0);
  for (const CVecArc& a : doc.Arcs) {
    EXPECT_GE(a.cx - a.radius, 0.0);
    EXPECT_LE(a.cx + a.radius, 120.0);
    EXPECT_GE(a.cy - a.radius, 0.0);
    EXPECT_LE(a.cy + a.radius, 80.0);
  }
  EXPECT_TRUE(doc.Arcs[0].full);
  EXPECT_FALSE(doc.Arcs[1].full);
}

// Every file must declare the unit its coordinates are in, at the scan's resolution, as
// the independent readers see it: 40 x 30 pixels at 300 dpi are 9.6 x 7.2 points.
TEST_F(DocTest, SavedFilesDeclareTheSizeOfTheirCoordinates) {
  struct Case {
    int units;
    const char* svgWidth;
    QSize rendered;  // rsvg-convert at its 96 dpi
    const char* insunits;
  };
  const Case cases[] = {{4, "width=\"40.000000px\"", QSize(40, 30), "0"},
                        {0, "width=\"0.133333in\"", QSize(13, 10), "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    QTemporaryDir dir;
    CVecDoc doc;
    doc.Image = SquaresImage();
    doc.Image.setDotsPerMeterX(11811);
    doc.Image.setDotsPerMeterY(11811);
    AppSettings().CurrentOptions.VecMode = 1;
    AppSettings().CurrentOptions.UnitsType = c.units;
    doc.StartVectorizing();
    ASSERT_FALSE(doc.Contours.empty());

    const QString svg = dir.filePath("out.svg");
    ASSERT_EQ(doc.SaveVector(svg, SaveFormatSvg), 0);
    const std::string png = dir.filePath("out.png").toStdString();
    ASSERT_EQ(qftest::Run("rsvg-convert -o '" + png + "' '" + svg.toStdString() + "'"), 0);
    EXPECT_EQ(QImage(QString::fromStdString(png)).size(), c.rendered);
    const std::string svgText = qftest::ReadFile(svg.toStdString());
    EXPECT_NE(svgText.find(c.svgWidth), std::string::npos) << svgText.substr(0, 200);

    const QString eps = dir.filePath("out.eps");
    ASSERT_EQ(doc.SaveVector(eps, SaveFormatEps), 0);
    std::string bbox;
    ASSERT_EQ(qftest::Run("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=bbox '" + eps.toStdString() + "' 2>&1",
                          &bbox),
              0);
    const size_t at = bbox.find("%%BoundingBox:");
    ASSERT_NE(at, std::string::npos) << bbox;
    int llx = 0, lly = 0, urx = 0, ury = 0;
    ASSERT_EQ(std::sscanf(bbox.c_str() + at, "%%%%BoundingBox: %d %d %d %d", &llx, &lly, &urx, &ury), 4);
    EXPECT_GE(llx, 0);
    EXPECT_GE(lly, 0);
    EXPECT_LE(urx, 10);
    EXPECT_LE(ury, 8);
    EXPECT_GT(urx, 1);

    const QString dxf = dir.filePath("out.dxf");
    ASSERT_EQ(doc.SaveVector(dxf, SaveFormatDxf), 0);
    std::string dump;
    ASSERT_EQ(qftest::Run("/usr/bin/python3 " QF_SOURCE_DIR "/tests/export/dxf_dump.py '" +
                              dxf.toStdString() + "'",
                          &dump),
              0);
    EXPECT_NE(dump.find(std::string("HEADER $INSUNITS ") + c.insunits + "\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("AUDIT 0 0\n"), std::string::npos) << dump;
  }
}

// A raster command's change is unsaved work until the raster is written or undone to
// the state it was read or written in; vectors of another raster state go.
TEST_F(DocTest, RasterChangesAreUnsavedUntilWrittenOrUndone) {
  QTemporaryDir dir;
  QImage colour(32, 24, QImage::Format_RGB32);
  colour.fill(qRgb(200, 200, 200));
  const QString path = dir.filePath("scan.png");
  ASSERT_TRUE(colour.save(path));
  CVecDoc doc;
  EXPECT_FALSE(doc.RasterUnsaved());  // no image at all
  ASSERT_EQ(doc.Load(path), 0);
  EXPECT_FALSE(doc.RasterUnsaved());

  auto rasterCommand = [&doc]() {
    doc.UndoHistory.PushImage(doc.Image, false);
    doc.Image.invertPixels();
  };
  rasterCommand();
  EXPECT_TRUE(doc.RasterUnsaved());
  doc.Undo();
  EXPECT_FALSE(doc.RasterUnsaved());

  // Written after two changes: undoing one of them differs from the file again.
  rasterCommand();
  rasterCommand();
  doc.MarkRasterSaved();
  EXPECT_FALSE(doc.RasterUnsaved());
  doc.Undo();
  EXPECT_TRUE(doc.RasterUnsaved());

  // Vectors belong to the state they were made in.
  doc.Contours.push_back(CVecCont());
  doc.Contours.back().Add(C2DPoint(1, 1));
  doc.VectorsUnsaved = true;
  doc.VectorsFromStep = doc.UndoHistory.GetStateNumber();
  EXPECT_TRUE(doc.HasUnsavedVectors());
  EXPECT_FALSE(doc.DropVectorsOfOtherRaster());
  EXPECT_EQ(doc.Contours.size(), 1u);
  rasterCommand();
  EXPECT_TRUE(doc.DropVectorsOfOtherRaster());
  EXPECT_TRUE(doc.Contours.empty());
  EXPECT_FALSE(doc.HasUnsavedVectors());
  EXPECT_FALSE(doc.DropVectorsOfOtherRaster());

  // More changes than the history keeps: undoing all of them does not reach the file's
  // image, so the raster stays unsaved.
  ASSERT_EQ(doc.Load(path), 0);
  for (int i = 0; i < doc.UndoHistory.GetMaxSteps() + 1; ++i) {
    rasterCommand();
  }
  while (doc.Undo() > 0) {
  }
  EXPECT_TRUE(doc.RasterUnsaved());
}

// A raster command's step keeps the vectors traced from the image it changes: undoing it
// brings back the image and those vectors in their order, with their unsaved state, and a
// step taken with no vectors drops the vectors of the later image as before.
TEST_F(DocTest, RasterChangeStepKeepsTheVectorsOfItsImage) {
  QTemporaryDir dir;
  QImage grey(16, 12, QImage::Format_RGB32);
  grey.fill(qRgb(90, 90, 90));
  const QString path = dir.filePath("scan.png");
  ASSERT_TRUE(grey.save(path));

  struct Case {
    bool unsaved;
    int contours;
    int arcs;
  };
  for (const Case& c : {Case{true, 3, 2}, Case{false, 1, 0}, Case{true, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << c.unsaved << " " << c.contours << " " << c.arcs);
    CVecDoc doc;
    ASSERT_EQ(doc.Load(path), 0);
    for (int i = 0; i < c.contours; ++i) {
      CVecCont contour;
      for (int k = 0; k <= i; ++k) {
        contour.Add(C2DPoint(i, k));
      }
      contour.id = 10 + i;
      doc.Contours.push_back(contour);
    }
    for (int i = 0; i < c.arcs; ++i) {
      doc.Arcs.push_back(CVecArc(C2DPoint(5, 5), 1.0 + i, 0.0, 1.0, false));
    }
    doc.VectorsUnsaved = c.unsaved;
    doc.VectorsFromStep = doc.UndoHistory.GetStateNumber();
    const std::list<CVecCont> contours = doc.Contours;
    const std::vector<CVecArc> arcs = doc.Arcs;

    doc.PushRasterChange(doc.Image);
    doc.Image.invertPixels();
    EXPECT_TRUE(doc.DropVectorsOfOtherRaster());
    // Traced again from the changed image; the undo takes these away.
    doc.Contours.emplace_back();
    doc.Contours.back().Add(C2DPoint(7, 7));
    doc.VectorsFromStep = doc.UndoHistory.GetStateNumber();
    doc.Undo();

    EXPECT_EQ(doc.Image.pixel(0, 0), qRgb(90, 90, 90));
    ASSERT_EQ(doc.Contours.size(), contours.size());
    auto expected = contours.begin();
    for (const CVecCont& contour : doc.Contours) {
      EXPECT_EQ(contour.id, expected->id);
      EXPECT_EQ(contour.GetSize(), expected->GetSize());
      ++expected;
    }
    ASSERT_EQ(doc.Arcs.size(), arcs.size());
    for (size_t i = 0; i < arcs.size(); ++i) {
      EXPECT_EQ(doc.Arcs[i].radius, arcs[i].radius);
    }
    EXPECT_EQ(doc.HasUnsavedVectors(), c.unsaved);
    // They belong to the image now shown: nothing drops them.
    EXPECT_FALSE(doc.DropVectorsOfOtherRaster());
  }

  // No vectors when the raster changed: undo clears those made later, and the step
  // holds the image alone.
  CVecDoc doc;
  ASSERT_EQ(doc.Load(path), 0);
  doc.PushRasterChange(doc.Image);
  EXPECT_EQ(doc.UndoHistory.GetRecordCount(), 1);
  doc.Contours.emplace_back();
  doc.Contours.back().Add(C2DPoint(1, 1));
  doc.VectorsUnsaved = true;
  doc.VectorsFromStep = doc.UndoHistory.GetStateNumber();
  doc.Undo();
  EXPECT_TRUE(doc.Contours.empty());
  EXPECT_FALSE(doc.HasUnsavedVectors());
}
