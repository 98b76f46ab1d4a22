#pragma once
// A small drawing with every kind of object the writers handle and awkward numbers, for
// the tests that hold the writers' output to files written before their output was
// reworked for speed (tests/export/golden/).
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "geometry/CVecPoint.h"

namespace qftest
{
// The folder of the reference files.
inline std::string GoldenFile(const std::string& name)
{
    return std::string(QF_SOURCE_DIR "/tests/export/golden/") + name;
}

// A rotated, shifted, unevenly scaled mapping, so that coordinates carry long decimals
// and both signs. The reference files were written when a document point (x, y) went
// through the control points' fit F as F(x, h - 1 - y); the same world is kept by
// storing G(u, v) = F(u + 0.5, h - 1.5 - v), as the document's point (x, y) now enters
// the affine as (x - 0.5, y - 0.5).
inline CGeoTransform SkewedTransform(int w, int h)
{
    CGeoTransform t;
    t.SetImage(w, h, 96, 150, 1);
    t.AddControlPoint(CGeoControlPoint(0, 0, -1000.125, 2000.5));
    t.AddControlPoint(CGeoControlPoint(w, 0, -1000.125 + w * 0.7071, 2000.5 + w * 0.3));
    t.AddControlPoint(CGeoControlPoint(0, h, -1000.125 - h * 0.29, 2000.5 + h * 0.6931));
    const CAffine6 f = t.forward;
    const double rows = h - 1.5;
    t.storedSetA = CAffine6{f[0] + 0.5 * f[1] + rows * f[2], f[1], -f[2], f[3] + 0.5 * f[4] + rows * f[5], f[4], -f[5]};
    t.mode = CGeoTransform::FromStoredSetA;
    t.Update();
    return t;
}

struct Drawing
{
    int size[2] = {137, 91};
    std::list<CVecCont> contours;
    std::vector<CVecArc> arcs;
    std::vector<CVecPoint> points;
    CGeoTransform transform = SkewedTransform(137, 91);
};

// Every kind of entity the writer produces, with awkward numbers: thirds, tiny and large
// values, heights of both signs and colours across the palette.
inline Drawing ReferenceDrawing()
{
    Drawing d;
    d.contours.push_back(Polyline({{10, 10}, {20.3333333333, 12.1}, {30, 1e-9}}, RGB(255, 0, 0)));
    d.contours.back().height = 7.5;
    d.contours.push_back(
        Polyline({{40, 10}, {50.0078125, 10}, {50, 20.5}, {40, 20}, {40, 10}}, RGB(0, 0, 255), true, true));
    d.contours.back().height = -0.1;
    d.contours.push_back(Polyline({{1.0 / 3.0, 2.0 / 3.0}, {136.99999, 90.00001}, {1e7, -1e7}}, RGB(17, 200, 99)));
    d.contours.push_back(Spline({{60, 10}, {70, 20}, {80, 10}, {95.5, 44.25}},
                                {{62, 18}, {66, 24}, {74, 24}, {78, 18}, {85.1, 3.3}, {90.9, 60.7}}, RGB(0, 255, 0)));
    d.contours.push_back(Polyline({{5, 45}, {15, 45}}, RGB(128, 128, 128)));
    d.contours.push_back(Polyline({{1, 1}}));
    d.arcs.push_back(Arc(20, 35, 8, 0, 90));
    d.arcs.push_back(Arc(50.25, 35.75, 6.125, 180, 45));
    d.arcs.push_back(Arc(80, 35, 5, 0, 0, true));
    d.points.push_back(CVecPoint(5, 5));
    d.points.push_back(CVecPoint(6.1, 6.2, 12.0));
    d.points.push_back(CVecPoint(-3.75, 100.5, -2.5e-5));
    return d;
}

// Writing the reference files anew is asked for with this variable set to 1; only ever
// from writers whose bytes are known to be right.
inline bool UpdateGoldenFiles()
{
    const char* update = std::getenv("QF_WRITE_GOLDEN");
    return update && *update == '1';
}
} // namespace qftest
