// From raster to written file, read back by independent readers (rsvg-convert draws the
// SVG, ezdxf reads the DXF): the vectors lie on the ink they came from, and snapped
// vertices land exactly on the grid in the file's own units.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/CAppSettings.h"
#include "app/CVecDoc.h"
#include "app/CVecSettings.h"
#include "app/VectorizeImage.h"
#include "engine/CVecEngine.h"
#include "export/SaveFormatCode.h"
#include "imagecore/CxRaster.h"
#include "tests/app/TempConfigHome.h"

namespace {

const bool homeReady = !TempConfigHome().empty();

std::string RunOutput(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) {
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) {
    out.append(buf, n);
  }
  const int rc = pclose(p);
  if (status != nullptr) {
    *status = rc;
  }
  return out;
}

bool HaveTool(const std::string& check) { return std::system((check + " >/dev/null 2>&1").c_str()) == 0; }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A 1-bit image of the size with the pixels that `ink` names in black.
QImage MonoImage(int w, int h, const std::function<bool(int, int)>& ink) {
  QImage q(w, h, QImage::Format_Mono);
  q.setColorCount(2);
  q.setColor(0, qRgb(0, 0, 0));
  q.setColor(1, qRgb(255, 255, 255));
  q.fill(1);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (ink(x, y)) {
        q.setPixel(x, y, 0);
      }
    }
  }
  return q;
}

bool IsInk(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }

class VectorFidelity : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(homeReady);
    ASSERT_TRUE(dir.isValid());
    saved = AppSettings().CurrentOptions;
    AppSettings().CurrentOptions = CVecOptions();
  }
  void TearDown() override { AppSettings().CurrentOptions = saved; }

  // Vectorises the image with the current options and saves it in the format.
  std::string RunAndSave(const QImage& image, int formatCode, const char* name) {
    doc.Image = image;
    doc.StartVectorizing();
    const std::string base = dir.filePath(name).toStdString();
    EXPECT_EQ(doc.SaveVector(QString::fromStdString(base), formatCode), 0);
    return base + (formatCode == SaveFormatSvg ? ".svg" : ".dxf");
  }

  QTemporaryDir dir;
  CVecOptions saved;
  CVecDoc doc;
};

// The SVG as rsvg-convert draws it on white at the given size.
QImage RenderSvg(const std::string& svg, int w, int h) {
  const std::string png = svg + ".png";
  int status = -1;
  const std::string out = RunOutput("rsvg-convert -w " + std::to_string(w) + " -h " + std::to_string(h) +
                                        " -b white -o '" + png + "' '" + svg + "' 2>&1",
                                    &status);
  EXPECT_EQ(status, 0) << out;
  return QImage(QString::fromStdString(png));
}

// The filled areas of an SVG drawn at the image's size: the writer's pen (0.2 mm around
// every outline) is set to width 0 so that only the traced area counts.
QImage RenderFills(const std::string& svg, int w, int h) {
  std::string text = ReadText(svg);
  const std::string key = "stroke-width=\"";
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const size_t end = text.find('"', at + key.size());
    text.replace(at + key.size(), end - at - key.size(), "0");
  }
  const std::string fills = svg + ".fills.svg";
  std::ofstream(fills, std::ios::binary) << text;
  return RenderSvg(fills, w, h);
}

// The lines a Python script of the tests prints about a file (run by Debian's Python).
std::vector<std::string> ScriptLines(const std::string& script, const std::string& file) {
  int status = -1;
  const std::string dump = RunOutput("/usr/bin/python3 '" QF_SOURCE_DIR "/" + script + "' '" + file + "'", &status);
  EXPECT_EQ(status, 0) << dump;
  std::vector<std::string> result;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    result.push_back(line);
  }
  return result;
}

// Closed polylines of the DXF as ezdxf reads them, one vector of (x, y) per entity.
std::vector<std::vector<std::pair<double, double>>> DxfPolylines(const std::string& dxf) {
  std::vector<std::vector<std::pair<double, double>>> result;
  for (const std::string& line : ScriptLines("tests/export/dxf_dump.py", dxf)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    int colour = 0, closed = 0, n = 0;
    std::vector<std::pair<double, double>> pts;
    if (kind == "LWPOLYLINE") {
      double elevation = 0;
      in >> colour >> closed >> elevation >> n;
      for (int i = 0; i < n; ++i) {
        double x = 0, y = 0;
        in >> x >> y;
        pts.emplace_back(x, y);
      }
    } else if (kind == "POLYLINE") {
      in >> colour >> closed >> n;
      for (int i = 0; i < n; ++i) {
        double x = 0, y = 0, z = 0;
        in >> x >> y >> z;
        pts.emplace_back(x, y);
      }
    } else if (kind == "LINE") {
      double x1, y1, z1, x2, y2, z2;
      in >> colour >> x1 >> y1 >> z1 >> x2 >> y2 >> z2;
      pts = {{x1, y1}, {x2, y2}};
    } else {
      continue;
    }
    result.push_back(pts);
  }
  return result;
}

// Even-odd inside test of a point against every polyline (each taken as closed).
bool InsideEvenOdd(const std::vector<std::vector<std::pair<double, double>>>& polys, double x, double y) {
  bool inside = false;
  for (const auto& p : polys) {
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
      const double xi = p[i].first, yi = p[i].second, xj = p[j].first, yj = p[j].second;
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
        inside = !inside;
      }
    }
  }
  return inside;
}

struct InkCase {
  const char* name;
  std::function<bool(int, int)> ink;
};

// Lone pixels, one-pixel lines in every direction, a one-pixel ring and a square with a
// hole, on a 40 x 30 image.
const std::vector<InkCase>& ThinInkCases() {
  static const std::vector<InkCase> cases = {
      {"lone pixel", [](int x, int y) { return x == 5 && y == 7; }},
      {"pixel in the corner", [](int x, int y) { return x == 0 && y == 0; }},
      {"horizontal line", [](int x, int y) { return y == 10 && x >= 3 && x <= 33; }},
      {"vertical line", [](int x, int y) { return x == 20 && y >= 2 && y <= 26; }},
      {"diagonal line", [](int x, int y) { return x == y + 4 && y >= 2 && y <= 24; }},
      {"anti-diagonal line", [](int x, int y) { return x + y == 30 && y >= 3 && y <= 25; }},
      {"shallow line", [](int x, int y) { return y == 5 + (x - 2) / 3 && x >= 2 && x <= 37; }},
      {"ring", [](int x, int y) { return std::abs(x - 20) + std::abs(y - 15) == 9; }},
      {"one-pixel square ring",
       [](int x, int y) { return x >= 5 && x <= 30 && y >= 4 && y <= 25 && (x == 5 || x == 30 || y == 4 || y == 25); }},
      {"square with a hole",
       [](int x, int y) {
         return x >= 8 && x < 28 && y >= 6 && y < 26 && !(x >= 14 && x < 20 && y >= 12 && y < 17);
       }},
  };
  return cases;
}

// Lone pixels, one-pixel lines in every direction, a one-pixel ring and a square with a
// hole: the outline route's closed polygons enclose exactly the ink, as rsvg-convert
// draws the SVG and as the DXF's vertices (read by ezdxf) enclose the pixel centres, with
// the engine's default tolerance and the settings' (what a new user gets).
TEST_F(VectorFidelity, OutlinesEncloseExactlyTheInk) {
  if (!HaveTool("rsvg-convert --version") || !HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "rsvg-convert or ezdxf missing";
  }
  const int w = 40, h = 30;
  AppSettings().CurrentOptions.VecMode = 1;
  AppSettings().CurrentOptions.UnitsType = 4;  // pixels: one unit per pixel in the file
  for (const double tolerance : {CVecOptions().SmoothTolerance, 1.5})
  for (const InkCase& c : ThinInkCases()) {
    AppSettings().CurrentOptions.SmoothTolerance = tolerance;
    SCOPED_TRACE(std::string(c.name) + " tolerance " + std::to_string(tolerance));
    const QImage image = MonoImage(w, h, c.ink);
    const QImage drawn = RenderFills(RunAndSave(image, SaveFormatSvg, "outline"), w, h);
    ASSERT_EQ(drawn.width(), w);
    ASSERT_EQ(drawn.height(), h);
    const auto polys = DxfPolylines(RunAndSave(image, SaveFormatDxf, "outline"));
    ASSERT_FALSE(polys.empty());
    int ink = 0, svgWrong = 0, dxfWrong = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool expected = IsInk(image, x, y);
        ink += expected;
        svgWrong += IsInk(drawn, x, y) != expected;
        // The DXF has y up with the image's bottom edge at 0: pixel (x, y) has its
        // centre at (x + 0.5, h - y - 0.5).
        dxfWrong += InsideEvenOdd(polys, x + 0.5, h - y - 0.5) != expected;
      }
    }
    EXPECT_GT(ink, 0);
    EXPECT_EQ(svgWrong, 0) << ink << " ink pixels";
    EXPECT_EQ(dxfWrong, 0) << ink << " ink pixels";
  }
}

// Closed outlines of the DXF, polylines and splines alike, as ezdxf reads and evaluates
// them: one vector of (x, y) per entity.
std::vector<std::vector<std::pair<double, double>>> DxfOutlines(const std::string& dxf) {
  std::vector<std::vector<std::pair<double, double>>> result;
  for (const std::string& line : ScriptLines("tests/app/dxf_outline_points.py", dxf)) {
    std::istringstream in(line);
    std::string kind;
    int n = 0;
    in >> kind >> n;
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < n; ++i) {
      double x = 0, y = 0;
      in >> x >> y;
      pts.emplace_back(x, y);
    }
    result.push_back(pts);
  }
  return result;
}

// How a drawn feature agrees with the ink it came from: the share of the pixels of
// either that are in both, and the drawn pixels with no ink pixel among their eight
// neighbours or themselves (drawn too far from the ink; a hole filled in shows here).
struct InkAgreement {
  int both = 0, either = 0, far = 0;
  double IoU() const { return either > 0 ? static_cast<double>(both) / either : 0.0; }
};

InkAgreement Agreement(const QImage& image, const std::function<bool(int, int)>& drawn) {
  InkAgreement a;
  const int w = image.width(), h = image.height();
  auto inkNear = [&](int x, int y) {
    for (int v = std::max(0, y - 1); v <= std::min(h - 1, y + 1); ++v) {
      for (int u = std::max(0, x - 1); u <= std::min(w - 1, x + 1); ++u) {
        if (IsInk(image, u, v)) {
          return true;
        }
      }
    }
    return false;
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool ink = IsInk(image, x, y), d = drawn(x, y);
      a.both += ink && d;
      a.either += ink || d;
      a.far += d && !inkNear(x, y);
    }
  }
  return a;
}

// The same features with smoothing and Bezier output on: curves are not pixel-exact, but
// every feature is there, drawn where its ink is and about as large (rsvg-convert's
// drawing of the SVG, and the pixel centres inside the DXF's splines as ezdxf evaluates
// them), and holes stay open (a hole's inner pixels would be drawn far from any ink).
// The pixels one pixel wide are kept exactly.
TEST_F(VectorFidelity, CurvedOutlinesKeepThinInk) {
  if (!HaveTool("rsvg-convert --version") || !HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "rsvg-convert or ezdxf missing";
  }
  const int w = 40, h = 30;
  CVecOptions& o = AppSettings().CurrentOptions;
  o.VecMode = 1;
  o.UnitsType = 4;
  o.IsSmooth = true;
  o.IsBezier = true;
  int thinPixels = 0;
  for (const double tolerance : {1.2, 1.5, 3.0}) {
    o.SmoothTolerance = tolerance;
    for (const InkCase& c : ThinInkCases()) {
      SCOPED_TRACE(std::string(c.name) + " tolerance " + std::to_string(tolerance));
      const QImage image = MonoImage(w, h, c.ink);
      const std::string svgFile = RunAndSave(image, SaveFormatSvg, "curved");
      const QImage drawn = RenderFills(svgFile, w, h);
      ASSERT_EQ(drawn.width(), w);
      ASSERT_EQ(drawn.height(), h);
      EXPECT_FALSE(doc.Contours.empty());
      for (const CVecCont& contour : doc.Contours) {
        EXPECT_TRUE(contour.spline);
      }
      const auto outlines = DxfOutlines(RunAndSave(image, SaveFormatDxf, "curved"));
      const InkAgreement svg = Agreement(image, [&](int x, int y) { return IsInk(drawn, x, y); });
      const InkAgreement dxf =
          Agreement(image, [&](int x, int y) { return InsideEvenOdd(outlines, x + 0.5, h - y - 0.5); });
      EXPECT_GE(svg.IoU(), 0.9) << svg.both << " of " << svg.either;
      EXPECT_EQ(svg.far, 0);
      EXPECT_GE(dxf.IoU(), 0.9) << dxf.both << " of " << dxf.either;
      EXPECT_EQ(dxf.far, 0);
      // Every pixel at most one pixel wide, ink or paper (its neighbours on two opposite
      // sides both unlike it), keeps its centre on its side of the curves: as rsvg-convert
      // draws the SVG eight times larger (the sample about the centre lies within the
      // curves' margin of it) and as ezdxf evaluates the DXF's splines.
      const int fine = 8;
      const QImage large = RenderFills(svgFile, fine * w, fine * h);
      ASSERT_EQ(large.width(), fine * w);
      auto ink = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && IsInk(image, x, y); };
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const bool v = ink(x, y);
          if ((ink(x - 1, y) == v || ink(x + 1, y) == v) && (ink(x, y - 1) == v || ink(x, y + 1) == v)) {
            continue;
          }
          ++thinPixels;
          EXPECT_EQ(IsInk(large, fine * x + fine / 2, fine * y + fine / 2), v) << "SVG at " << x << "," << y;
          EXPECT_EQ(InsideEvenOdd(outlines, x + 0.5, h - y - 0.5), v) << "DXF at " << x << "," << y;
        }
      }
    }
  }
  EXPECT_GT(thinPixels, 300);
}

// Distance from (x, y) (image units, y down) to the ink's edge: the sides between ink and
// paper pixels, paper beyond the image.
double InkEdgeDistance(const QImage& image, double x, double y) {
  auto ink = [&](int i, int j) { return i >= 0 && j >= 0 && i < image.width() && j < image.height() && IsInk(image, i, j); };
  auto segment = [&](double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - ax - t * dx, y - ay - t * dy);
  };
  double best = 1e9;
  for (int j = static_cast<int>(std::floor(y)) - 3; j <= static_cast<int>(std::floor(y)) + 3; ++j) {
    for (int i = static_cast<int>(std::floor(x)) - 3; i <= static_cast<int>(std::floor(x)) + 3; ++i) {
      if (ink(i, j) != ink(i - 1, j)) {
        best = std::min(best, segment(i, j, i, j + 1));
      }
      if (ink(i, j) != ink(i, j - 1)) {
        best = std::min(best, segment(i, j, i + 1, j));
      }
    }
  }
  return best;
}

// Distance from (x, y) to the nearest edge of the outlines (DXF units, y up).
double OutlineDistance(const std::vector<std::vector<std::pair<double, double>>>& outlines, double x, double y) {
  double best = 1e9;
  for (const auto& p : outlines) {
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
      const double dx = p[i].first - p[j].first, dy = p[i].second - p[j].second, l2 = dx * dx + dy * dy;
      const double t =
          l2 > 0 ? std::clamp(((x - p[j].first) * dx + (y - p[j].second) * dy) / l2, 0.0, 1.0) : 0.0;
      best = std::min(best, std::hypot(x - p[j].first - t * dx, y - p[j].second - t * dy));
    }
  }
  return best;
}

QImage Fixture(const std::string& name) {
  return QImage(QString::fromStdString(std::string(QF_SOURCE_DIR) + "/tests/engine/data/" + name));
}

// Pixels at most one pixel wide, ink or paper: both neighbours on one axis unlike them.
bool ThinPixel(const QImage& image, int x, int y) {
  auto ink = [&](int i, int j) { return i >= 0 && j >= 0 && i < image.width() && j < image.height() && IsInk(image, i, j); };
  const bool v = ink(x, y);
  return (ink(x - 1, y) != v && ink(x + 1, y) != v) || (ink(x, y - 1) != v && ink(x, y + 1) != v);
}

// The outline fixtures through the files, smoothed as a polygon and as curves: where two
// corners a pixel apart merge into one whose edges' lines meet far outside the image,
// every point of the outlines ezdxf reads lies on the image and within a pixel of the ink's
// edge, and rsvg-convert draws exactly the ink; where a pixel hangs on by its corner, every
// pixel one pixel wide keeps its centre on its side, clear of the outline by the margin of a
// merged corner (0.05) at least.
TEST_F(VectorFidelity, OutlineFixturesStayOnTheInk) {
  if (!HaveTool("rsvg-convert --version") || !HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "rsvg-convert or ezdxf missing";
  }
  CVecOptions& o = AppSettings().CurrentOptions;
  o.VecMode = 1;
  o.UnitsType = 4;
  o.IsSmooth = true;
  for (const char* name : {"outline-vertex-outside-4x3.pbm", "outline-thin-margin-3x2.pbm"}) {
    const QImage image = Fixture(name);
    ASSERT_FALSE(image.isNull()) << name;
    const int w = image.width(), h = image.height();
    for (const bool bezier : {false, true}) {
      SCOPED_TRACE(std::string(name) + (bezier ? " as curves" : " as a polygon"));
      o.IsBezier = bezier;
      const auto outlines = DxfOutlines(RunAndSave(image, SaveFormatDxf, "fixture"));
      ASSERT_FALSE(outlines.empty());
      for (const auto& line : outlines) {
        for (const auto& [x, y] : line) {
          EXPECT_TRUE(x >= -1e-6 && y >= -1e-6 && x <= w + 1e-6 && y <= h + 1e-6) << x << "," << y;
          EXPECT_LE(InkEdgeDistance(image, x, h - y), 1.0 + 1e-6) << x << "," << y;
        }
      }
      const QImage drawn = RenderFills(RunAndSave(image, SaveFormatSvg, "fixture"), w, h);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          if (std::string(name) == "outline-vertex-outside-4x3.pbm") {
            EXPECT_EQ(IsInk(drawn, x, y), IsInk(image, x, y)) << "SVG at " << x << "," << y;
          }
          if (!ThinPixel(image, x, y)) {
            continue;
          }
          EXPECT_EQ(InsideEvenOdd(outlines, x + 0.5, h - y - 0.5), IsInk(image, x, y)) << "DXF at " << x << "," << y;
          EXPECT_GE(OutlineDistance(outlines, x + 0.5, h - y - 0.5), 0.05 - 0.01) << x << "," << y;
        }
      }
    }
  }
}

// An 8-bit image traced with the colour list {black}: the holes are not traced, and the ink
// one pixel wide beside a hole is still drawn (rsvg-convert's drawing of the SVG eight times
// larger, sampled at the pixels' centres) and inside the DXF's outlines (ezdxf).
TEST_F(VectorFidelity, ColourOutlinesKeepThinInkBesideHoles) {
  if (!HaveTool("rsvg-convert --version") || !HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "rsvg-convert or ezdxf missing";
  }
  const QImage image = Fixture("colour-outline-thin-ink-5x3.pbm");
  ASSERT_FALSE(image.isNull());
  const int w = image.width(), h = image.height();
  CxRaster grey;
  grey.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 8, 0);
  grey.SetGrayPalette();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The raster's rows run from the bottom.
      grey.SetPixelIndexUnchecked(x, h - 1 - y, static_cast<BYTE>(IsInk(image, x, y) ? 0 : 255));
    }
  }
  for (const bool bezier : {false, true}) {
    SCOPED_TRACE(bezier ? "curves" : "polygon");
    CVecEngine e;
    e.m_options.IsSmooth = true;
    e.m_options.IsBezier = bezier;
    e.VectorizeOutline(grey, {RGBQUAD{0, 0, 0, 0}}, nullptr);
    ASSERT_FALSE(e.m_contours.empty());
    doc.Image = image;
    doc.Contours.clear();
    doc.Arcs.clear();
    AppendFlipped(e.m_contours, {}, h, doc.Contours, doc.Arcs);
    const std::string base = dir.filePath("colour").toStdString();
    ASSERT_EQ(doc.SaveVector(QString::fromStdString(base), SaveFormatSvg), 0);
    ASSERT_EQ(doc.SaveVector(QString::fromStdString(base), SaveFormatDxf, false), 0);
    const int fine = 8;
    const QImage large = RenderFills(base + ".svg", fine * w, fine * h);
    const auto outlines = DxfOutlines(base + ".dxf");
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (IsInk(image, x, y)) {
          EXPECT_TRUE(IsInk(large, fine * x + fine / 2, fine * y + fine / 2)) << "SVG at " << x << "," << y;
          EXPECT_TRUE(InsideEvenOdd(outlines, x + 0.5, h - y - 0.5)) << "DXF at " << x << "," << y;
        }
      }
    }
  }
}

// A snapped bar and a snapped rectangle, written to DXF in pixels and in millimetres:
// every vertex ezdxf reads is a whole multiple of the grid step, exactly, and the bar
// lies where its ink is.
TEST_F(VectorFidelity, SnappedVerticesLieExactlyOnTheGrid) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  struct Case {
    int units;
    double step;
    double unitsPerPixel;  // 254 dpi: a tenth of a millimetre, 1/254 inch
  };
  const InkCase shapes[] = {
      {"bar", [](int x, int y) { return x >= 10 && x <= 80 && y >= 40 && y <= 42; }},
      {"rectangle",
       [](int x, int y) {
         const bool inX = x >= 18 && x <= 72, inY = y >= 19 && y <= 61;
         return inX && inY && (x <= 19 || x >= 71 || y <= 20 || y >= 60);
       }},
  };
  for (const Case& c : {Case{4, 10.0, 1.0}, Case{1, 1.0, 0.1}, Case{1, 0.5, 0.1}, Case{0, 0.25, 1.0 / 254.0}}) {
    for (const InkCase& shape : shapes) {
      SCOPED_TRACE(std::string(shape.name) + " units " + std::to_string(c.units) + " step " + std::to_string(c.step));
      QImage image = MonoImage(100, 100, shape.ink);
      image.setDotsPerMeterX(10000);
      image.setDotsPerMeterY(10000);
      CVecOptions& o = AppSettings().CurrentOptions;
      o.VecMode = 0;
      o.UnitsType = c.units;
      o.IsSnapToGrid = true;
      o.GridStep = c.step;
      const auto polys = DxfPolylines(RunAndSave(image, SaveFormatDxf, "snapped"));
      ASSERT_FALSE(polys.empty());
      double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
      for (const auto& p : polys) {
        for (const auto& [x, y] : p) {
          const double kx = x / c.step, ky = y / c.step;
          EXPECT_EQ(kx, std::round(kx)) << x;
          EXPECT_EQ(ky, std::round(ky)) << y;
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
          maxY = std::max(maxY, y);
        }
      }
      // Both shapes span columns 10/18 .. 80/72; every vertex stays within a grid step
      // of the ink (the image is 100 pixels high, y up from its bottom edge).
      const double s = c.unitsPerPixel;
      if (std::string(shape.name) == "bar") {
        EXPECT_EQ(minY, maxY);
        EXPECT_NEAR(minY, (100 - 41.5) * s, c.step / 2 + 1e-12);
        EXPECT_NEAR(minX, 10.5 * s, c.step);
        EXPECT_NEAR(maxX, 80.5 * s, c.step);
      } else {
        EXPECT_NEAR(minX, 19 * s, c.step);
        EXPECT_NEAR(maxX, 72 * s, c.step);
        EXPECT_NEAR(minY, (100 - 61) * s, c.step);
        EXPECT_NEAR(maxY, (100 - 20) * s, c.step);
      }
    }
  }
}

// Centre lines of strokes two, three and four pixels wide, across and along: every
// point of the document's lines lies on the stroke's middle, also where the skeleton of
// an even width has to choose between two pixel rows.
TEST_F(VectorFidelity, CentreLinesRunDownTheMiddleOfTheStroke) {
  AppSettings().CurrentOptions.VecMode = 0;
  for (int width = 2; width <= 4; ++width) {
    SCOPED_TRACE("width " + std::to_string(width));
    for (bool across : {true, false}) {
      SCOPED_TRACE(across ? "across" : "along");
      // A bar in rows (or columns) 10 .. 10 + width - 1, 50 pixels long.
      doc.Image = MonoImage(70, 50, [&](int x, int y) {
        const int a = across ? y : x, b = across ? x : y;
        return a >= 10 && a < 10 + width && b >= 5 && b < 45;
      });
      doc.StartVectorizing();
      ASSERT_FALSE(doc.Contours.empty());
      const double middle = 10 + width / 2.0;
      double from = 1e300, to = -1e300;
      for (const CVecCont& c : doc.Contours) {
        for (int i = 0; i < c.GetSize(); ++i) {
          EXPECT_NEAR(across ? c[i].y : c[i].x, middle, 1e-9);
          from = std::min(from, across ? c[i].x : c[i].y);
          to = std::max(to, across ? c[i].x : c[i].y);
        }
      }
      EXPECT_LT(from, 5 + width + 1.0);
      EXPECT_GT(to, 45 - width - 1.0);
    }
  }
}

// ---- centre lines on real drawings' strokes, read back through ezdxf ----

struct Pt {
  double x, y;
};

// One entity of a centre-line DXF in image coordinates (y down): its vertices (for
// polylines and lines) and points along it every quarter pixel or closer.
struct DxfLine {
  bool curve = false;
  std::vector<Pt> vertices;
  std::vector<Pt> samples;
};

std::vector<DxfLine> DxfCentreLines(const std::string& dxf, int h) {
  std::vector<DxfLine> result;
  for (const std::string& text : ScriptLines("tests/app/dxf_centre_lines.py", dxf)) {
    std::istringstream in(text);
    std::string kind;
    int n = 0;
    in >> kind >> n;
    DxfLine line;
    line.curve = kind == "CURVE";
    std::vector<Pt> pts;
    for (int i = 0; i < n; ++i) {
      double x = 0, y = 0;
      in >> x >> y;
      pts.push_back({x, h - y});
    }
    if (kind != "VERTICES" && kind != "CURVE") {
      continue;
    }
    if (!line.curve) {
      line.vertices = pts;
    }
    for (size_t i = 0; i < pts.size(); ++i) {
      line.samples.push_back(pts[i]);
      if (i + 1 < pts.size()) {
        const double len = std::hypot(pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y);
        const int steps = static_cast<int>(std::ceil(len / 0.25));
        for (int k = 1; k < steps; ++k) {
          const double t = static_cast<double>(k) / steps;
          line.samples.push_back({pts[i].x + (pts[i + 1].x - pts[i].x) * t, pts[i].y + (pts[i + 1].y - pts[i].y) * t});
        }
      }
    }
    result.push_back(line);
  }
  return result;
}

struct Seg {
  double x0, y0, x1, y1;
};

double SegDistance(const Seg& s, double x, double y) {
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::max(0.0, std::min(1.0, ((x - s.x0) * dx + (y - s.y0) * dy) / len2)) : 0.0;
  return std::hypot(x - s.x0 - t * dx, y - s.y0 - t * dy);
}

double Distance(const std::vector<Seg>& segs, double x, double y) {
  double best = 1e300;
  for (const Seg& s : segs) {
    best = std::min(best, SegDistance(s, x, y));
  }
  return best;
}

// Strokes of the width along the segments with flat ends: the pixels whose centres lie
// within half the width across a segment and between its ends.
QImage StrokeImage(int w, int h, const std::vector<Seg>& segs, double width) {
  return MonoImage(w, h, [&](int x, int y) {
    const double px = x + 0.5, py = y + 0.5;
    for (const Seg& s : segs) {
      const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, len = std::hypot(dx, dy);
      const double along = ((px - s.x0) * dx + (py - s.y0) * dy) / len;
      const double across = ((py - s.y0) * dx - (px - s.x0) * dy) / len;
      if (along >= 0 && along <= len && std::fabs(across) < width / 2) {
        return true;
      }
    }
    return false;
  });
}

// A fixture drawn as text: '#' is ink, anything else paper; row 0 at the top.
QImage RowsImage(const std::vector<std::string>& rows) {
  return MonoImage(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()),
                   [&](int x, int y) { return rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#'; });
}

// How far the point (image coordinates) lies outside the ink: 0 on an ink pixel's
// square, else the distance to the nearest one (up to 4).
double OffInk(const QImage& image, double x, double y) {
  double best = 4.0;
  const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
  for (int j = cy - 4; j <= cy + 4; ++j) {
    for (int i = cx - 4; i <= cx + 4; ++i) {
      if (i < 0 || j < 0 || i >= image.width() || j >= image.height() || !IsInk(image, i, j)) {
        continue;
      }
      const double dx = std::max({0.0, i - x, x - (i + 1)}), dy = std::max({0.0, j - y, y - (j + 1)});
      best = std::min(best, std::hypot(dx, dy));
    }
  }
  return best;
}

// T, L, X and plus junctions of 1-, 3- and 8-px strokes: the written tops lie within
// half a pixel of where the strokes' middle lines cross, and the lines lie on the
// middles and on the ink.
TEST_F(VectorFidelity, JunctionTopsLieWhereTheMiddleLinesCross) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  AppSettings().CurrentOptions.VecMode = 0;
  AppSettings().CurrentOptions.UnitsType = 4;
  for (int width : {1, 3, 8}) {
    // Middles on pixel centres for odd widths, on pixel edges for even ones.
    const double c = width % 2 ? 50.5 : 50.0;
    const double h = width / 2.0;
    struct Case {
      const char* name;
      std::vector<Seg> segs;
      Pt crossing;
      int tops;  // line ends or corners that meet there
    };
    const std::vector<Case> cases = {
        {"T", {{10, c, 90, c}, {c, c, c, 90}}, {c, c}, 3},
        {"L", {{c, 10, c, c + h}, {c - h, c, 90, c}}, {c, c}, 1},
        {"X", {{10, 10, 90, 90}, {10, 90, 90, 10}}, {50, 50}, 4},
        {"plus", {{10, c, 90, c}, {c, 10, c, 90}}, {c, c}, 4},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.name) + " " + std::to_string(width) + " px");
      const QImage image = StrokeImage(100, 100, k.segs, width);
      const auto lines = DxfCentreLines(RunAndSave(image, SaveFormatDxf, "junction"), 100);
      ASSERT_FALSE(lines.empty());
      int atCrossing = 0;
      for (const DxfLine& line : lines) {
        for (const Pt& v : line.vertices) {
          const double d = std::hypot(v.x - k.crossing.x, v.y - k.crossing.y);
          // No top of the junction stands off the crossing.
          if (d <= width + 2.0) {
            EXPECT_LE(d, 0.5) << v.x << "," << v.y;
          }
          atCrossing += d <= 0.5;
        }
        for (const Pt& p : line.samples) {
          EXPECT_LE(Distance(k.segs, p.x, p.y), 0.5) << p.x << "," << p.y;
          EXPECT_LE(OffInk(image, p.x, p.y), 0.0) << p.x << "," << p.y;
        }
      }
      EXPECT_GE(atCrossing, k.tops);
    }
  }
}

// Hatching of 1-px lines that stops 1 and 2 px short of a 3-px frame: every hatch line
// is traced on its own pixels, not on the row beside it, and nothing lies on paper.
TEST_F(VectorFidelity, HatchLinesNextToAFrameLieOnThemselves) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  AppSettings().CurrentOptions.VecMode = 0;
  AppSettings().CurrentOptions.UnitsType = 4;
  const int w = 120, h = 100;
  // The frame's ink: columns and rows 10..12 and 107..109 (or 87..89).
  auto frame = [](int x, int y) {
    const bool inX = x >= 10 && x <= 109, inY = y >= 10 && y <= 89;
    return inX && inY && (x <= 12 || x >= 107 || y <= 12 || y >= 87);
  };
  // Horizontal hatching in the left half, 2 px of paper from the frame; diagonal
  // hatching (x - y constant) in the right half, 1 px from the frame and from a 3-px
  // partition at columns 60..62.
  auto partition = [](int x, int y) { return x >= 60 && x <= 62 && y > 12 && y < 87; };
  auto across = [](int x, int y) { return y >= 16 && y <= 82 && (y - 16) % 6 == 0 && x >= 15 && x <= 57; };
  auto diagonal = [](int x, int y) { return x >= 64 && x <= 105 && y >= 14 && y <= 85 && (x - y) % 8 == 0; };
  for (bool arcs : {false, true}) {
    SCOPED_TRACE(arcs ? "arcs on" : "arcs off");
    AppSettings().CurrentOptions.IsArcRecognize = arcs;
    const QImage image = MonoImage(w, h, [&](int x, int y) {
      return frame(x, y) || partition(x, y) || across(x, y) || diagonal(x, y);
    });
    const auto lines = DxfCentreLines(RunAndSave(image, SaveFormatDxf, "hatch"), h);
    ASSERT_FALSE(lines.empty());
    std::vector<Pt> all;
    for (const DxfLine& line : lines) {
      for (const Pt& p : line.samples) {
        EXPECT_LE(OffInk(image, p.x, p.y), 0.0) << p.x << "," << p.y;
        all.push_back(p);
      }
    }
    // Every hatch pixel's centre, away from its line's ends, has the line through it.
    int missed = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool inner = (across(x, y) && x >= 18 && x <= 54) ||
                           (diagonal(x, y) && x >= 67 && x <= 102 && y >= 17 && y <= 82 && diagonal(x - 3, y - 3) &&
                            diagonal(x + 3, y + 3));
        if (!inner) {
          continue;
        }
        double best = 1e300;
        for (const Pt& p : all) {
          best = std::min(best, std::hypot(p.x - (x + 0.5), p.y - (y + 0.5)));
        }
        missed += best > 0.5;
      }
    }
    EXPECT_EQ(missed, 0);
  }
}

// A free-hand S-curve 24 px wide: with arcs off and on, the written line stays within
// the smoothing tolerance of the stroke's middle over its whole length and nowhere
// leaves the ink.
TEST_F(VectorFidelity, WideHandDrawnCurveStaysOnItsMiddle) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  AppSettings().CurrentOptions.VecMode = 0;
  AppSettings().CurrentOptions.UnitsType = 4;
  const int w = 360, h = 260;
  std::vector<Seg> middle;
  const int n = 600;
  auto at = [](double t) { return Pt{60 + 240 * t, 130 - 70 * std::sin(2 * M_PI * t)}; };
  for (int i = 0; i < n; ++i) {
    const Pt a = at(static_cast<double>(i) / n), b = at(static_cast<double>(i + 1) / n);
    middle.push_back({a.x, a.y, b.x, b.y});
  }
  const QImage image = MonoImage(w, h, [&](int x, int y) {
    // Only the curve's own neighbourhood needs the exact distance.
    if (x < 40 || x > 320 || y < 40 || y > 220) {
      return false;
    }
    return Distance(middle, x + 0.5, y + 0.5) <= 12.0;
  });
  const double tolerance = AppSettings().CurrentOptions.SmoothTolerance;
  for (bool arcs : {false, true}) {
    SCOPED_TRACE(arcs ? "arcs on" : "arcs off");
    AppSettings().CurrentOptions.IsArcRecognize = arcs;
    const auto lines = DxfCentreLines(RunAndSave(image, SaveFormatDxf, "curve"), h);
    ASSERT_FALSE(lines.empty());
    double worst = 0.0, length = 0.0;
    for (const DxfLine& line : lines) {
      for (const Pt& p : line.samples) {
        worst = std::max(worst, Distance(middle, p.x, p.y));
        EXPECT_LE(OffInk(image, p.x, p.y), 0.0) << p.x << "," << p.y;
      }
      length += 0.25 * static_cast<double>(line.samples.size());
    }
    EXPECT_LE(worst, tolerance);
    // The whole curve is there (about 380 px between the caps' centres).
    EXPECT_GT(length, 350.0);
  }
}

// Waves and rings 1 to 8 px wide with Bezier output on: the DXF holds the centre lines
// as SPLINE entities (as ezdxf reads and evaluates them), no point of them more than
// half a pixel off the ink and all of every stroke there; rsvg-convert draws the SVG's
// curves on the ink and along every stroke.
TEST_F(VectorFidelity, BezierCentreLinesAreCurvesOnTheInk) {
  if (!HaveTool("rsvg-convert --version") || !HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "rsvg-convert or ezdxf missing";
  }
  CVecOptions& o = AppSettings().CurrentOptions;
  o.VecMode = 0;
  o.UnitsType = 4;
  o.IsSmooth = true;
  o.IsBezier = true;
  const int w = 240, h = 200;
  struct Stroke {
    double half;
    std::function<double(double, double)> distance;
    double length;
  };
  auto wave = [](double y0, double amplitude, double period) {
    return [=](double x, double y) {
      return x < 20 || x > 220 ? 1e9
                               : std::fabs(y - y0 - amplitude * std::sin(x / period)) /
                                     std::sqrt(1 + std::pow(amplitude / period * std::cos(x / period), 2));
    };
  };
  auto waveLength = [](double amplitude, double period) {
    double length = 0;
    for (double x = 20; x < 220; x += 0.01) {
      length += std::hypot(0.01, amplitude * (std::sin((x + 0.01) / period) - std::sin(x / period)));
    }
    return length;
  };
  auto ring = [](double cx, double cy, double r) {
    return [=](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - r); };
  };
  const std::vector<Stroke> strokes = {{0.5, wave(25, 10, 12), waveLength(10, 12)},
                                       {1.0, wave(65, 14, 16), waveLength(14, 16)},
                                       {2.5, ring(60, 145, 35), 2 * M_PI * 35},
                                       {4.0, ring(170, 145, 38), 2 * M_PI * 38}};
  const QImage image = MonoImage(w, h, [&](int x, int y) {
    for (const Stroke& s : strokes) {
      if (s.distance(x + 0.5, y + 0.5) <= s.half) {
        return true;
      }
    }
    return false;
  });

  const std::string dxf = RunAndSave(image, SaveFormatDxf, "curves");
  int splines = 0;
  for (const std::string& line : ScriptLines("tests/export/dxf_dump.py", dxf)) {
    if (line.rfind("AUDIT ", 0) == 0) {
      EXPECT_EQ(line, "AUDIT 0 0");
    }
    splines += line.rfind("SPLINE ", 0) == 0;
  }
  EXPECT_GE(splines, static_cast<int>(strokes.size()));
  const auto lines = DxfCentreLines(dxf, h);
  std::vector<double> covered(strokes.size(), 0.0);
  for (const DxfLine& line : lines) {
    EXPECT_TRUE(line.curve);
    for (size_t i = 0; i < line.samples.size(); ++i) {
      const Pt& p = line.samples[i];
      EXPECT_LE(OffInk(image, p.x, p.y), 0.5) << p.x << "," << p.y;
      if (i == 0) {
        continue;
      }
      const Pt& q = line.samples[i - 1];
      for (size_t k = 0; k < strokes.size(); ++k) {
        if (strokes[k].distance(p.x, p.y) <= strokes[k].half + 0.5) {
          covered[k] += std::hypot(p.x - q.x, p.y - q.y);
          break;
        }
      }
    }
  }
  for (size_t k = 0; k < strokes.size(); ++k) {
    EXPECT_GT(covered[k], 0.9 * strokes[k].length) << "stroke " << k;
  }

  // The SVG at the image's size: its pen is under a pixel wide, so a drawn pixel is any
  // noticeably grey one.
  const QImage drawn = RenderSvg(RunAndSave(image, SaveFormatSvg, "curves"), w, h);
  ASSERT_EQ(drawn.width(), w);
  ASSERT_EQ(drawn.height(), h);
  auto drawnAt = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && qGray(drawn.pixel(x, y)) < 200; };
  auto inkAround = [&](int x, int y, int r) {
    for (int j = y - r; j <= y + r; ++j) {
      for (int i = x - r; i <= x + r; ++i) {
        if (i >= 0 && j >= 0 && i < w && j < h && IsInk(image, i, j)) {
          return true;
        }
      }
    }
    return false;
  };
  int drawnPixels = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (drawnAt(x, y)) {
        ++drawnPixels;
        EXPECT_TRUE(inkAround(x, y, 1)) << "SVG drawn at " << x << "," << y;
      }
    }
  }
  EXPECT_GT(drawnPixels, 1000);
  // Wherever the DXF's curves run (all along every stroke), the SVG draws them too.
  for (const DxfLine& line : lines) {
    for (const Pt& p : line.samples) {
      const int x = static_cast<int>(std::floor(p.x)), y = static_cast<int>(std::floor(p.y));
      bool near = false;
      for (int j = y - 1; j <= y + 1 && !near; ++j) {
        for (int i = x - 1; i <= x + 1 && !near; ++i) {
          near = drawnAt(i, j);
        }
      }
      EXPECT_TRUE(near) << "nothing drawn near " << p.x << "," << p.y;
    }
  }
}

// Rings 1 to 24 px wide, with arcs off and on: every written vertex and every sample
// of a line or an arc lies within the smoothing tolerance of the ring's middle circle
// (half the width is no tolerance), nothing lies more than half a pixel off the ink
// (a chord of a 1-px ring cuts the corners of its pixels), and the whole ring is there.
TEST_F(VectorFidelity, RingsStayWithinTheToleranceOfTheirMiddleAtEveryWidth) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  AppSettings().CurrentOptions.VecMode = 0;
  AppSettings().CurrentOptions.UnitsType = 4;
  const double tolerance = AppSettings().CurrentOptions.SmoothTolerance;
  const double cx = 70.0, cy = 70.0, r = 42.0;
  for (int width : {1, 2, 3, 5, 10, 24}) {
    const QImage image = MonoImage(140, 140, [&](int x, int y) {
      return std::fabs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - r) <= width / 2.0;
    });
    for (bool arcs : {false, true}) {
      SCOPED_TRACE(std::to_string(width) + " px, arcs " + (arcs ? "on" : "off"));
      AppSettings().CurrentOptions.IsArcRecognize = arcs;
      const auto lines = DxfCentreLines(RunAndSave(image, SaveFormatDxf, "ring"), 140);
      ASSERT_FALSE(lines.empty());
      double worst = 0.0, offInk = 0.0, length = 0.0;
      for (const DxfLine& line : lines) {
        for (const Pt& p : line.samples) {
          worst = std::max(worst, std::fabs(std::hypot(p.x - cx, p.y - cy) - r));
          offInk = std::max(offInk, OffInk(image, p.x, p.y));
        }
        for (size_t i = 1; i < line.samples.size(); ++i) {
          length += std::hypot(line.samples[i].x - line.samples[i - 1].x, line.samples[i].y - line.samples[i - 1].y);
        }
      }
      EXPECT_LE(worst, tolerance);
      EXPECT_LE(offInk, 0.5);
      EXPECT_NEAR(length, 2 * M_PI * r, 0.03 * 2 * M_PI * r);
    }
  }
}

// A circle or arc of a DXF as ezdxf reads it (tests/export/dxf_dump.py), and where any
// other entity starts; coordinates as written.
struct DxfEntity {
  std::string type;
  double x = 0, y = 0, r = 0;
};

std::vector<DxfEntity> DxfEntities(const std::string& dxf) {
  std::vector<DxfEntity> result;
  for (const std::string& text : ScriptLines("tests/export/dxf_dump.py", dxf)) {
    std::istringstream in(text);
    DxfEntity e;
    in >> e.type;
    int colour = 0, closed = 0, n = 0;
    double elevation = 0;
    if (e.type == "CIRCLE" || e.type == "ARC") {
      in >> colour >> e.x >> e.y >> e.r;
    } else if (e.type == "LWPOLYLINE") {
      in >> colour >> closed >> elevation >> n >> e.x >> e.y;
    } else if (e.type == "POLYLINE") {
      in >> colour >> closed >> n >> e.x >> e.y;
    } else if (e.type == "LINE" || e.type == "POINT") {
      in >> colour >> e.x >> e.y;
    } else if (e.type != "SPLINE") {
      continue;
    }
    result.push_back(e);
  }
  return result;
}

struct Ring {
  double cx, cy, r;
};

// Rings drawn apart, each on its own: every one is one CIRCLE on its middle circle
// (centre and radius within half a pixel; image coordinates, y down) and nothing else
// is written. pixel: the file's units per pixel.
void ExpectOneCirclePerRing(const std::vector<DxfEntity>& entities, const std::vector<Ring>& rings, int height,
                            double pixel) {
  std::vector<int> found(rings.size(), 0);
  for (const DxfEntity& e : entities) {
    const double x = e.x / pixel, y = height - e.y / pixel;
    size_t nearest = 0;
    for (size_t i = 1; i < rings.size(); ++i) {
      if (std::hypot(x - rings[i].cx, y - rings[i].cy) < std::hypot(x - rings[nearest].cx, y - rings[nearest].cy)) {
        nearest = i;
      }
    }
    const Ring& ring = rings[nearest];
    SCOPED_TRACE("ring at " + std::to_string(ring.cx) + "," + std::to_string(ring.cy) + " radius " +
                 std::to_string(ring.r));
    ++found[nearest];
    EXPECT_EQ(e.type, "CIRCLE");
    if (e.type == "CIRCLE") {
      EXPECT_LE(std::hypot(x - ring.cx, y - ring.cy), 0.5);
      EXPECT_NEAR(e.r / pixel, ring.r, 0.5);
    }
  }
  for (size_t i = 0; i < rings.size(); ++i) {
    EXPECT_EQ(found[i], 1) << "ring at " << rings[i].cx << "," << rings[i].cy;
  }
}

// Compass-drawn rings 1 to 12 px wide of radius 20 to 200, each on its own (the JSON
// gives their centres and middle radii): with arcs on, each is one CIRCLE on its middle
// circle, whatever point of the ring the tracing starts its line at, with smoothing on
// and off.
TEST_F(VectorFidelity, IsolatedRingsAreOneCircleEach) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  const QImage image(QStringLiteral(QF_SOURCE_DIR "/tests/app/data/rings.png"));
  ASSERT_EQ(image.depth(), 1);
  QFile json(QStringLiteral(QF_SOURCE_DIR "/tests/app/data/rings.json"));
  ASSERT_TRUE(json.open(QIODevice::ReadOnly));
  std::vector<Ring> rings;
  for (const QJsonValue& v : QJsonDocument::fromJson(json.readAll()).array()) {
    const QJsonObject o = v.toObject();
    rings.push_back({o["centre"].toArray()[0].toDouble(), o["centre"].toArray()[1].toDouble(),
                     o["middle_radius"].toDouble()});
  }
  ASSERT_EQ(rings.size(), 30u);
  CVecOptions& o = AppSettings().CurrentOptions;
  o.VecMode = 0;
  o.UnitsType = 4;
  o.IsArcRecognize = true;
  for (bool smooth : {true, false}) {
    SCOPED_TRACE(smooth ? "smoothing on" : "smoothing off");
    o.IsSmooth = smooth;
    ExpectOneCirclePerRing(DxfEntities(RunAndSave(image, SaveFormatDxf, "rings")), rings, image.height(), 1.0);
  }
}

// A circle of a 300-dpi scan, 8 px wide and of radius 500 px, its edges ragged by up to
// a quarter pixel either way: one CIRCLE in millimetres.
TEST_F(VectorFidelity, ScannedCircleIsOneCircle) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  const Ring ring{550.3, 549.9, 500.0};
  std::mt19937 noise(31);
  std::uniform_real_distribution<double> ragged(-0.5, 0.5);
  QImage image = MonoImage(1100, 1100, [&](int x, int y) {
    return std::fabs(std::hypot(x + 0.5 - ring.cx, y + 0.5 - ring.cy) - ring.r) < 4.0 + ragged(noise);
  });
  image.setDotsPerMeterX(11811);
  image.setDotsPerMeterY(11811);
  CVecOptions& o = AppSettings().CurrentOptions;
  o.VecMode = 0;
  o.UnitsType = 1;
  o.IsArcRecognize = true;
  ExpectOneCirclePerRing(DxfEntities(RunAndSave(image, SaveFormatDxf, "scan")), {ring}, 1100, 1000.0 / 11811.0);
}

// Free ends of straight strokes lie within half a pixel of the end of their stroke: the
// centre of a round cap, or the middle of a flat cap's edge where the cap's shape tells
// the two apart (above 5 px; below, a round cap's pixels are those of a flat one, and
// the end goes to where the round cap's centre would be).
TEST_F(VectorFidelity, FreeEndsLieAtTheEndsOfTheirStrokes) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  AppSettings().CurrentOptions.VecMode = 0;
  AppSettings().CurrentOptions.UnitsType = 4;
  struct Case {
    int width;
    bool round;
    Seg seg;
  };
  const std::vector<Case> cases = {
      {3, true, {30.5, 60.5, 150.5, 60.5}},   {5, true, {30.5, 60.5, 150.5, 60.5}},
      {8, true, {30, 60, 150, 60}},           {12, true, {30, 60, 150, 60}},
      {24, true, {40, 60, 140, 60}},          {12, true, {40, 30, 140, 95}},
      {8, false, {30, 60, 150, 60}},          {12, false, {30, 60, 150, 60}},
      {24, false, {40, 60, 140, 60}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.width) + " px " + (k.round ? "round" : "flat") + " from " +
                 std::to_string(k.seg.x0) + "," + std::to_string(k.seg.y0));
    const std::vector<Seg> segs = {k.seg};
    const QImage image = k.round ? MonoImage(180, 120,
                                             [&](int x, int y) {
                                               return SegDistance(k.seg, x + 0.5, y + 0.5) <= k.width / 2.0;
                                             })
                                 : StrokeImage(180, 120, segs, k.width);
    const auto lines = DxfCentreLines(RunAndSave(image, SaveFormatDxf, "ends"), 120);
    ASSERT_EQ(lines.size(), 1u);
    const DxfLine& line = lines.front();
    ASSERT_GE(line.vertices.size(), 2u);
    Pt first = line.vertices.front(), last = line.vertices.back();
    if (std::hypot(first.x - k.seg.x0, first.y - k.seg.y0) > std::hypot(last.x - k.seg.x0, last.y - k.seg.y0)) {
      std::swap(first, last);
    }
    EXPECT_LE(std::hypot(first.x - k.seg.x0, first.y - k.seg.y0), 0.5) << first.x << "," << first.y;
    EXPECT_LE(std::hypot(last.x - k.seg.x1, last.y - k.seg.y1), 0.5) << last.x << "," << last.y;
    for (const Pt& p : line.samples) {
      EXPECT_LE(Distance(segs, p.x, p.y), 0.5) << p.x << "," << p.y;
      EXPECT_LE(OffInk(image, p.x, p.y), 0.0) << p.x << "," << p.y;
    }
  }
}

// Lone strokes of 10-16 px, 40 px long at a slant, with flat ends: the thinning forks
// into each end's two corners, and the fork goes, so that the stroke is one line. The
// stroke's own far end is free as well, and the stroke must not pass for one of the
// fork's spurs; a fork of one-pixel spurs shows its clearance only when it is searched
// beyond the spurs' length. Where marked, both ends lie within a pixel of the ends'
// middles.
TEST_F(VectorFidelity, LoneThickStrokesLoseTheForksIntoTheirFlatEnds) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  AppSettings().CurrentOptions.VecMode = 0;
  AppSettings().CurrentOptions.UnitsType = 4;
  struct Case {
    int width;
    int degrees;
    bool endsReached;
  };
  const std::vector<Case> cases = {{14, 14, false}, {14, 28, false}, {16, 35, true},
                                   {10, 21, true},  {12, 56, true},  {16, 56, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.width) + " px at " + std::to_string(k.degrees) + " degrees");
    const double a = k.degrees * 3.141592653589793 / 180.0;
    const Seg seg = {70.0 - 20.0 * std::cos(a), 60.0 - 20.0 * std::sin(a), 70.0 + 20.0 * std::cos(a),
                     60.0 + 20.0 * std::sin(a)};
    const QImage image = StrokeImage(180, 120, {seg}, k.width);
    const auto lines = DxfCentreLines(RunAndSave(image, SaveFormatDxf, "lone"), 120);
    ASSERT_EQ(lines.size(), 1u);
    double reach[2] = {1e300, 1e300};
    for (const Pt& p : lines.front().samples) {
      EXPECT_LE(Distance({seg}, p.x, p.y), 0.5 * k.width) << p.x << "," << p.y;
      reach[0] = std::min(reach[0], std::hypot(p.x - seg.x0, p.y - seg.y0));
      reach[1] = std::min(reach[1], std::hypot(p.x - seg.x1, p.y - seg.y1));
    }
    if (k.endsReached) {
      EXPECT_LE(reach[0], 1.0) << "first end";
      EXPECT_LE(reach[1], 1.0) << "last end";
    }
  }
}

// A capital A of 5-px strokes as lettering draws it: its crossbar meets each leg at a
// fork whose arms (the leg above and below) run one way. Placing the forks where those
// arms' lines meet put them below the bar, and the bar's line cut across the paper
// under it; the forks stay on the bar now.
TEST_F(VectorFidelity, CrossbarOfAnAStaysOnItsInk) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  AppSettings().CurrentOptions.VecMode = 0;
  AppSettings().CurrentOptions.UnitsType = 4;
  const std::vector<std::string> rows = {
      "............................................",
      "......................####..................",
      ".....................#####..................",
      ".....................######.................",
      ".....................######.................",
      ".....................######.................",
      "....................########................",
      "....................########................",
      "....................########................",
      "...................##########...............",
      "...................##########...............",
      "...................##########...............",
      "..................###########...............",
      "..................#####.######..............",
      "..................#####..#####..............",
      "..................#####..#####..............",
      ".................######..######.............",
      ".................#####....#####.............",
      ".................#####....#####.............",
      "................######....######............",
      "................#####......#####............",
      "................#####......#####............",
      "................#####......#####............",
      "...............#####.......######...........",
      "...............#####........#####...........",
      "...............#####........#####...........",
      "..............####################..........",
      "..............####################..........",
      "..............####################..........",
      ".............######################.........",
      ".............######################.........",
      ".............#####............#####.........",
      ".............#####............#####.........",
      "............#####..............#####........",
      "............#####..............#####........",
      "............#####..............#####........",
      "...........######..............######.......",
      "...........#####................#####.......",
      "...........#####................#####.......",
      "..........######................######......",
      "..........#####..................#####......",
      "..........#####..................#####......",
      "...........####..................####.......",
      "............................................",
  };
  const int h = static_cast<int>(rows.size());
  const QImage image = RowsImage(rows);
  for (bool arcs : {false, true}) {
    SCOPED_TRACE(arcs ? "arcs on" : "arcs off");
    AppSettings().CurrentOptions.IsArcRecognize = arcs;
    const auto lines = DxfCentreLines(RunAndSave(image, SaveFormatDxf, "letter"), h);
    ASSERT_FALSE(lines.empty());
    bool bar = false;
    for (const DxfLine& line : lines) {
      for (const Pt& p : line.samples) {
        EXPECT_LE(OffInk(image, p.x, p.y), 0.5) << p.x << "," << p.y;
        // The bar's ink is rows 26..30 between the legs.
        bar = bar || (p.x > 24 && p.x < 27 && p.y > 26 && p.y < 31);
      }
    }
    EXPECT_TRUE(bar);
  }
}

// Two 1-px lines at a shallow slope two pixels apart, cut from a drawing of close
// strokes: they touch only at pixel corners and thin into a ladder, and the line
// traced along it zigzagged across the paper between the rungs. No point of any
// written line or arc lies more than half a pixel off the ink, and both lines are
// still drawn end to end.
TEST_F(VectorFidelity, LinesAlongALadderOfCornersKeepToTheInk) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  AppSettings().CurrentOptions.VecMode = 0;
  AppSettings().CurrentOptions.UnitsType = 4;
  const std::vector<std::string> rows = {
      "......................", "###...................", "...##.................", "##...###..............",
      "..###...###...........", "##...###...##.........", "..###...##...###......", ".....##...###...##....",
      ".......###...##...#...", "..........##...###....", "............###...#...", "...............###....",
      "......................",
  };
  const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  const QImage image = RowsImage(rows);
  for (bool arcs : {false, true}) {
    SCOPED_TRACE(arcs ? "arcs on" : "arcs off");
    AppSettings().CurrentOptions.IsArcRecognize = arcs;
    const auto lines = DxfCentreLines(RunAndSave(image, SaveFormatDxf, "ladder"), h);
    ASSERT_FALSE(lines.empty());
    std::vector<Pt> all;
    for (const DxfLine& line : lines) {
      for (const Pt& p : line.samples) {
        EXPECT_LE(OffInk(image, p.x, p.y), 0.5) << p.x << "," << p.y;
        all.push_back(p);
      }
    }
    // Every ink pixel has a written line within two pixels of its centre (the ends of
    // 1-px lines are cut to where their strokes end).
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (!IsInk(image, x, y)) {
          continue;
        }
        double best = 1e300;
        for (const Pt& p : all) {
          best = std::min(best, std::hypot(p.x - (x + 0.5), p.y - (y + 0.5)));
        }
        EXPECT_LE(best, 2.0) << x << "," << y;
      }
    }
  }
}

// Two 5-px strokes with 2 px of paper between them stay two lines, each on its middle.
TEST_F(VectorFidelity, CloseStrokesStayTwoLines) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  AppSettings().CurrentOptions.VecMode = 0;
  AppSettings().CurrentOptions.UnitsType = 4;
  const QImage image = MonoImage(120, 60, [](int x, int y) {
    return x >= 10 && x < 110 && ((y >= 20 && y < 25) || (y >= 27 && y < 32));
  });
  const auto lines = DxfCentreLines(RunAndSave(image, SaveFormatDxf, "close"), 60);
  ASSERT_EQ(lines.size(), 2u);
  std::vector<double> rows;
  for (const DxfLine& line : lines) {
    ASSERT_FALSE(line.samples.empty());
    const double row = line.samples.front().y;
    rows.push_back(row);
    for (const Pt& p : line.samples) {
      EXPECT_NEAR(p.y, row, 1e-6);
    }
  }
  std::sort(rows.begin(), rows.end());
  EXPECT_NEAR(rows[0], 22.5, 1e-6);
  EXPECT_NEAR(rows[1], 29.5, 1e-6);
}

// Full stops of lettering 2, 3 and 5 px across come out as lines of no length at their
// middles, not dropped.
TEST_F(VectorFidelity, FullStopsStayAtTheirMiddles) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  AppSettings().CurrentOptions.VecMode = 0;
  AppSettings().CurrentOptions.UnitsType = 4;
  // A 2 x 2 square, a 3 x 3 square and a round dot 5 px across (pixel centres within
  // 2.5 of its middle).
  const std::vector<Pt> middles = {{11, 11}, {31.5, 11.5}, {20.5, 30.5}};
  const QImage image = MonoImage(45, 45, [](int x, int y) {
    return (x >= 10 && x < 12 && y >= 10 && y < 12) || (x >= 30 && x < 33 && y >= 10 && y < 13) ||
           std::hypot(x - 20, y - 30) <= 2.5;
  });
  const auto lines = DxfCentreLines(RunAndSave(image, SaveFormatDxf, "dots"), 45);
  ASSERT_EQ(lines.size(), middles.size());
  for (const Pt& m : middles) {
    int found = 0;
    for (const DxfLine& line : lines) {
      for (const Pt& p : line.samples) {
        found += std::hypot(p.x - m.x, p.y - m.y) <= 0.5;
      }
    }
    EXPECT_GT(found, 0) << m.x << "," << m.y;
  }
}

// The built-in "Drawing" preset (centre lines, smart tracing, MinIsoContLen 3), in pixels.
void DrawingPreset(CVecOptions& o) {
  CVecSettings::SetFallbackDrawing(o);
  o.UnitsType = 4;
}

// The lines of no length of a centre-line DXF, in image coordinates.
std::vector<Pt> DxfDots(const std::string& dxf, int h) {
  std::vector<Pt> dots;
  for (const DxfLine& line : DxfCentreLines(dxf, h)) {
    const Pt& p = line.samples.front();
    if (std::all_of(line.samples.begin(), line.samples.end(), [&](const Pt& q) { return q.x == p.x && q.y == p.y; })) {
      dots.push_back(p);
    }
  }
  return dots;
}

// A noisy scan of lines strewn with specks (tests/app/data/specks.png: 1 000 x 1 000, a
// few hundred specks of 1 to 3 px, some touching): the noise filter takes the 1- and 2-px
// ones, and the 3-px ones that thin to one cell are dots held to MinIsoContLen by the
// extent of their ink, as a short isolated line is held by its length.
TEST_F(VectorFidelity, SpecksObeyTheIsolatedLineLength) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  const QImage image(QStringLiteral(QF_SOURCE_DIR "/tests/app/data/specks.png"));
  ASSERT_EQ(image.depth(), 1);
  struct Case {
    double minLength;
    size_t dots;
  };
  for (const Case& c : {Case{0.0, 97}, Case{3.0, 96}, Case{4.0, 0}, Case{6.0, 0}}) {
    SCOPED_TRACE("MinIsoContLen " + std::to_string(c.minLength));
    DrawingPreset(AppSettings().CurrentOptions);
    AppSettings().CurrentOptions.MinIsoContLen = c.minLength;
    EXPECT_EQ(DxfDots(RunAndSave(image, SaveFormatDxf, "specks"), image.height()).size(), c.dots);
  }
}

// Four full stops of 5 x 6 to 6 x 7 px that differ by a pixel or two on one side thin
// to one cell or to a short line; under the Drawing preset every one reaches the DXF as
// ezdxf reads it, a line of no length within a pixel of its square's middle, at
// MinIsoContLen 3 and 4 alike (each is 6 px or more across), and none at 9.
TEST_F(VectorFidelity, FullStopsWithBumpsAreKeptByTheirExtent) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  const QImage image = Fixture("centre-full-stops-5-to-7px-with-bumps.pbm");
  ASSERT_EQ(image.width(), 100);
  const std::vector<Pt> middles = {{16.5, 18}, {36, 18.5}, {56.5, 18}, {76, 18.5}};
  for (const double minLength : {3.0, 4.0, 9.0}) {
    SCOPED_TRACE("MinIsoContLen " + std::to_string(minLength));
    DrawingPreset(AppSettings().CurrentOptions);
    AppSettings().CurrentOptions.MinIsoContLen = minLength;
    const std::string dxf = RunAndSave(image, SaveFormatDxf, "bumps");
    const std::vector<Pt> dots = DxfDots(dxf, image.height());
    EXPECT_EQ(DxfCentreLines(dxf, image.height()).size(), dots.size());
    if (minLength > 8.0) {
      EXPECT_TRUE(dots.empty());
      continue;
    }
    ASSERT_EQ(dots.size(), middles.size());
    for (const Pt& m : middles) {
      EXPECT_TRUE(std::any_of(dots.begin(), dots.end(), [&](const Pt& d) { return std::hypot(d.x - m.x, d.y - m.y) <= 1.0; }))
          << m.x << "," << m.y;
    }
  }
}

// Whether segments ab and cd cross at a point inside both.
bool SegmentsCross(const Pt& a, const Pt& b, const Pt& c, const Pt& d) {
  auto side = [](const Pt& o, const Pt& p, const Pt& q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
  const double s1 = side(a, b, c), s2 = side(a, b, d), s3 = side(c, d, a), s4 = side(c, d, b);
  return ((s1 > 0 && s2 < 0) || (s1 < 0 && s2 > 0)) && ((s3 > 0 && s4 < 0) || (s3 < 0 && s4 > 0));
}

// The times a written line crosses itself (its vertices, or its samples for a curve).
int SelfCrossings(const DxfLine& line) {
  const std::vector<Pt>& p = line.curve ? line.samples : line.vertices;
  const size_t n = p.size();
  const bool closed = n > 3 && p.front().x == p.back().x && p.front().y == p.back().y;
  int crossings = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    for (size_t j = i + 2; j + 1 < n; ++j) {
      if (!(closed && i == 0 && j + 2 == n) && SegmentsCross(p[i], p[i + 1], p[j], p[j + 1])) {
        ++crossings;
      }
    }
  }
  return crossings;
}

// Zigzags of 12- and 10-px strokes with flat ends and sharp corners of about 50 degrees
// (tests/app/data/zigzag-*px-sharp-corners.pbm, drawn along the middle line through
// (8.5, 60), (22.5, 30), (36.5, 60), (50.5, 30), (64.5, 60) and (78.5, 30)), traced with
// the plain options, with smart tracing, and with the Drawing preset: no written line
// crosses itself, every point of one lies within half the stroke's width of the middle
// line, and every corner has a line through it within a quarter of the width. (Runs
// across a leg next to a corner go on into the other leg's ink; on legs this short
// they are most of the runs, and taken for the stroke's width they had the lines
// rebuilt from middles of corners, crossing back and forth between the legs.)
TEST_F(VectorFidelity, ThickZigzagsWithSharpCornersKeepToTheirMiddles) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  const std::vector<Pt> middle = {{8.5, 60}, {22.5, 30}, {36.5, 60}, {50.5, 30}, {64.5, 60}, {78.5, 30}};
  std::vector<Seg> segs;
  for (size_t i = 0; i + 1 < middle.size(); ++i) {
    segs.push_back({middle[i].x, middle[i].y, middle[i + 1].x, middle[i + 1].y});
  }
  enum Options { Plain, SmartTrace, Drawing };
  for (const auto& [name, width] : {std::pair<const char*, double>{"zigzag-12px-sharp-corners.pbm", 12.0},
                                    std::pair<const char*, double>{"zigzag-10px-sharp-corners.pbm", 10.0}}) {
    const QImage image(QString::fromStdString(std::string(QF_SOURCE_DIR "/tests/app/data/") + name));
    ASSERT_EQ(image.depth(), 1) << name;
    for (Options options : {Plain, SmartTrace, Drawing}) {
      SCOPED_TRACE(std::string(name) + (options == Plain ? " plain" : options == SmartTrace ? " smart trace" : " Drawing"));
      CVecOptions& o = AppSettings().CurrentOptions;
      o = CVecOptions();
      if (options == Drawing) {
        DrawingPreset(o);
      }
      o.VecMode = 0;
      o.UnitsType = 4;
      o.IsSmartTrace = options != Plain;
      const auto lines = DxfCentreLines(RunAndSave(image, SaveFormatDxf, "zigzag"), image.height());
      ASSERT_FALSE(lines.empty());
      std::vector<double> cornerReach(middle.size(), 1e300);
      for (const DxfLine& line : lines) {
        EXPECT_EQ(SelfCrossings(line), 0);
        for (const Pt& p : line.samples) {
          EXPECT_LE(Distance(segs, p.x, p.y), 0.5 * width) << p.x << "," << p.y;
          for (size_t i = 1; i + 1 < middle.size(); ++i) {
            cornerReach[i] = std::min(cornerReach[i], std::hypot(p.x - middle[i].x, p.y - middle[i].y));
          }
        }
      }
      for (size_t i = 1; i + 1 < middle.size(); ++i) {
        EXPECT_LE(cornerReach[i], 0.25 * width) << "corner " << middle[i].x << "," << middle[i].y;
      }
    }
  }
}

// Zigzags of 7- to 14-px strokes with full mitred corners of 40 to 90 degrees and ends
// cut square to their legs (tests/app/data/mitred-zigzag-*.pbm, drawn by
// scripts/zigzag_table.py along the middle lines below, five legs of 2.5 or 4 widths or
// three of 2 widths), traced with the plain options and with the Drawing preset, read
// back with ezdxf: no written line crosses itself, and every point lies within half the
// stroke's width of the middle line. The skeleton runs a spur along each corner's
// bisector into its tip, 1.46 widths long at 40 degrees, which the tracing joined to
// one leg; next to a flat end the leg beyond a corner is as short as the end's own
// spurs, and must not make the spur pass for one of those. At 50 degrees on legs of
// 2.5 widths the two middle corners' spurs meet the outer legs at one junction halfway
// along the middle leg, which thins to nothing. Where marked, each flat end
// is reached within a pixel and a half of its middle (the staircase of a slanted end
// once had it taken for a round cap, and the line stopped half a width short; on legs
// of 2-2.5 widths the runs across the corners make a leg seem twice as wide, and its
// width is taken at the end; on legs of 2 widths at 60-80 degrees and of 2.5 at 40 it
// still came out half a pixel too wide, and an 8-px flat end's full chords were taken
// for a round cap's: the cap is judged against the run half a width inside the end).
TEST_F(VectorFidelity, MitredZigzagsKeepToTheirMiddles) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  struct Zigzag {
    const char* file;
    double width;
    bool endsReached;
    std::vector<Pt> middle;
  };
  const std::vector<Zigzag> table = {
      {"mitred-zigzag-12px-40deg.pbm", 12.0, true,
       {{16.0, 66.6481}, {32.4170, 21.5428}, {48.8339, 66.6481}, {65.2509, 21.5428}, {81.6679, 66.6481},
        {98.0848, 21.5428}}},
      {"mitred-zigzag-14px-50deg.pbm", 14.0, true,
       {{18.0, 71.3166}, {41.6666, 20.5634}, {65.3332, 71.3166}, {88.9999, 20.5634}, {112.6665, 71.3166},
        {136.3331, 20.5634}}},
      {"mitred-zigzag-10px-40deg.pbm", 10.0, true,
       {{14.0, 42.1113}, {22.5505, 18.6190}, {31.1010, 42.1113}, {39.6515, 18.6190}, {48.2020, 42.1113},
        {56.7525, 18.6190}}},
      {"mitred-zigzag-10px-60deg.pbm", 10.0, false,
       {{14.0, 35.6506}, {26.5, 14.0}, {39.0, 35.6506}, {51.5, 14.0}, {64.0, 35.6506}, {76.5, 14.0}}},
      {"mitred-zigzag-8px-75deg.pbm", 8.0, true,
       {{12.0, 35.9580}, {31.4804, 10.5707}, {50.9607, 35.9580}, {70.4411, 10.5707}, {89.9215, 35.9580},
        {109.4018, 10.5707}}},
      {"mitred-zigzag-12px-90deg.pbm", 12.0, true,
       {{16.0, 46.4264}, {49.9411, 12.4853}, {83.8823, 46.4264}, {117.8234, 12.4853}, {151.7645, 46.4264},
        {185.7056, 12.4853}}},
      {"mitred-zigzag-8px-40deg-short-legs.pbm", 8.0, true,
       {{12.0, 34.4891}, {18.8404, 15.6952}, {25.6808, 34.4891}, {32.5212, 15.6952}, {39.3616, 34.4891},
        {46.202, 15.6952}}},
      {"mitred-zigzag-12px-40deg-short-legs.pbm", 12.0, true,
       {{16.0, 49.7336}, {26.2606, 21.5428}, {36.5212, 49.7336}, {46.7818, 21.5428}, {57.0424, 49.7336},
        {67.303, 21.5428}}},
      {"mitred-zigzag-12px-50deg-short-legs.pbm", 12.0, true,
       {{16.0, 45.3864}, {28.6785, 18.1972}, {41.3571, 45.3864}, {54.0356, 18.1972}, {66.7142, 45.3864},
        {79.3927, 18.1972}}},
      {"mitred-zigzag-10px-50deg-short-legs.pbm", 10.0, true,
       {{14.0, 38.4887}, {24.5655, 15.8310}, {35.1309, 38.4887}, {45.6964, 15.8310}, {56.2618, 38.4887},
        {66.8273, 15.8310}}},
      {"mitred-zigzag-7px-45deg-3-legs.pbm", 7.0, false,
       {{11.0, 26.0803}, {16.3576, 13.1459}, {21.7151, 26.0803}, {27.0727, 13.1459}}},
      {"mitred-zigzag-7px-60deg-3-legs.pbm", 7.0, true,
       {{11.0, 23.1244}, {18.0, 11.0}, {25.0, 23.1244}, {32.0, 11.0}}},
      {"mitred-zigzag-8px-45deg-3-legs.pbm", 8.0, false,
       {{12.0, 29.2346}, {18.1229, 14.4525}, {24.2459, 29.2346}, {30.3688, 14.4525}}},
      {"mitred-zigzag-8px-60deg-3-legs.pbm", 8.0, true,
       {{12.0, 25.8564}, {20.0, 12.0}, {28.0, 25.8564}, {36.0, 12.0}}},
      {"mitred-zigzag-8px-80deg-3-legs.pbm", 8.0, true,
       {{12.0, 22.4796}, {22.2846, 10.2229}, {32.5692, 22.4796}, {42.8538, 10.2229}}},
  };
  for (const Zigzag& z : table) {
    const QImage image(QString::fromStdString(std::string(QF_SOURCE_DIR "/tests/app/data/") + z.file));
    ASSERT_EQ(image.depth(), 1) << z.file;
    std::vector<Seg> segs;
    for (size_t i = 0; i + 1 < z.middle.size(); ++i) {
      segs.push_back({z.middle[i].x, z.middle[i].y, z.middle[i + 1].x, z.middle[i + 1].y});
    }
    for (bool drawing : {false, true}) {
      SCOPED_TRACE(std::string(z.file) + (drawing ? " Drawing" : " plain"));
      CVecOptions& o = AppSettings().CurrentOptions;
      o = CVecOptions();
      if (drawing) {
        DrawingPreset(o);
      }
      o.VecMode = 0;
      o.UnitsType = 4;
      const auto lines = DxfCentreLines(RunAndSave(image, SaveFormatDxf, "zigzag"), image.height());
      ASSERT_FALSE(lines.empty());
      double reach[2] = {1e300, 1e300};
      for (const DxfLine& line : lines) {
        EXPECT_EQ(SelfCrossings(line), 0);
        for (const Pt& p : line.samples) {
          EXPECT_LE(Distance(segs, p.x, p.y), 0.5 * z.width) << p.x << "," << p.y;
          reach[0] = std::min(reach[0], std::hypot(p.x - z.middle.front().x, p.y - z.middle.front().y));
          reach[1] = std::min(reach[1], std::hypot(p.x - z.middle.back().x, p.y - z.middle.back().y));
        }
      }
      if (z.endsReached) {
        EXPECT_LE(reach[0], 1.5) << "first end";
        EXPECT_LE(reach[1], 1.5) << "last end";
      }
    }
  }
}

// Two 10- and 14-px strokes crossing in an X at 40 to 90 degrees, their arms 2.5
// widths long with flat ends, or tapering to a point over their last 1.2 widths as a
// mitred corner's wedge does, traced with the plain options and with the Drawing
// preset, read back with ezdxf: each of the four arms keeps its line to at least three
// quarters of its length, and every written point lies within half the width and half
// a pixel of the strokes' middle lines (beside a crossing at 40 or 50 degrees the arms
// merge into one blob, whose middle lies between them). A pointed arm's ink tapers as
// a corner's spur does, and two arms lie on either side of the crossing as two corners
// of a zigzag do.
TEST_F(VectorFidelity, ThickCrossingsKeepTheirFourArms) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'")) {
    GTEST_SKIP() << "ezdxf missing";
  }
  struct Cross {
    double width;
    double angle;  // between the strokes, degrees
    bool pointed;
  };
  const std::vector<Cross> table = {{10, 40, false}, {10, 50, false}, {10, 90, false}, {14, 50, false},
                                    {14, 60, false}, {14, 90, false}, {10, 40, true},  {10, 50, true},
                                    {10, 60, true},  {14, 50, true},  {14, 60, true}};
  for (const Cross& x : table) {
    const double arm = 2.5 * x.width, taper = 1.2 * x.width;
    const int size = static_cast<int>(2.0 * arm) + 16;
    const double c = size / 2.0;
    std::vector<Pt> dirs;
    for (double th : {-x.angle / 2.0, x.angle / 2.0}) {
      const double r = th * 3.141592653589793 / 180.0;
      dirs.push_back({std::cos(r), std::sin(r)});
      dirs.push_back({-std::cos(r), -std::sin(r)});
    }
    auto inside = [&](double px, double py) {
      for (const Pt& d : dirs) {
        const double t = (px - c) * d.x + (py - c) * d.y, n = std::fabs((py - c) * d.x - (px - c) * d.y);
        const double half = x.pointed && t > arm - taper ? 0.5 * x.width * (arm - t) / taper : 0.5 * x.width;
        if (t >= 0.0 && t <= arm && n <= half) {
          return true;
        }
      }
      return false;
    };
    // A pixel is ink when at least half of its 4 x 4 samples are.
    const QImage image = MonoImage(size, size, [&](int px, int py) {
      int in = 0;
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
          in += inside(px + (i + 0.5) / 4.0, py + (j + 0.5) / 4.0);
        }
      }
      return in >= 8;
    });
    std::vector<Seg> segs;
    for (const Pt& d : dirs) {
      segs.push_back({c, c, c + arm * d.x, c + arm * d.y});
    }
    for (bool drawing : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(x.width)) + " px, " + std::to_string(static_cast<int>(x.angle)) +
                   " degrees" + (x.pointed ? ", pointed" : ", flat") + (drawing ? ", Drawing" : ", plain"));
      CVecOptions& o = AppSettings().CurrentOptions;
      o = CVecOptions();
      if (drawing) {
        DrawingPreset(o);
      }
      o.VecMode = 0;
      o.UnitsType = 4;
      const auto lines = DxfCentreLines(RunAndSave(image, SaveFormatDxf, "cross"), size);
      ASSERT_FALSE(lines.empty());
      std::vector<double> reach(dirs.size(), 0.0);
      for (const DxfLine& line : lines) {
        for (const Pt& p : line.samples) {
          EXPECT_LE(Distance(segs, p.x, p.y), 0.5 * x.width + 0.5) << p.x << "," << p.y;
          for (size_t k = 0; k < dirs.size(); ++k) {
            const double t = (p.x - c) * dirs[k].x + (p.y - c) * dirs[k].y;
            if (std::fabs((p.y - c) * dirs[k].x - (p.x - c) * dirs[k].y) <= 0.5 * x.width) {
              reach[k] = std::max(reach[k], t);
            }
          }
        }
      }
      for (size_t k = 0; k < dirs.size(); ++k) {
        EXPECT_GE(reach[k], 0.75 * arm) << "arm " << k;
      }
    }
  }
}

// Pixels of a rendering at least half covered, as pixel (x, y) of the drawing: a
// rendering z times the drawing's size is sampled at the point's place.
bool InkAt(const QImage& rendering, const Pt& p, double z) {
  const int x = static_cast<int>(p.x * z), y = static_cast<int>(p.y * z);
  return x >= 0 && y >= 0 && x < rendering.width() && y < rendering.height() && qGray(rendering.pixel(x, y)) < 128;
}

// Runs hp2xx on an HPGL file; its own rewrite as text (pen moves in plotter units).
std::string Hp2xxRewrite(const std::string& plt) {
  int status = -1;
  const std::string out = RunOutput("hp2xx -q -t -m hpgl -f '" + plt + ".hp2xx' '" + plt + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  return ReadText(plt + ".hp2xx");
}

// The lit records of an ILDA file's first frame that repeat the one before: the beam
// dwelling on a spot.
int IldaDwells(const std::string& ild) {
  const std::string f = ReadText(ild);
  if (f.size() < 32 || f.compare(0, 4, "ILDA") != 0) {
    return -1;
  }
  const int count = (static_cast<unsigned char>(f[24]) << 8) | static_cast<unsigned char>(f[25]);
  int dwells = 0;
  for (int i = 1; i < count && 32 + 8 * (i + 1) <= static_cast<int>(f.size()); ++i) {
    const std::string a = f.substr(32 + 8 * (i - 1), 4), b = f.substr(32 + 8 * i, 4);
    const bool lit = (static_cast<unsigned char>(f[32 + 8 * i + 4]) & 0x40) == 0;
    dwells += lit && a == b;
  }
  return dwells;
}

// Lettering with real full stops (the dot of an i, 4 px across, and a full stop 5 px
// across after an l, under the Drawing preset's MinIsoContLen of 3) keeps them at their middles,
// and every format draws them there as its reader shows: ezdxf reads lines of no length,
// rsvg-convert and Ghostscript draw ink, hp2xx plots a pen-down spot, and the ILDA frame
// dwells on them.
TEST_F(VectorFidelity, FullStopsAreDrawnInEveryFormat) {
  if (!HaveTool("/usr/bin/python3 -c 'import ezdxf'") || !HaveTool("rsvg-convert --version") ||
      !HaveTool("gs --version") || !HaveTool("hp2xx --version")) {
    GTEST_SKIP() << "ezdxf, rsvg-convert, Ghostscript or hp2xx missing";
  }
  DrawingPreset(AppSettings().CurrentOptions);
  const int w = 60, h = 50;
  // Stems 3 px wide; the i's dot round in a 4 x 4 square, the full stop round, 5 across.
  const std::vector<Pt> middles = {{12, 10}, {42.5, 38.5}};
  QImage image = MonoImage(w, h, [](int x, int y) {
    const bool iStem = x >= 10 && x < 13 && y >= 16 && y < 40;
    const bool iDot = x >= 10 && x < 14 && y >= 8 && y < 12 && !((x == 10 || x == 13) && (y == 8 || y == 11));
    const bool lStem = x >= 28 && x < 31 && y >= 6 && y < 40;
    const bool stop = std::hypot(x - 42, y - 38) <= 2.5;
    return iStem || iDot || lStem || stop;
  });
  // 72 dpi: a pixel is a point on the EPS and Illustrator pages.
  image.setDotsPerMeterX(2835);
  image.setDotsPerMeterY(2835);

  const std::vector<Pt> dots = DxfDots(RunAndSave(image, SaveFormatDxf, "stops"), h);
  ASSERT_EQ(dots.size(), middles.size());
  for (const Pt& m : middles) {
    EXPECT_TRUE(std::any_of(dots.begin(), dots.end(), [&](const Pt& d) { return std::hypot(d.x - m.x, d.y - m.y) <= 0.5; }))
        << m.x << "," << m.y;
  }
  const std::string base = dir.filePath("stops").toStdString();
  auto save = [&](int code, const char* ext) {
    EXPECT_EQ(doc.SaveVector(QString::fromStdString(base), code), 0);
    return base + ext;
  };

  // SVG at 8 times its size, where the pen's 0.2 mm is a dot of 4.5 px.
  const std::string svg = save(SaveFormatSvg, ".svg");
  int status = -1;
  const std::string rsvg =
      RunOutput("rsvg-convert -z 8 -b white -o '" + svg + ".png' '" + svg + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << rsvg;
  const QImage drawnSvg(QString::fromStdString(svg + ".png"));
  // EPS as it is, Illustrator with its short operators defined as PostScript's.
  const std::string eps = save(SaveFormatEps, ".eps");
  const std::string ai = save(SaveFormatAi, ".ai");
  const std::string aiPs = ai + ".ps";
  std::ofstream(aiPs, std::ios::binary) << "%!PS\n/m {moveto} def /L {lineto} def /C {curveto} def /S {stroke} def "
                                           "/F {fill} def /k {setcmykcolor} def /K {setcmykcolor} def\n"
                                        << ReadText(ai) << "showpage\n";
  std::vector<QImage> pages;
  for (const std::string& ps : {eps, aiPs}) {
    const std::string out = RunOutput("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pgmraw -r288 -g" +
                                          std::to_string(4 * w) + "x" + std::to_string(4 * h) + " -sOutputFile='" +
                                          ps + ".pgm' '" + ps + "' 2>&1",
                                      &status);
    ASSERT_EQ(status, 0) << out;
    pages.emplace_back(QString::fromStdString(ps + ".pgm"));
  }
  for (const Pt& m : middles) {
    SCOPED_TRACE(std::to_string(m.x) + "," + std::to_string(m.y));
    EXPECT_TRUE(InkAt(drawnSvg, m, 8.0));
    EXPECT_TRUE(InkAt(pages[0], m, 4.0));
    EXPECT_TRUE(InkAt(pages[1], m, 4.0));
    // Nothing beside the dot: a pen-sized spot, not the blob.
    EXPECT_FALSE(InkAt(drawnSvg, {m.x + 1.5, m.y}, 8.0));
    EXPECT_FALSE(InkAt(pages[0], {m.x + 1.5, m.y}, 4.0));
  }

  // HPGL: hp2xx plots each dot as a stroke of one pen-down move of (next to) no length.
  const std::string rewrite = Hp2xxRewrite(save(SaveFormatHpgl, ".plt"));
  std::vector<std::vector<Pt>> strokes;
  std::istringstream commands(rewrite);
  for (std::string cmd; std::getline(commands, cmd, ';');) {
    Pt p{0, 0};
    if (cmd.size() < 3 || std::sscanf(cmd.c_str() + 2, "%lf,%lf", &p.x, &p.y) != 2) {
      continue;
    }
    if (cmd.compare(0, 2, "PU") == 0) {
      strokes.push_back({p});
    } else if (cmd.compare(0, 2, "PD") == 0 && !strokes.empty()) {
      strokes.back().push_back(p);
    }
  }
  const long spots = std::count_if(strokes.begin(), strokes.end(), [](const std::vector<Pt>& s) {
    return s.size() == 2 && std::hypot(s[1].x - s[0].x, s[1].y - s[0].y) < 1.0;
  });
  EXPECT_EQ(spots, static_cast<long>(middles.size())) << rewrite;
  EXPECT_EQ(IldaDwells(save(SaveFormatIlda, ".ild")) >= static_cast<int>(middles.size()), true);
}

}  // namespace
