// The vectorisation engine on a small raster made from the input, through both routes and
// the options users change most, on 1-bit and on palette images. Whatever it answers must
// be drawable and true to the ink:
//  - every point, Bezier curve and arc finite and inside the image widened by a pixel
//    (control points finite and within the image's size of it), and every spline with
//    its control points;
//  - the same result on one thread and on three, and the caller's image left as it was;
//  - centre lines nowhere more than half a pixel off the ink of their colour (their
//    points and everything drawn between them, sampled finely; smart tracing bridges
//    gaps over paper on purpose and is not held to this), and crossing themselves
//    only in loops round paper, as ink that crosses itself does;
//  - outlines whose even-odd fill holds the centre of every ink pixel and of no paper
//    pixel; smoothed outlines may cut the corners of wide shapes within their tolerance,
//    so for them this holds for the pixels at most one pixel wide (the per-colour route
//    leaves holes out: there each outline fills on its own, the outlines of a colour
//    together must hold its pixels, and paper is not judged);
//  - every outline a simple closed curve: no two of its edges (a Bezier outline's chords)
//    cross or overlap, and where it touches itself (at a corner two ink pixels share) its
//    two passages do not cross there.
//
// Input: six header bytes, then the pixels.
//   0     flags: 1 outlines (else centre lines), 2 smoothing, 4 Bezier, 8 arcs, 16 palette
//         image through the per-colour route, 32 (1-bit) ink on palette entry 0, 128
//         (centre lines) smart tracing
//   1     bits 0-5: smoothing tolerance 0.25 + v / 16; bits 6-7: shortest arc 6, 12, 25, 50
//   2, 3  width and height, 1 + v % 48
//   4     palette image: 2 + (v & 7) % 7 colours; bit 3: 8 bits per pixel, else 4
//   5     palette image: the colour list, bit i for palette entry i
// 1-bit pixels take a bit each (ink 1), palette pixels a nibble each (entry nibble % colours),
// row 0 first, high bits first; the pixels past the end of the input are paper (entry 0).
//
// Each broken property has a key, printed with its route as [route/key]. For a campaign,
// QF_FUZZ_SKIP (keys or route/keys, separated by commas) passes over properties whose
// faults are already known, so that the fuzzer looks for others; CI never sets it.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "engine/CVecEngine.h"
#include "engine/NoiseLevel.h"
#include "engine/SkeletonNoiseFilter.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/VectorInkChecks.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"
#include "imagecore/CxRaster.h"

namespace {

using qffuzz::InkMask;

constexpr int kHeaderBytes = 6;
// Small enough to keep a run to milliseconds, large enough for rings, junctions and holes.
constexpr int kMaxSide = 48;
constexpr int kMaxColours = 8;
// The second run's thread count: more than one, and odd, so that no loop splits evenly.
constexpr int kManyThreads = 3;
// Spacing of the samples along a drawn piece: the distance to the ink changes no faster
// than the point moves, so a piece strays at most half this much further than its samples
// show.
constexpr double kStep = 1.0 / 64.0;
// How far a centre line may stray from its ink; the slack is rounding only.
constexpr double kOffInkLimit = 0.5 + 1e-9;
// Chords of a flattened Bezier outline lie this close to the curve; an ink pixel's centre
// nearer its outline than the edge tolerance is counted as on it.
constexpr double kFlatten = 1e-4;
constexpr double kEdgeTolerance = 1e-3;
// Chords of a Bezier outline judged for crossing itself lie this close to the curve: a
// crossing shallower than that is no crossing at any scale a drawing is seen at, and one
// that deep shows in the chords.
constexpr double kCrossingFlatten = 3e-3;
// The shortest arcs the arc search tests, by the two top bits of the tolerance byte.
constexpr double kArcLengths[4] = {6.0, 12.0, 25.0, 50.0};

// Palette entries of the palette images (blue, green, red): white, black, red, green, blue,
// yellow, cyan, magenta. All unlike, so that a colour names one entry.
constexpr RGBQUAD kPalette[kMaxColours] = {
    {255, 255, 255, 0}, {0, 0, 0, 0},   {0, 0, 255, 0},   {0, 160, 0, 0},
    {255, 0, 0, 0},     {0, 255, 255, 0}, {255, 255, 0, 0}, {255, 0, 255, 0},
};

COLORREF ToColorRef(const RGBQUAD& q) {
  return static_cast<COLORREF>(q.rgbRed) | (static_cast<COLORREF>(q.rgbGreen) << 8) |
         (static_cast<COLORREF>(q.rgbBlue) << 16);
}

// The route of the input being run, which qualifies every key: "outlines",
// "colour-outlines", "centre-lines" or "colour-centre-lines".
const char* g_route = "";

// Whether the campaign passes over the property with this key, named alone or as
// route/key (see QF_FUZZ_SKIP).
bool Skipped(const char* key) {
  static const std::string skip = [] {
    const char* text = std::getenv("QF_FUZZ_SKIP");
    return "," + std::string(text ? text : "") + ",";
  }();
  const auto listed = [&](const std::string& name) { return skip.find("," + name + ",") != std::string::npos; };
  return listed(key) || listed(std::string(g_route) + "/" + key);
}

// Reports a broken property and stops, unless the campaign passes over it.
void Broken(const char* key, const char* property, const char* format, ...) {
  if (Skipped(key)) return;
  std::va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fprintf(stderr, " [%s/%s]\n", g_route, key);
  qffuzz::Fail(property);
}

// One engine run as the input asks for it.
struct Job {
  bool outlines = false;
  bool palette = false;
  int width = 0;
  int height = 0;
  CVecOptions options;
  CxRaster image;
  std::vector<RGBQUAD> colours;
  // The ink of each listed colour (palette images), or the one ink of a 1-bit image.
  std::vector<InkMask> inks;
};

struct Result {
  std::list<CVecCont> contours;
  std::vector<CVecArc> arcs;
};

// Reads pixels of `bits` bits each, high bits first; zero past the end.
class PixelReader {
 public:
  PixelReader(const uint8_t* data, size_t size, int bits) : data_(data), size_(size), bits_(bits) {}
  int Next() {
    const size_t byte = position_ / 8;
    const int shift = 8 - bits_ - static_cast<int>(position_ % 8);
    position_ += static_cast<size_t>(bits_);
    if (byte >= size_) return 0;
    return (data_[byte] >> shift) & ((1 << bits_) - 1);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  int bits_;
  size_t position_ = 0;
};

CVecOptions OptionsFrom(uint8_t flags, uint8_t tolerance) {
  CVecOptions o;
  o.VecMode = (flags & 1) ? 1 : 0;
  o.IsSmooth = (flags & 2) != 0;
  o.IsBezier = (flags & 4) != 0;
  o.IsArcRecognize = (flags & 8) != 0;
  o.SmoothTolerance = 0.25 + (tolerance & 63) / 16.0;
  o.MinArcLength = kArcLengths[tolerance >> 6];
  // Smart tracing joins the skeleton's pieces its own way; it also bridges gaps over
  // paper on purpose, so its lines are not held to their ink (CheckCentreLines).
  o.IsSmartTrace = (flags & 1) == 0 && (flags & 128) != 0;
  // The settings' defaults for the rest of the tracing. Ortho correction and the grid
  // snap move lines where the user asked them to: both stay off, so that every line
  // must keep to its ink.
  o.MinAngle = 1.3089969754219055;
  o.BridgeContLen = 3.0;
  o.DeadEndContLen = 3.0;
  o.AzimutBase = 15.0;
  o.MaxGapLen = 10.0;
  return o;
}

void MakeBlackAndWhite(Job& job, const uint8_t* pixels, size_t size, bool inkOnZero) {
  job.image.Create(static_cast<DWORD>(job.width), static_cast<DWORD>(job.height), 1, 0);
  const BYTE inkIndex = inkOnZero ? 0 : 1;
  job.image.SetPaletteColor(inkIndex, 0, 0, 0);
  job.image.SetPaletteColor(1 - inkIndex, 255, 255, 255);
  job.inks.assign(1, InkMask(job.width, job.height));
  PixelReader reader(pixels, size, 1);
  for (int y = 0; y < job.height; ++y) {
    for (int x = 0; x < job.width; ++x) {
      const bool ink = reader.Next() != 0;
      job.image.SetPixelIndex(x, y, static_cast<BYTE>(ink ? inkIndex : 1 - inkIndex));
      job.inks[0].Set(x, y, ink);
    }
  }
}

void MakePalette(Job& job, uint8_t shape, uint8_t list, const uint8_t* pixels, size_t size) {
  const int colours = 2 + (shape & 7) % 7;
  const DWORD bpp = (shape & 8) ? 8 : 4;
  job.image.Create(static_cast<DWORD>(job.width), static_cast<DWORD>(job.height), bpp, 0);
  // Unused entries get a colour of their own, so that no listed colour has two entries.
  for (DWORD i = 0; i < job.image.GetColorCount(); ++i) job.image.SetPaletteColor(i, 128, 128, 128);
  for (int i = 0; i < colours; ++i) job.image.SetPaletteColor(static_cast<DWORD>(i), kPalette[i]);
  std::vector<int> listed(kMaxColours, -1);
  for (int i = 0; i < colours; ++i) {
    if (!(list & (1 << i))) continue;
    listed[static_cast<size_t>(i)] = static_cast<int>(job.colours.size());
    job.colours.push_back(kPalette[i]);
    job.inks.emplace_back(job.width, job.height);
  }
  PixelReader reader(pixels, size, 4);
  for (int y = 0; y < job.height; ++y) {
    for (int x = 0; x < job.width; ++x) {
      const int entry = reader.Next() % colours;
      job.image.SetPixelIndex(x, y, static_cast<BYTE>(entry));
      const int ink = listed[static_cast<size_t>(entry)];
      if (ink >= 0) job.inks[static_cast<size_t>(ink)].Set(x, y);
    }
  }
}

bool MakeJob(const uint8_t* data, size_t size, Job& job) {
  if (size < kHeaderBytes) return false;
  job.outlines = (data[0] & 1) != 0;
  job.palette = (data[0] & 16) != 0;
  job.width = 1 + data[2] % kMaxSide;
  job.height = 1 + data[3] % kMaxSide;
  job.options = OptionsFrom(data[0], data[1]);
  const uint8_t* pixels = data + kHeaderBytes;
  const size_t pixelBytes = size - kHeaderBytes;
  if (job.palette) {
    MakePalette(job, data[4], data[5], pixels, pixelBytes);
  } else {
    MakeBlackAndWhite(job, pixels, pixelBytes, (data[0] & 32) != 0);
  }
  return job.image.IsValid();
}

Result Run(Job& job, int threads) {
  omp_set_num_threads(threads);
  CVecEngine engine;
  engine.m_options = job.options;
  if (job.outlines) {
    engine.VectorizeOutline(job.image, job.colours, nullptr);
  } else {
    engine.VectorizeCenterline(job.image, job.colours, nullptr);
  }
  Result result;
  result.contours.swap(engine.m_contours);
  result.arcs.swap(engine.m_arcs);
  return result;
}

// ---- what a run answered, byte for byte ----

template <class T>
void Put(std::vector<uint8_t>& out, const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

void PutPoints(std::vector<uint8_t>& out, const C2DPointArr& points) {
  Put(out, points.size());
  for (const C2DPoint& p : points) {
    Put(out, p.x);
    Put(out, p.y);
  }
}

std::vector<uint8_t> Bytes(const Result& r) {
  std::vector<uint8_t> out;
  for (const CVecCont& c : r.contours) {
    Put(out, c.id);
    Put(out, c.color);
    Put(out, static_cast<uint8_t>(c.closed | (c.filled << 1) | (c.spline << 2)));
    PutPoints(out, c);
    PutPoints(out, c.ctrl);
  }
  for (const CVecArc& a : r.arcs) {
    for (double v : {a.cx, a.cy, a.radius, a.start, a.end}) Put(out, v);
    Put(out, a.full);
    Put(out, a.color);
  }
  return out;
}

// ---- what every answer must be ----

constexpr const char* kOutside = "a coordinate is not finite or lies outside the image widened by a pixel";
constexpr const char* kOffInk = "a centre line strays more than half a pixel from its ink";
constexpr const char* kLoopInInk = "a centre line crosses itself where its ink does not";

struct Frame {
  double x0, y0, x1, y1;
  // Pixel (x, y) covers the unit square centred on (x, y); a pixel more on every side.
  static Frame Of(const Job& job) { return Frame{-1.5, -1.5, job.width + 0.5, job.height + 0.5}; }
  bool Holds(const C2DPoint& p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

// The shape checks answer false when the piece is unfit for the ink checks (which then
// do not run), whether or not the campaign passes over the report.
bool CheckPoints(const Frame& frame, const C2DPointArr& points, const char* key, const char* what, int id) {
  for (size_t i = 0; i < points.size(); ++i) {
    const C2DPoint& p = points[i];
    if (frame.Holds(p)) continue;
    Broken(key, kOutside, "contour %d: %s %zu at (%.6g, %.6g), frame [%.1f, %.1f] x [%.1f, %.1f]", id, what, i, p.x,
           p.y, frame.x0, frame.x1, frame.y0, frame.y1);
    return false;
  }
  return true;
}

bool CheckContourShape(const Frame& frame, const CVecCont& c) {
  if (!CheckPoints(frame, c, "frame", "point", c.id)) return false;
  if (!c.spline) return true;
  if (c.Size() < 2 || static_cast<int>(c.ctrl.Size()) != 2 * (c.Size() - 1)) {
    Broken("spline", "a spline lacks its control points", "contour %d: %d points, %d control points", c.id,
           c.Size(), static_cast<int>(c.ctrl.Size()));
    return false;
  }
  // A cubic inside the image may need control points outside it (those of a half circle
  // lie a third of the radius beyond its top): they must be finite and near, and the
  // curve itself inside the frame.
  const Frame near{frame.x0 - kMaxSide, frame.y0 - kMaxSide, frame.x1 + kMaxSide, frame.y1 + kMaxSide};
  if (!CheckPoints(near, c.ctrl, "controls", "control point", c.id)) return false;
  return qffuzz::SampleContour(c, kStep, [&](const C2DPoint& p) {
    if (frame.Holds(p)) return true;
    Broken("curve", kOutside, "contour %d: its curve reaches (%.6g, %.6g)", c.id, p.x, p.y);
    return false;
  });
}

bool CheckArcShape(const Frame& frame, const CVecArc& a) {
  const bool finite = std::isfinite(a.cx) && std::isfinite(a.cy) && std::isfinite(a.radius) &&
                      std::isfinite(a.start) && std::isfinite(a.end);
  if (!finite || !(a.radius > 0.0)) {
    Broken("arc", "an arc is not finite or has no radius", "arc %d: centre (%.6g, %.6g) radius %.6g, %.6g to %.6g",
           a.id, a.cx, a.cy, a.radius, a.start, a.end);
    return false;
  }
  // A partial arc inside the image may well have its centre outside it; a full circle may not.
  if (a.full && !frame.Holds(a.Centre())) {
    Broken("frame", kOutside, "circle %d: centre (%.6g, %.6g)", a.id, a.cx, a.cy);
    return false;
  }
  return qffuzz::SampleArc(a, kStep, [&](const C2DPoint& p) {
    if (frame.Holds(p)) return true;
    Broken("frame", kOutside, "arc %d: centre (%.6g, %.6g) radius %.6g reaches (%.6g, %.6g)", a.id, a.cx, a.cy,
           a.radius, p.x, p.y);
    return false;
  });
}

// The ink of the colour; null (after the report) for a colour that was not asked for.
const InkMask* InkOf(const Job& job, COLORREF colour) {
  if (!job.palette) return &job.inks[0];
  for (size_t i = 0; i < job.colours.size(); ++i) {
    if (ToColorRef(job.colours[i]) == colour) return &job.inks[i];
  }
  Broken("colour", "a piece carries a colour that was not asked for", "colour 0x%06x", static_cast<unsigned>(colour));
  return nullptr;
}

// The centreline route thins the ink only after it has changed it: a speckled raster
// (noise level 0.5 and more) goes through a majority vote (the skeleton noise filter,
// window 5, chains of 10), and the matrix is then cleaned (pinholes and dents filled). A
// line over paper that either inked is a fault of the route's last ink check, which holds
// the lines to the image's own ink; the ink with those pixels added tells such a finding
// from one of the stages after.
InkMask TracedInk(const InkMask& ink) {
  CxRaster raster;
  raster.Create(static_cast<DWORD>(ink.Width()), static_cast<DWORD>(ink.Height()), 1, 0);
  raster.SetPaletteColor(0, 255, 255, 255);
  raster.SetPaletteColor(1, 0, 0, 0);
  for (int y = 0; y < ink.Height(); ++y) {
    for (int x = 0; x < ink.Width(); ++x) raster.SetPixelIndex(x, y, ink.At(x, y) ? 1 : 0);
  }
  if (NoiseLevel(raster) >= 0.5) FilterSkeletonNoise(raster, 5, 10.0);
  CVecEngine engine;
  engine.InitCleanMatrix(raster);
  InkMask traced = ink;
  for (int y = 0; y < ink.Height(); ++y) {
    for (int x = 0; x < ink.Width(); ++x) {
      if (engine.Cells()[engine.PointToIndex(x, y)] & 1) traced.Set(x, y);
    }
  }
  return traced;
}

template <class Piece>
void CheckOnInk(const InkMask& ink, const Piece& piece, const char* what, int id) {
  const qffuzz::OffInk off = qffuzz::FarthestOffInk(ink, piece, kStep);
  if (off.distance <= kOffInkLimit) return;
  const bool traced = qffuzz::FarthestOffInk(TracedInk(ink), piece, kStep).distance <= kOffInkLimit;
  Broken(traced ? "cleaned-ink" : "off-ink", kOffInk, "%s %d: %.4f px off the ink at (%.4f, %.4f)%s", what, id,
         off.distance, off.at.x, off.at.y, traced ? ", on pixels the route's noise filter or cleaning inked" : "");
}

// A line that crosses itself makes a loop there. Ink that crosses itself goes round
// paper (the eye of an alpha or a figure eight, however small, and the image's paper:
// the route's cleaning may fill a pinhole of it), so a loop that holds no paper pixel's
// centre, inside or on its edge, is one the ink does not make: the line doubles back
// over solid ink. Arcs cannot cross themselves.
void CheckLoops(const InkMask& ink, const CVecCont& c) {
  const std::vector<C2DPoint> line = qffuzz::FillOutline(c, kFlatten);
  const bool closed = line.size() > 3 && line.front() == line.back();
  for (const std::vector<C2DPoint>& loop : qffuzz::SelfCrossingLoops(line, closed)) {
    qffuzz::EvenOddFill fill;
    fill.Add(loop);
    double x0 = loop[0].x, x1 = loop[0].x, y0 = loop[0].y, y1 = loop[0].y;
    for (const C2DPoint& p : loop) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    bool roundPaper = false;
    // Beyond the raster lies paper; the frame checks have kept the loop near it.
    for (int y = static_cast<int>(std::floor(y0)); y <= static_cast<int>(std::ceil(y1)) && !roundPaper; ++y) {
      for (int x = static_cast<int>(std::floor(x0)); x <= static_cast<int>(std::ceil(x1)) && !roundPaper; ++x) {
        roundPaper = !ink.At(x, y) && fill.At(C2DPoint(x, y), kEdgeTolerance) != qffuzz::Cover::Outside;
      }
    }
    if (roundPaper) continue;
    Broken("loop-in-ink", kLoopInInk, "contour %d crosses itself at (%.4f, %.4f) in a loop round no paper", c.id,
           loop[0].x, loop[0].y);
    return;
  }
}

void CheckCentreLines(const Job& job, const Result& r) {
  for (const CVecCont& c : r.contours) {
    const InkMask* ink = InkOf(job, c.color);
    if (!ink) continue;
    if (!job.options.IsSmartTrace) CheckOnInk(*ink, c, c.spline ? "Bezier line" : "line", c.id);
    CheckLoops(*ink, c);
  }
  if (job.options.IsSmartTrace) return;
  for (const CVecArc& a : r.arcs) {
    if (const InkMask* ink = InkOf(job, a.color)) CheckOnInk(*ink, a, a.full ? "circle" : "arc", a.id);
  }
}

// The outlines are the pixels' own polygons unless smoothing reshapes them.
bool ExactOutlines(const CVecOptions& o) { return !(o.IsSmooth && (o.IsBezier || o.SmoothTolerance > 0.707)); }

// Where the pixel's centre lies with respect to the fills together: inside one of them,
// else on an edge of one, else outside all.
qffuzz::Cover CoverOf(const std::vector<qffuzz::EvenOddFill>& fills, int x, int y) {
  qffuzz::Cover result = qffuzz::Cover::Outside;
  for (const qffuzz::EvenOddFill& fill : fills) {
    const qffuzz::Cover cover = fill.At(C2DPoint(x, y), kEdgeTolerance);
    if (cover == qffuzz::Cover::Inside) return cover;
    if (cover == qffuzz::Cover::OnEdge) result = cover;
  }
  return result;
}

// Exact outlines hold every ink pixel's centre and no paper pixel's. Smoothed ones may cut
// a corner pixel of a wide shape within their tolerance, but keep every pixel at most one
// pixel wide on its own side: a hairline's ink inside, a one-pixel gap's paper outside.
// Paper is judged only where the outlines keep their holes.
void CheckCoverage(const InkMask& ink, const std::vector<qffuzz::EvenOddFill>& fills, COLORREF colour, bool exact,
                   bool paperToo) {
  for (int y = 0; y < ink.Height(); ++y) {
    for (int x = 0; x < ink.Width(); ++x) {
      const bool isInk = ink.At(x, y);
      if ((!isInk && !paperToo) || (!exact && !ink.Thin(x, y))) continue;
      const qffuzz::Cover cover = CoverOf(fills, x, y);
      const char* where = cover == qffuzz::Cover::OnEdge ? "lies on an outline" : "is on the wrong side";
      if (isInk && cover != qffuzz::Cover::Inside) {
        Broken("ink-outside", "an ink pixel's centre lies outside the outlines' fill",
               "%s ink pixel (%d, %d) of colour 0x%06x %s", exact ? "the" : "thin", x, y,
               static_cast<unsigned>(colour), where);
        return;
      }
      if (!isInk && cover != qffuzz::Cover::Outside) {
        Broken("paper-inside", "a paper pixel's centre lies inside the outlines' fill", "%s paper pixel (%d, %d) %s",
               exact ? "the" : "thin", x, y, where);
        return;
      }
    }
  }
}

void CheckSimpleOutlines(const Result& r) {
  for (const CVecCont& c : r.contours) {
    const std::vector<C2DPoint> drawn = qffuzz::FillOutline(c, kCrossingFlatten);
    const qffuzz::SelfCrossing crossing = qffuzz::FindSelfCrossing(drawn);
    if (!crossing.found) continue;
    Broken("crosses-itself", "an outline crosses itself", "contour %d: edges %zu and %zu of %zu cross near (%.6g, %.6g)",
           c.id, crossing.edge1, crossing.edge2, drawn.size(), crossing.at.x, crossing.at.y);
    return;
  }
}

void CheckOutlines(const Job& job, const Result& r) {
  if (!r.arcs.empty()) Broken("outline-arcs", "the outline route wrote arcs", "%zu arcs", r.arcs.size());
  CheckSimpleOutlines(r);
  const bool exact = ExactOutlines(job.options);
  if (!job.palette) {
    std::vector<qffuzz::EvenOddFill> fills(1);
    for (const CVecCont& c : r.contours) fills[0].Add(qffuzz::FillOutline(c, kFlatten));
    CheckCoverage(job.inks[0], fills, 0, exact, true);
    return;
  }
  for (const CVecCont& c : r.contours) InkOf(job, c.color);
  // The per-colour route leaves holes out: each outline fills on its own.
  for (size_t i = 0; i < job.colours.size(); ++i) {
    const COLORREF colour = ToColorRef(job.colours[i]);
    std::vector<qffuzz::EvenOddFill> fills;
    for (const CVecCont& c : r.contours) {
      if (c.color != colour) continue;
      fills.emplace_back();
      fills.back().Add(qffuzz::FillOutline(c, kFlatten));
    }
    CheckCoverage(job.inks[i], fills, colour, exact, false);
  }
}

// ---- for triage: QF_FUZZ_VERBOSE prints the job and what the engine made of it ----

void PrintJob(const Job& job) {
  const CVecOptions& o = job.options;
  std::fprintf(stderr, "%s, %s image %d x %d, smooth %d tolerance %.4g, Bezier %d, arcs %d (shortest %.0f), smart trace %d\n",
               job.outlines ? "outlines" : "centre lines", job.palette ? "palette" : "1-bit", job.width, job.height,
               o.IsSmooth, o.SmoothTolerance, o.IsBezier, o.IsArcRecognize, o.MinArcLength, o.IsSmartTrace);
  for (int y = 0; y < job.height; ++y) {
    for (int x = 0; x < job.width; ++x) {
      char c = '.';
      for (size_t i = 0; i < job.inks.size(); ++i) {
        if (job.inks[i].At(x, y)) c = job.palette ? static_cast<char>('a' + i) : '#';
      }
      std::fputc(c, stderr);
    }
    std::fputc('\n', stderr);
  }
}

void PrintResult(const Result& r) {
  for (const CVecCont& c : r.contours) {
    std::fprintf(stderr, "contour %d colour 0x%06x%s%s%s:", c.id, static_cast<unsigned>(c.color),
                 c.closed ? " closed" : "", c.filled ? " filled" : "", c.spline ? " spline" : "");
    for (int i = 0; i < c.Size(); ++i) {
      const C2DPoint& p = c[static_cast<size_t>(i)];
      std::fprintf(stderr, " (%.4f, %.4f)", p.x, p.y);
      if (c.spline && i + 1 < c.Size() && static_cast<int>(c.ctrl.Size()) == 2 * (c.Size() - 1)) {
        const C2DPoint& a = c.ctrl[static_cast<size_t>(2 * i)];
        const C2DPoint& b = c.ctrl[static_cast<size_t>(2 * i + 1)];
        std::fprintf(stderr, " [%.4f, %.4f | %.4f, %.4f]", a.x, a.y, b.x, b.y);
      }
    }
    std::fputc('\n', stderr);
  }
  for (const CVecArc& a : r.arcs) {
    std::fprintf(stderr, "arc %d colour 0x%06x: centre (%.4f, %.4f) radius %.4f, %s%.4f to %.4f\n", a.id,
                 static_cast<unsigned>(a.color), a.cx, a.cy, a.radius, a.full ? "full, " : "", a.start, a.end);
  }
}

std::vector<uint8_t> PixelBytes(const CxRaster& image) {
  const auto* dib = static_cast<const uint8_t*>(image.GetDib());
  return std::vector<uint8_t>(dib, dib + image.GetDibSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Job job;
  if (!MakeJob(data, size, job)) return 0;
  static const char* const kRoutes[2][2] = {{"centre-lines", "outlines"}, {"colour-centre-lines", "colour-outlines"}};
  g_route = kRoutes[job.palette][job.outlines];
  qffuzz::SetAccepted(true);
  const bool verbose = std::getenv("QF_FUZZ_VERBOSE") != nullptr;
  if (verbose) PrintJob(job);
  const std::vector<uint8_t> before = PixelBytes(job.image);
  const Result one = Run(job, 1);
  if (verbose) PrintResult(one);
  if (PixelBytes(job.image) != before) Broken("image", "the engine changed the caller's image", "after a run");
  const Result many = Run(job, kManyThreads);
  if (Bytes(one) != Bytes(many)) {
    if (verbose) PrintResult(many);
    Broken("threads", "the result differs between one thread and three", "%zu contours and %zu arcs on one thread, %zu and %zu "
           "on three", one.contours.size(), one.arcs.size(), many.contours.size(), many.arcs.size());
  }
  const Frame frame = Frame::Of(job);
  bool sound = true;
  for (const CVecCont& c : one.contours) sound = CheckContourShape(frame, c) && sound;
  for (const CVecArc& a : one.arcs) sound = CheckArcShape(frame, a) && sound;
  if (!sound) return 0;
  if (job.outlines) {
    CheckOutlines(job, one);
  } else {
    CheckCentreLines(job, one);
  }
  return 0;
}
