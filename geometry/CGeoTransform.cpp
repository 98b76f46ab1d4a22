/*
 * Converts points between image pixels, engine coordinates (rows flipped about lastRow) and world
 * coordinates through a six-coefficient affine, forward, and its inverse. Update builds forward
 * according to mode: from the image size and resolution, by least squares from control points
 * (completed with synthetic points when there are fewer than three), or from one of two stored
 * sets. SetImage and AddControlPoint both end in Update. Each path recomputes inverse from the
 * final forward, and singular or non-finite results fall back to the identity.
 */
#include "geometry/CGeoTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool AllFinite(const CAffine6& v)
{
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// Saturating conversion: huge or NaN inputs must not become undefined behaviour.
int ClampToInt(double v)
{
    // v == v is false only for NaN, which maps to 0. After saturating at the ends, the cast
    // truncates toward zero: 2.7 gives 2, -2.7 gives -2.
    if (!(v == v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int RoundHalfAway(double v) { return ClampToInt(v >= 0.0 ? v + 0.5 : v - 0.5); }

// The synthetic control points of the size-based fits stand on pixel corners; the
// affine's input has pixel centres on integers, half a pixel further on.
CAffine6 FromCornerInput(const CAffine6& m)
{
    CAffine6 r = m;
    // Substituting x + 0.5 and y + 0.5 into c + a x + b y moves only the offsets, by half the sum
    // of the two factors.
    r[CGeoTransform::C] += 0.5 * (m[CGeoTransform::A] + m[CGeoTransform::B]);
    r[CGeoTransform::F] += 0.5 * (m[CGeoTransform::D] + m[CGeoTransform::E]);
    return r;
}

// A value within 1e-9 of a multiple of 1e-6 becomes that multiple: grid lines (and whole
// pixels) are such multiples, and the fit's round-off must not move a vertex off them in
// the file. Values too large for the test to resolve stay as they are.
// std::round of a value below 2^52 in magnitude, without the library call (a save maps
// every vertex through here). Below 2^52 the truncation and the fraction left are exact.
double RoundHalfAwayBelow2p52(double t)
{
    const double magnitude = std::fabs(t);
    const double whole = static_cast<double>(static_cast<long long>(magnitude));
    return std::copysign(magnitude - whole >= 0.5 ? whole + 1.0 : whole, t);
}

double CleanWorldValue(double v)
{
    // The negated test also returns NaN and infinities unchanged. Below 1e6, v * 1e6 stays under
    // 2^52, as the rounding helper needs.
    if (!(std::fabs(v) < 1e6))
        return v;
    // Example: 12.3450000004 becomes 12345000.0004, rounds to 12345000 and returns 12.345, which
    // is 4e-10 away and so is kept; 12.3450004 is 4e-7 away and stays.
    const double r = RoundHalfAwayBelow2p52(v * 1e6) / 1e6;
    return std::fabs(r - v) <= 1e-9 ? r + 0.0 : v; // + 0.0: no "-0" in a file
}

C2DPoint CleanWorld(const C2DPoint& w) { return C2DPoint(CleanWorldValue(w.x), CleanWorldValue(w.y)); }

}  // namespace

CAffine6 InvertAffine(const CAffine6& m)
{
    // Cramer's rule on X = c + a x + b y, Y = f + d x + e y with determinant g. For example, a =
    // 2, e = 4 and the rest 0 give (0, 0.5, 0, 0, 0, 0.25).
    const double c = m[0], a = m[1], b = m[2], f = m[3], d = m[4], e = m[5];
    const double g = a * e - b * d;
    if (g == 0.0 || !std::isfinite(g))
        return CGeoTransform::Identity();
    const CAffine6 inv{(b * f - c * e) / g, e / g, -b / g, (c * d - a * f) / g, -d / g, a / g};
    return AllFinite(inv) ? inv : CGeoTransform::Identity();
}

void CGeoTransform::SetImage(int w, int h, double dpiX, double dpiY, int unitsIndex)
{
    width = w;
    height = h;
    // lastRow drives the engine row flip. mode is left as it was, and Update refits for the new
    // size.
    lastRow = h - 1;
    resolution.Set(ClampToInt(dpiX), ClampToInt(dpiY));
    widthInUnits = w / resolution.GetXPerUnit(unitsIndex);
    heightInUnits = h / resolution.GetYPerUnit(unitsIndex);
    sources = 0;
    units = unitsIndex;
    Update();
}

void CGeoTransform::AddControlPoint(const CGeoControlPoint& point)
{
    controlPoints.push_back(point);
    mode = FromControlPoints;
    Update();
}

void CGeoTransform::Update()
{
    switch (mode) {
    case FromImageSize: {
        std::vector<CGeoControlPoint> real;
        // The user's points are swapped out while three synthetic corners are fitted, then swapped
        // back. The top-left corner maps to (0, heightInUnits) and the bottom-left to (0, 0), so
        // world Y falls as rows grow downward.
        real.swap(controlPoints);
        controlPoints = {CGeoControlPoint(0, 0, 0.0, heightInUnits),
                         CGeoControlPoint(width, 0, widthInUnits, heightInUnits),
                         CGeoControlPoint(0, height, 0.0, 0.0)};
        FitFromControlPoints();
        // inverse was already set from the unshifted fit, so it must be recomputed after the
        // shift.
        forward = FromCornerInput(forward);
        inverse = InvertAffine(forward);
        controlPoints.swap(real);
        break;
    }
    case FromControlPoints:
        FitFromControlPoints();
        ComputeResiduals();
        break;
    case FromStoredSetA:
    case FromStoredSetB:
        forward = (mode == FromStoredSetA) ? storedSetA : storedSetB;
        if (!AllFinite(forward))
            forward = Identity();
        inverse = InvertAffine(forward);
        break;
    default:
        break;
    }
}

void CGeoTransform::FitFromControlPoints()
{
    // Resetting first means any failed fit below leaves the identity.
    forward = Identity();
    inverse = Identity();
    const size_t n = controlPoints.size();
    // In the synthetic points, kx pixels across and ky pixels up are made to span 1000 world
    // units.
    const int kx = ClampToInt(1000.0 * resolution.GetXPerUnit(units));
    const int ky = ClampToInt(1000.0 * resolution.GetYPerUnit(units));
    if (n == 0) {
        // With no points, the bottom-left corner maps to (0, 0), so only the resolution sets the
        // scale. The synthetic points are removed afterwards.
        controlPoints = {CGeoControlPoint(0, height, 0.0, 0.0),
                         CGeoControlPoint(kx, height, 1000.0, 0.0),
                         CGeoControlPoint(0, height - ky, 0.0, 1000.0)};
        LeastSquaresFit();
        forward = FromCornerInput(forward);
        controlPoints.clear();
    } else if (n == 1) {
        const CGeoControlPoint p0 = controlPoints[0];
        // A single point fixes only the offset, and the scale comes from the resolution. resize(1)
        // drops the added points again.
        controlPoints.push_back(CGeoControlPoint(p0.x + kx, p0.y, p0.X + 1000.0, p0.Y));
        controlPoints.push_back(CGeoControlPoint(p0.x, p0.y - ky, p0.X, p0.Y + 1000.0));
        LeastSquaresFit();
        controlPoints.resize(1);
    } else if (n == 2) {
        const CGeoControlPoint p0 = controlPoints[0];
        const CGeoControlPoint p1 = controlPoints[1];
        const int dx = p1.x - p0.x, dy = p1.y - p0.y;
        const double dX = p1.X - p0.X, dY = p1.Y - p0.Y;
        // The third point stands at a right angle to the pair on both sides. Image
        // rows grow downward while world Y grows upward, so the image turn
        // (dy, -dx) corresponds to the world turn (-dY, dX).
        controlPoints.push_back(CGeoControlPoint(p0.x + dy, p0.y - dx, p0.X - dY, p0.Y + dX));
        // Example: p0 at pixel (0, 0) and world (0, 0), with p1 at pixel (10, 0) and world (10,
        // 0), adds pixel (0, -10) at world (0, 10).
        LeastSquaresFit();
        controlPoints.resize(2);
    } else {
        LeastSquaresFit();
    }
    inverse = InvertAffine(forward);
}

void CGeoTransform::LeastSquaresFit()
{
    forward = Identity();
    const size_t n = controlPoints.size();
    if (n < 3)
        return;
    // The normal equations are solved about the centroid: the same solution as the
    // plain 3x3 system, without its loss of precision for points far from the origin.
    double mx = 0, my = 0, mX = 0, mY = 0;
    // The centred sums form the normal equations [sxx sxy; sxy syy] (a, b) = (sxX, syX), and
    // likewise for (d, e).
    for (const CGeoControlPoint& p : controlPoints) {
        mx += p.x;
        my += p.y;
        mX += p.X;
        mY += p.Y;
    }
    const double count = static_cast<double>(n);
    mx /= count;
    my /= count;
    mX /= count;
    mY /= count;
    double sxx = 0, syy = 0, sxy = 0, sxX = 0, syX = 0, sxY = 0, syY = 0;
    for (const CGeoControlPoint& p : controlPoints) {
        const double x = p.x - mx, y = p.y - my, X = p.X - mX, Y = p.Y - mY;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
        sxX += x * X;
        syX += y * X;
        sxY += x * Y;
        syY += y * Y;
    }
    const double det = sxx * syy - sxy * sxy;
    // Collinear or coincident points: no plane can be fitted, the identity stays.
    if (!(det > 1e-12 * sxx * syy) || !std::isfinite(det))
        return;
    const double a = (sxX * syy - syX * sxy) / det;
    const double b = (syX * sxx - sxX * sxy) / det;
    const double d = (sxY * syy - syY * sxy) / det;
    const double e = (syY * sxx - sxY * sxy) / det;
    // The offsets make the fitted plane pass through the means.
    const CAffine6 fit{mX - a * mx - b * my, a, b, mY - d * mx - e * my, d, e};
    if (AllFinite(fit))
        forward = fit;
}

int CGeoTransform::ComputeResiduals()
{
    rms = 0.0;
    maxResidual = 0.0;
    const size_t n = controlPoints.size();
    residuals.assign(n, 0.0);
    // With three or fewer points nothing is measured: the residuals stay zero and 1 is returned.
    if (n <= 3)
        return 1;
    double sumSq = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const CGeoControlPoint& p = controlPoints[i];
        const double ex = p.X - (forward[C] + forward[A] * p.x + forward[B] * p.y);
        const double ey = p.Y - (forward[F] + forward[D] * p.x + forward[E] * p.y);
        const double r = std::sqrt(ex * ex + ey * ey);
        residuals[i] = r;
        maxResidual = std::max(maxResidual, r);
        sumSq += r * r;
    }
    rms = std::sqrt(sumSq / static_cast<double>(n));
    return 0;
}

C2DPoint CGeoTransform::Apply(const C2DPoint& p) const
{
    return C2DPoint(forward[C] + forward[A] * p.x + forward[B] * p.y,
                    forward[F] + forward[D] * p.x + forward[E] * p.y);
}

C2DPoint CGeoTransform::ImageToWorld(const C2DPoint& p) const
{
    // Image points put pixel centres at .5, so (0.5, 0.5) maps as affine input (0, 0).
    return CleanWorld(Apply(C2DPoint(p.x - 0.5, p.y - 0.5)));
}

C2DPoint CGeoTransform::EngineToWorld(const C2DPoint& p) const
{
    // With height 100, lastRow is 99, and engine y = 0 is image row 99.
    return CleanWorld(Apply(C2DPoint(p.x, lastRow - p.y)));
}

C2DPoint CGeoTransform::WorldToEngine(const C2DPoint& w) const
{
    const C2DPoint uv = WorldToImageExact(w);
    return C2DPoint(uv.x, lastRow - uv.y);
}

C2DPoint CGeoTransform::WorldToImageExact(const C2DPoint& w) const
{
    return C2DPoint(inverse[0] + inverse[1] * w.x + inverse[2] * w.y,
                    inverse[3] + inverse[4] * w.x + inverse[5] * w.y);
}

C2DPoint CGeoTransform::WorldToImage(const C2DPoint& w) const
{
    const C2DPoint uv = WorldToImageExact(w);
    // trunc moves toward zero before the .5 is added: 3.7 gives 3.5, and -0.3 gives 0.5.
    return C2DPoint(std::trunc(uv.x) + 0.5, std::trunc(uv.y) + 0.5);
}

C2DPoint CGeoTransform::ApplyToPixel(int x, int y) const
{
    return Apply(C2DPoint(static_cast<double>(x), static_cast<double>(y)));
}

void CGeoTransform::WorldToPixelRounded(const C2DPoint& w, int& x, int& y) const
{
    const C2DPoint uv = WorldToImageExact(w);
    x = RoundHalfAway(uv.x);
    y = RoundHalfAway(uv.y);
}

void CGeoTransform::ImagePointToPixel(const C2DPoint& p, int& x, int& y) const
{
    // The pixel that holds the document point.
    x = ClampToInt(std::floor(p.x));
    y = ClampToInt(std::floor(p.y));
}

void CGeoTransform::SetUnits(int newUnits)
{
    // Only the stored extents are rescaled; forward is not refitted.
    widthInUnits *= resolution.GetXPerUnit(units) / resolution.GetXPerUnit(newUnits);
    heightInUnits *= resolution.GetYPerUnit(units) / resolution.GetYPerUnit(newUnits);
    units = newUnits;
}

int CGeoTransform::GetCoefficients(double& a, double& e, double& b, double& d, double& c,
                                   double& f) const
{
    a = forward[A];
    e = forward[E];
    b = forward[B];
    d = forward[D];
    c = forward[C];
    f = forward[F];
    return 0;
}

void CGeoTransform::GetExtentInWorld(double& w, double& h) const
{
    if (mode == FromImageSize) {
        w = widthInUnits;
        h = heightInUnits;
        return;
    }
    double minX = 1e100, minY = 1e100, maxX = -1e100, maxY = -1e100;
    // Maps the four image corners through forward and takes their spread, so a rotated fit yields
    // its bounding extent.
    const C2DPoint corners[4] = {C2DPoint(0, 0), C2DPoint(width, 0), C2DPoint(width, height),
                                 C2DPoint(0, height)};
    for (const C2DPoint& corner : corners) {
        const C2DPoint p = Apply(corner);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    w = maxX - minX;
    h = maxY - minY;
}

void CGeoTransform::ClearControlPoints()
{
    // forward, inverse and mode stay as they are until the next Update.
    controlPoints.clear();
    residuals.clear();
    rms = 0.0;
    maxResidual = 0.0;
}

void CGeoTransform::RemoveControlPoint(int index)
{
    if (index < 0)
        return;
    const size_t i = static_cast<size_t>(index);
    if (i < controlPoints.size())
        controlPoints.erase(controlPoints.begin() + static_cast<std::ptrdiff_t>(i));
    // The matching residual goes too, so indices stay aligned; no refit follows.
    if (i < residuals.size())
        residuals.erase(residuals.begin() + static_cast<std::ptrdiff_t>(i));
}

int CGeoTransform::GetWorstControlPoint() const
{
    if (controlPoints.empty())
        return -1;
    int worst = 0;
    const size_t n = std::min(controlPoints.size(), residuals.size());
    // Strict > keeps the earliest of equal residuals; with no residuals the result is 0.
    for (size_t i = 1; i < n; ++i)
        if (residuals[i] > residuals[static_cast<size_t>(worst)])
            worst = static_cast<int>(i);
    return worst;
}

double CGeoTransform::GetResidual(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= controlPoints.size() ||
        static_cast<size_t>(index) >= residuals.size())
        return -3.0;
    return residuals[static_cast<size_t>(index)];
}
