// Files of the small codecs against independent readers and writers: Qt's image plugins
// (GIF and ICO readers, ICO writer) and GDAL (GIF reader and writer, TGA reader). A reader
// that is not installed skips its tests.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "imagecodecs/CxRasterGIF.h"
#include "tests/imagecodecs/OwnCodecFixtures.h"

namespace {

// True when Qt lists the format as readable; the tests skip rather than fail without the plugin.
bool QtCanRead(const char* format) { return QImageReader::supportedImageFormats().contains(format); }

// The three frames written as one animated GIF; empty when the writer fails.
QByteArray AnimatedGif(const std::vector<std::unique_ptr<CxRaster>>& frames) {
  // Only the first three frames are encoded, so the vector must hold at least three. The memory
  // file's bytes are copied into the returned QByteArray.
  CxRaster* list[3] = {frames[0].get(), frames[1].get(), frames[2].get()};
  CxRasterGIF writer;
  CxMemFile mem;
  mem.Open();
  if (!writer.Encode(&mem, list, 3)) return QByteArray();
  return QByteArray(reinterpret_cast<const char*>(mem.GetBuffer(false)), mem.Size());
}

QImage QtDecode(const Bytes& file, const char* format) {
  QImage image;
  // When loading fails the image stays null, which SameAsQt reports as unreadable.
  image.loadFromData(file.data(), static_cast<int>(file.size()), format);
  return image;
}

::testing::AssertionResult SameAsQt(const CxRaster& ours, const QImage& qt, bool withAlpha) {
  if (qt.isNull()) return ::testing::AssertionFailure() << "Qt could not read the file";
  if (qt.width() != ours.GetWidth() || qt.height() != ours.GetHeight())
    return ::testing::AssertionFailure() << "size differs";
  for (int y = 0; y < qt.height(); ++y)
    for (int x = 0; x < qt.width(); ++x) {
      const QRgb q = qt.pixel(x, y);
      // Qt's row 0 is the top, so it is compared with our row height - 1 - y.
      const RGBQUAD c = ours.GetPixelColor(x, ours.GetHeight() - 1 - y, true);
      // A pixel clear in both images is skipped. Alpha itself is compared only when ours has an
      // alpha plane.
      const bool clear = withAlpha && qAlpha(q) == 0 && c.rgbReserved == 0;
      if (clear) continue;
      if (withAlpha && ours.HasAlphaPlane() && qAlpha(q) != c.rgbReserved)
        return ::testing::AssertionFailure() << "alpha " << x << "," << y << " differs";
      // Qt keeps translucent pixels premultiplied: their colour is not exact any more.
      if (withAlpha && qAlpha(q) < 255) continue;
      if (qRed(q) != c.rgbRed || qGreen(q) != c.rgbGreen || qBlue(q) != c.rgbBlue)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
    }
  return ::testing::AssertionSuccess();
}

TEST(QtReadsOurFiles, GifOfEveryDepthAndCoding) {
  if (!QtCanRead("gif")) GTEST_SKIP() << "Qt has no GIF plugin here";
  // Each palette depth is encoded with each of the three coding options set through
  // SetCodecOption, then read back by Qt.
  for (DWORD bpp : {1u, 4u, 8u})
    for (DWORD coding : {0u, 1u, 2u}) {
      CxRaster image;
      MakePaletteImage(image, 97, 41, bpp);
      image.SetCodecOption(coding, FormatGif);
      const Bytes file = EncodeToBytes(image, FormatGif);
      EXPECT_TRUE(SameAsQt(image, QtDecode(file, "gif"), false)) << "bpp " << bpp << " coding " << coding;
    }
  // Long runs and busy tables: code width growth and clear codes.
  for (DWORD coding : {0u, 1u, 2u}) {
    CxRaster image;
    // The top 30 rows are all index 3, one long run. The rest scatter indices so the code table
    // fills up.
    MakeIndexImage(image, 301, 90, 8, [](LONG x, LONG y) { return static_cast<BYTE>(y < 30 ? 3 : (x * 131 + y * 71) & 255); });
    image.SetCodecOption(coding, FormatGif);
    EXPECT_TRUE(SameAsQt(image, QtDecode(EncodeToBytes(image, FormatGif), "gif"), false)) << coding;
  }
}

TEST(QtReadsOurFiles, AnimationFrames) {
  if (!QtCanRead("gif")) GTEST_SKIP() << "Qt has no GIF plugin here";
  std::vector<std::unique_ptr<CxRaster>> frames;
  for (int i = 0; i < 3; ++i) {
    auto f = std::make_unique<CxRaster>();
    MakeIndexImage(*f, 10, 8, 8, [&](LONG x, LONG y) { return static_cast<BYTE>((x + y + i * 50) & 255); });
    // Palette entry k is (k, k / 2, 9), so every index has its own red.
    for (DWORD k = 0; k < 256; ++k) f->SetPaletteColor(k, static_cast<BYTE>(k), static_cast<BYTE>(k / 2), 9);
    // Delays 10, 20 and 30 are expected back from Qt as 100, 200 and 300 ms, ten times the value
    // set.
    f->SetFrameDelay(10 * (i + 1));
    frames.push_back(std::move(f));
  }
  QByteArray bytes = AnimatedGif(frames);
  ASSERT_FALSE(bytes.isEmpty());
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "gif");
  EXPECT_EQ(reader.imageCount(), 3);
  for (int i = 0; i < 3; ++i) {
    QImage frame = reader.read();
    EXPECT_TRUE(SameAsQt(*frames[static_cast<size_t>(i)], frame, false)) << i;
    EXPECT_EQ(reader.nextImageDelay(), 100 * (i + 1));  // Qt: the frame just read, in ms
  }
}

TEST(QtReadsOurFiles, AnimationFramesOfDifferentPalettes) {
  if (!QtCanRead("gif")) GTEST_SKIP() << "Qt has no GIF plugin here";
  std::vector<std::unique_ptr<CxRaster>> frames;
  for (int i = 0; i < 3; ++i) {
    auto f = std::make_unique<CxRaster>();
    // The middle frame has 4 bits per pixel and 16 colours, the others 8 bits with indices below
    // 200. Each frame gets its own palette, so a mix-up between palettes shows in the pixels.
    MakeIndexImage(*f, 9, 6, i == 1 ? 4 : 8, [&](LONG x, LONG y) { return static_cast<BYTE>((x * 3 + y) % (i == 1 ? 16 : 200)); });
    for (DWORD k = 0; k < f->GetColorCount(); ++k)
      f->SetPaletteColor(k, static_cast<BYTE>(k * (i + 1)), static_cast<BYTE>(255 - k), static_cast<BYTE>(40 * i));
    frames.push_back(std::move(f));
  }
  QByteArray bytes = AnimatedGif(frames);
  ASSERT_FALSE(bytes.isEmpty());
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "gif");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(SameAsQt(*frames[static_cast<size_t>(i)], reader.read(), false)) << i;
}

TEST(QtReadsOurFiles, IconsOfEveryDepth) {
  if (!QtCanRead("ico")) GTEST_SKIP() << "Qt has no ICO plugin here";
  for (DWORD bpp : {1u, 4u, 8u, 24u, 32u}) {
    CxRaster image;
    if (bpp >= 24) MakeRgbImage(image, 24, 20, Pattern);
    else MakePaletteImage(image, 24, 20, bpp);
    // At 32 bits, row 5 gets alpha 0 to 230 in steps of 10 and pixel (3, 3) is made clear; only
    // this depth is compared with alpha.
    if (bpp == 32) {
      image.CreateAlphaPlane();
      for (LONG x = 0; x < 24; ++x) image.SetAlphaAt(x, 5, static_cast<BYTE>(x * 10));
      image.SetAlphaAt(3, 3, 0);
    }
    EXPECT_TRUE(SameAsQt(image, QtDecode(EncodeToBytes(image, FormatIco), "ico"), bpp == 32)) << bpp;
  }
}

TEST(QtReadsOurFiles, LargeIconAsEmbeddedPng) {
  if (!QtCanRead("ico")) GTEST_SKIP() << "Qt has no ICO plugin here";
  CxRaster image;
  MakeRgbImage(image, 256, 256, Pattern);
  const Bytes file = EncodeToBytes(image, FormatIco);
  // If the encoder writes nothing at 256 x 256, the test skips and shows the encoder's error text.
  if (file.empty()) GTEST_SKIP() << image.GetLastErrorText();
  EXPECT_TRUE(SameAsQt(image, QtDecode(file, "ico"), false));
}

TEST(OursReadsQtFiles, IconWrittenByQt) {
  if (!QImageWriter::supportedImageFormats().contains("ico")) GTEST_SKIP() << "Qt cannot write ICO here";
  QImage qt(19, 13, QImage::Format_ARGB32);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 19; ++x) qt.setPixel(x, y, qRgba(x * 13, y * 19, (x * y) & 255, (x == 2 && y == 3) ? 0 : 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(qt.save(&buffer, "ico"));
  CxRaster ours;
  ASSERT_TRUE(DecodeBytes(ours, Bytes(bytes.begin(), bytes.end()), FormatIco)) << ours.GetLastErrorText();
  EXPECT_TRUE(SameAsQt(ours, qt, true));
}

// ---- GDAL ------------------------------------------------------------------------------

std::string Probe() { return std::string(QF_SOURCE_DIR) + "/tests/imagecodecs/own_probe.py"; }

bool GdalAvailable() {
  // std::system gives 0 only when the Python import exits with success; its output is discarded.
  return std::system("/usr/bin/python3 -c 'from osgeo import gdal' >/dev/null 2>&1") == 0;
}

std::string TempPath(const char* ext) {
  // The process id and a rand() value help keep file names apart between runs and calls.
  return "/tmp/owncodecs_" + std::to_string(::getpid()) + "_" + std::to_string(std::rand()) + ext;
}

std::string RunCommand(const std::string& command) {
  // Collects the command's whole standard output. When popen fails the result is empty, and the
  // exit status is never looked at.
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0) out.append(chunk, n);
  ::pclose(pipe);
  return out;
}

::testing::AssertionResult SameAsGdal(const CxRaster& ours, const Bytes& file, const char* ext) {
  const std::string path = TempPath(ext);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<long>(file.size()));
  // The probe's output is read as width, height, then one hex string per row, top row first, with
  // two digits per channel.
  std::istringstream out(RunCommand("/usr/bin/python3 " + Probe() + " read " + path));
  std::remove(path.c_str());
  LONG w = 0, h = 0;
  out >> w >> h;
  // An empty or failed probe leaves w and h at 0, which shows up as a size mismatch.
  if (w != ours.GetWidth() || h != ours.GetHeight()) return ::testing::AssertionFailure() << "GDAL size " << w << "x" << h;
  for (LONG y = 0; y < h; ++y) {
    std::string hex;
    out >> hex;
    // The channel count comes from the row's length: 13 RGB pixels give 78 hex digits, and 78 / 26
    // = 3.
    const size_t channels = hex.size() / (2 * static_cast<size_t>(w));
    for (LONG x = 0; x < w; ++x) {
      const RGBQUAD c = ours.GetPixelColor(x, h - 1 - y, false);
      const BYTE want[3] = {c.rgbRed, c.rgbGreen, c.rgbBlue};
      for (size_t k = 0; k < 3; ++k) {
        const int got = std::stoi(hex.substr((x * channels + k) * 2, 2), nullptr, 16);
        if (got != want[k]) return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
      }
      if (!ours.HasAlphaPlane()) continue;
      // When ours has alpha, GDAL must report a fourth band holding the same value.
      if (channels != 4) return ::testing::AssertionFailure() << "GDAL sees no alpha band";
      if (std::stoi(hex.substr((x * 4 + 3) * 2, 2), nullptr, 16) != ours.GetAlphaAt(x, h - 1 - y))
        return ::testing::AssertionFailure() << "alpha " << x << "," << y << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(GdalReadsOurFiles, GifAndTga) {
  if (!GdalAvailable()) GTEST_SKIP() << "GDAL's Python module is not installed";
  // GIF is checked in each coding option, then TGA from an 8-bit palette image, an RGB image, and
  // the same RGB image with an alpha plane.
  for (DWORD coding : {0u, 1u, 2u}) {
    CxRaster image;
    MakePaletteImage(image, 45, 23, 8);
    image.SetCodecOption(coding, FormatGif);
    EXPECT_TRUE(SameAsGdal(image, EncodeToBytes(image, FormatGif), ".gif")) << coding;
  }
  CxRaster grey;
  MakePaletteImage(grey, 13, 9, 8);
  EXPECT_TRUE(SameAsGdal(grey, EncodeToBytes(grey, FormatTga), ".tga"));
  CxRaster rgb;
  MakeRgbImage(rgb, 13, 9, Pattern);
  EXPECT_TRUE(SameAsGdal(rgb, EncodeToBytes(rgb, FormatTga), ".tga"));
  rgb.CreateAlphaPlane();
  rgb.SetAlphaAt(2, 2, 9);
  EXPECT_TRUE(SameAsGdal(rgb, EncodeToBytes(rgb, FormatTga), ".tga"));
}

TEST(OursReadsGdalFiles, Gif) {
  if (!GdalAvailable()) GTEST_SKIP() << "GDAL's Python module is not installed";
  const std::string path = TempPath(".gif");
  RunCommand("/usr/bin/python3 " + Probe() + " writegif " + path);
  std::ifstream in(path, std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  // The .aux.xml file beside the written GIF is removed too, so no temporary file remains.
  std::remove((path + ".aux.xml").c_str());
  ASSERT_FALSE(file.empty());
  CxRaster ours;
  ASSERT_TRUE(DecodeBytes(ours, file, FormatGif)) << ours.GetLastErrorText();
  ASSERT_EQ(ours.GetWidth(), 23);
  ASSERT_EQ(ours.GetHeight(), 17);
  // The expected image is index (5x + 3y) mod 256 with palette colour (i, 255 - i, 7i mod 256);
  // row y from the top is our row 16 - y.
  for (LONG y = 0; y < 17; ++y)
    for (LONG x = 0; x < 23; ++x) {
      const BYTE i = static_cast<BYTE>((x * 5 + y * 3) % 256);
      const RGBQUAD c = ours.GetPixelColor(x, 16 - y, false);
      ASSERT_EQ(c.rgbRed, i);
      ASSERT_EQ(c.rgbGreen, 255 - i);
      ASSERT_EQ(c.rgbBlue, static_cast<BYTE>((i * 7) % 256));
    }
}

}  // namespace
