// Cross-checks with independent readers and writers: GDAL reads the files this codec
// writes, and ImageMagick (when installed) writes files that this codec and ImageMagick
// itself must decode to the same colours.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "BmpBuilder.h"
#include "ImageFixtures.h"
#include "imagecore/CxRaster.h"

namespace {

// Integer fields let decoded bytes and external readers' values be compared, and subtracted in
// tolerance checks, without BYTE conversions.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Gives each test its own directory from mkdtemp. The destructor deletes only the paths handed out
// by File and then removes the directory, which succeeds only if nothing else is left in it.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/qf_bmpext_XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
  }
  ~TempDir() {
    for (const std::string& f : files) std::remove(f.c_str());
    if (!path.empty()) rmdir(path.c_str());
  }
  std::string File(const std::string& name) {
    files.push_back(path + "/" + name);
    return files.back();
  }
  std::string path;
  std::vector<std::string> files;
};

// Colours of a decoded image, top row first.
std::vector<Rgb> ColoursTopDown(const CxRaster& image) {
  std::vector<Rgb> out;
  // The raster keeps row 0 at the bottom, so y runs downward from the top row to match the
  // top-first order of GDAL and ImageMagick.
  for (LONG y = image.GetHeight() - 1; y >= 0; --y)
    for (LONG x = 0; x < image.GetWidth(); ++x) {
      const RGBQUAD c = image.GetPixelColor(x, y, false);
      out.push_back({c.rgbRed, c.rgbGreen, c.rgbBlue});
    }
  return out;
}

// True only when python3 can import the GDAL module, so the GDAL test can skip on machines without
// it.
bool HaveGdal() { return std::system("/usr/bin/python3 -c 'import osgeo.gdal' >/dev/null 2>&1") == 0; }

// GDAL's view of a BMP file through the probe script: width, height and colours top-down.
bool ReadWithGdal(const std::string& path, LONG& width, LONG& height, std::vector<Rgb>& colours) {
  // The probe prints "size W H bands", then an optional "palette N" with N r g b triples, then W*H
  // pixel tokens of comma-separated band values.
  const std::string script = std::string(QF_SOURCE_DIR) + "/tests/imagecodecs/bmp_probe.py";
  std::istringstream in(RunCommand("/usr/bin/python3 " + script + " " + path + " 2>/dev/null"));
  std::string word;
  int bands = 0;
  if (!(in >> word >> width >> height >> bands) || word != "size") return false;
  std::vector<Rgb> palette;
  // If the next word is not "palette" it was the first pixel token, so the stream rewinds to the
  // mark to avoid losing it.
  std::streampos mark = in.tellg();
  if (in >> word && word == "palette") {
    int n = 0;
    in >> n;
    palette.resize(static_cast<size_t>(n));
    for (Rgb& e : palette) in >> e.r >> e.g >> e.b;
  } else {
    in.seekg(mark);
  }
  colours.clear();
  for (LONG i = 0; i < width * height; ++i) {
    std::string pixel;
    if (!(in >> pixel)) return false;
    std::vector<int> v;
    std::istringstream parts(pixel);
    for (std::string part; std::getline(parts, part, ',');) v.push_back(std::atoi(part.c_str()));
    // Single-band images with a colour table are read through the palette; at() throws on an index
    // outside the table instead of reading past it.
    if (bands == 1 && !palette.empty()) {
      colours.push_back(palette.at(static_cast<size_t>(v.at(0))));
    } else if (v.size() >= 3) {
      colours.push_back({v[0], v[1], v[2]});
    } else {
      return false;
    }
  }
  return true;
}

// Detected from the "convert -version" output rather than the exit code.
bool HaveImageMagick() {
  return RunCommand("convert -version 2>/dev/null").find("ImageMagick") != std::string::npos;
}

}  // namespace

// Writes 1, 4, 8 and 24 bpp files. GDAL must see the same size and top-down colours, and this
// codec must read back exactly what GDAL saw.
TEST(BmpExternal, GdalReadsWhatTheEncoderWrites) {
  if (!HaveGdal()) GTEST_SKIP() << "GDAL's Python module is not installed";
  TempDir dir;
  struct Case {
    const char* name;
    DWORD bpp;
    LONG width;
    LONG height;
  };
  const Case cases[] = {{"one.bmp", 1, 11, 3}, {"four.bmp", 4, 7, 4}, {"eight.bmp", 8, 5, 5}, {"rgb.bmp", 24, 6, 3}};
  for (const Case& c : cases) {
    CxRaster image;
    if (c.bpp == 24) {
      MakeRgbImage(image, c.width, c.height, Pattern);
    } else {
      MakeIndexImage(image, c.width, c.height, c.bpp,
                     [c](LONG x, LONG y) { return static_cast<BYTE>((x * 3 + y * 5) % (1 << c.bpp)); });
      const std::vector<RGBQUAD> pal = RampPalette(1 << c.bpp);
      image.SetPalette(pal.data(), static_cast<DWORD>(pal.size()));
    }
    const std::string path = dir.File(c.name);
    ASSERT_TRUE(image.Save(path.c_str(), FormatBmp)) << image.GetLastErrorText();
    LONG width = 0, height = 0;
    std::vector<Rgb> colours;
    ASSERT_TRUE(ReadWithGdal(path, width, height, colours)) << c.name;
    EXPECT_EQ(width, c.width) << c.name;
    EXPECT_EQ(height, c.height) << c.name;
    EXPECT_TRUE(colours == ColoursTopDown(image)) << c.name;
    CxRaster back;
    ASSERT_TRUE(back.LoadFromFile(path.c_str(), FormatBmp));
    EXPECT_TRUE(ColoursTopDown(back) == colours) << c.name;
  }
}

TEST(BmpExternal, ImageMagickFilesDecodeAsImageMagickReadsThem) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  TempDir dir;
  struct Case {
    const char* name;
    const char* options;
    LONG bpp;       // of the decoded image; 0 when ImageMagick picks the palette depth
    int tolerance;  // 16-bit fields widen by a plain shift (31 -> 248), ImageMagick rescales
  };
  // Plain, V5-header, palette, RLE8, bilevel, OS/2 core-header, 16-bit 5-6-5 and 32-bit files.
  const Case cases[] = {
      {"a.bmp", "-type truecolor BMP3:", 24, 0},
      {"b.bmp", "-type truecolor BMP:", 24, 0},
      {"c.bmp", "-colors 20 -type palette BMP3:", 0, 0},
      {"d.bmp", "-colors 20 -type palette -compress RLE BMP3:", 0, 0},
      {"e.bmp", "-colorspace gray -type bilevel BMP3:", 1, 0},
      {"f.bmp", "-colors 20 -type palette BMP2:", 0, 0},
      {"g.bmp", "-define bmp:subtype=RGB565 BMP:", 24, 7},
      {"h.bmp", "-alpha set -channel A -fx 0.5 +channel BMP:", 24, 0},
      {"i.bmp", "-colors 12 -type palette -compress RLE BMP3:", 0, 0},
      {"j.bmp", "-colors 200 -type palette -compress RLE BMP3:", 8, 0},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File(c.name);
    // Every case gets the same 13x7 swirled red-to-blue gradient, so only the BMP options differ
    // between files.
    const std::string make = std::string("convert -size 13x7 gradient:red-blue -swirl 90 ") + c.options + path + " 2>&1";
    RunCommand(make);
    // convert can fail without writing a file; the case is then reported and the loop moves on to
    // the next one.
    if (access(path.c_str(), R_OK) != 0) {
      ADD_FAILURE() << "ImageMagick did not write " << c.name;
      continue;
    }
    CxRaster image;
    ASSERT_TRUE(image.LoadFromFile(path.c_str(), FormatBmp)) << c.name << ": " << image.GetLastErrorText();
    EXPECT_EQ(image.GetWidth(), 13) << c.name;
    EXPECT_EQ(image.GetHeight(), 7) << c.name;
    if (c.bpp) {
      EXPECT_EQ(image.GetBpp(), c.bpp) << c.name;
    }
    // ImageMagick's own decode as raw 8-bit RGB triplets, top row first: 13*7*3 = 273 bytes.
    const std::string raw = RunCommand("convert " + path + " -depth 8 rgb:- 2>/dev/null");
    ASSERT_EQ(raw.size(), 13u * 7u * 3u) << c.name;
    std::vector<Rgb> reference;
    for (size_t i = 0; i < raw.size(); i += 3)
      reference.push_back({static_cast<uint8_t>(raw[i]), static_cast<uint8_t>(raw[i + 1]), static_cast<uint8_t>(raw[i + 2])});
    const std::vector<Rgb> ours = ColoursTopDown(image);
    // Counts pixels whose channels differ by more than the case tolerance, so one check reports
    // the whole image.
    size_t differing = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      const Rgb& a = ours[i];
      const Rgb& b = reference[i];
      const bool close = std::abs(a.r - b.r) <= c.tolerance && std::abs(a.g - b.g) <= c.tolerance &&
                         std::abs(a.b - b.b) <= c.tolerance;
      differing += close ? 0 : 1;
    }
    EXPECT_EQ(differing, 0u) << c.name;
  }
}
