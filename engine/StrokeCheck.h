#pragma once
// Whether a fitted curve stays on the middle of the stroke it was fitted to. The
// centreline route uses it to turn down arcs that would leave the middle or cut
// across paper beside the line. The middle is measured across the
// curve: the ink run along the curve's normal through a sample (its chord), whose
// midpoint lies on the stroke's medial axis wherever the stroke runs straight or
// gently bent; at junctions and ends the chord runs into other ink and says nothing
// of the middle.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/CMatrixCell.h"
#include "engine/ImageInk.h"
#include "geometry/C2DPoint.h"
#include "platform/WinTypes.h"

class CVecArc;

class CStrokeCheck
{
public:
    // The engine's bordered matrix (rows and columns include the one-cell border);
    // a cell is ink unless its thinning state is background (see AlsoInkOf). The
    // matrix must outlive the check and stay unchanged while it is used.
    // middleTolerance: how far from the stroke's middle a curve may lie (see
    // ArcOnStroke).
    CStrokeCheck(const BYTE* cells, int rows, int cols, double middleTolerance = 1.0)
        : m_cells(cells), m_rows(rows), m_cols(cols), m_middleTolerance(middleTolerance)
    {
    }

    double MiddleTolerance() const { return m_middleTolerance; }

    // The same check with a pixel ink only where the image has ink too. The matrix was
    // cleaned before thinning and holds paper the image never had; a line held to this
    // check keeps to the ink the user drew. An image of another size than the matrix
    // interior is not used. The image must outlive the check.
    CStrokeCheck AlsoInkOf(const CImageInk& image) const
    {
        CStrokeCheck check = *this;
        const bool fits = !image.Empty() && image.Width() == m_cols - 2 && image.Height() == m_rows - 2;
        check.m_image = fits ? &image : nullptr;
        return check;
    }

    // The ink run crossed by the line through p along the unit vector n: the run that
    // holds p, or when p lies on paper the nearest run whose edge is within reach of
    // p along n. lo <= hi are the signed distances of its two edges from p along n
    // (pixel edges, to 1/64 px). False without such a run, or when the run
    // reaches farther than maxHalf from p either way.
    bool Chord(const C2DPoint& p, const C2DPoint& n, double reach, double maxHalf, double& lo, double& hi) const;

    // Some ink pixel centre lies within reach of p (engine coordinates: pixel (x, y)
    // has its centre at (x, y)).
    bool NearInk(const C2DPoint& p, double reach) const;

    // Samples no more than a pixel apart along the arc (start to end, or the full
    // circle) all lie on the ink or within half a pixel of it along the normal, and
    // each sample whose chord has the stroke's usual width (the median over the
    // samples) lies within 0.85 of the tolerance of the chord's middle, and 0.25 px
    // from it in the root mean square; the tolerance is capped at half that width
    // plus half a pixel, so that a line within it never leaves its ink by more than
    // half a pixel.
    bool ArcOnStroke(const CVecArc& arc, double tolerance) const;

    // ArcOnStroke with another bound on the root mean square offset than kMeanOffset.
    bool ArcOnStroke(const CVecArc& arc, double tolerance, double meanOffset) const;

    // How far the polyline through the points lies from the middle, as the checks above
    // measure it: the root mean square offset of its samples a pixel apart whose chord
    // has the usual width; 0 when there is none, or the line is too long for any drawing.
    double PolylineMeanOffset(const C2DPoint* points, int count) const;

    // The usual bound on that mean for a curve on the middle: the pixel steps of a
    // drawn middle, no more.
    static constexpr double kMeanOffset = 0.25;

    // How far a written line of a stroke of the given width may lie from its middle
    // under the user's tolerance: never more than half the width plus half a pixel,
    // so it stays on its ink, and a margin below that for the pixel steps of the
    // measured middle.
    static double MiddleBound(double tolerance, double width)
    {
        return 0.85 * std::min(tolerance, 0.5 * width + 0.5);
    }

    // The longest chord still taken as across the stroke of the usual width: longer
    // ones run into other ink (a junction, a crossing, a corner), and their middles
    // are not the stroke's.
    static double RegularChordLimit(double usual) { return 1.3 * usual + 1.0; }

    // The reach allowed for a line of the given average width: half of it plus a pixel.
    static double ReachFor(double width) { return 0.5 * width + 1.0; }

    // Ink under the point (engine coordinates), the pixel whose square holds it. On
    // the hot path of the chord measure: no floor, the range test does the rounding's
    // sign case (truncation equals floor once x + 0.5 is known to be positive).
    bool IsInkAt(const C2DPoint& p) const
    {
        const double x = p.x + 0.5, y = p.y + 0.5;
        if (!(x >= 0.0 && y >= 0.0 && x < m_cols - 2 && y < m_rows - 2))
            return false;
        return InkInside(static_cast<long long>(x), static_cast<long long>(y));
    }

    // Ink at engine pixel (x, y): any cell the thinning kept or peeled; the frame and
    // everything beyond it are paper.
    bool IsInk(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_cols - 2 || y >= m_rows - 2)
            return false;
        return InkInside(x, y);
    }

private:
    // Ink at a pixel inside the image: any cell the thinning kept or peeled, and ink in
    // the image too when one is given.
    bool InkInside(long long x, long long y) const
    {
        return !CMatrixCell::IsBackground(m_cells[(y + 1) * m_cols + x + 1]) && (!m_image || m_image->At(x, y));
    }

    struct CSample
    {
        C2DPoint p;
        C2DPoint tangent;
    };
    bool SamplesOnMiddle(const std::vector<CSample>& samples, double tolerance, double meanOffset) const;
    // Widths of the samples' chords (-1 where there is none) and their middles' offsets,
    // and the usual width (-1 without any); false when a sample lies off the ink, at
    // once when stopOffInk, else after measuring the rest.
    bool MeasureSamples(const std::vector<CSample>& samples, bool stopOffInk, std::vector<double>& widths,
                        std::vector<double>& offsets, double& usual) const;

    const BYTE* m_cells;
    int m_rows;
    int m_cols;
    double m_middleTolerance;
    const CImageInk* m_image = nullptr;
};
