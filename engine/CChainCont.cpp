#include "engine/CChainCont.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/ChainDirections.h"
#include "geometry/C2DBox.h"
#include "geometry/C2DConvexHull.h"
#include "geometry/C2DPoint.h"
#include "geometry/CVecCont.h"

void CChainCont::AddCode(int code)
{
    codes.push_back(static_cast<BYTE>(code));
    curX += g_Directions.step[code][0];
    curY += g_Directions.step[code][1];
    minX = std::min(minX, curX);
    maxX = std::max(maxX, curX);
    minY = std::min(minY, curY);
    maxY = std::max(maxY, curY);
}

void CChainCont::Reset(int x, int y, CellIndex cell)
{
    codes.clear();
    startCell = cell;
    startX = curX = minX = maxX = x;
    startY = curY = minY = maxY = y;
    widthSum = 0.0;
}

void CChainCont::OutlineStepOffsets(int columns, CellIndex table[4][4])
{
    const CellIndex c = columns;
    // Rows: previous code 1, 3, 5, 7; columns: code 1, 3, 5, 7. A turn toward the
    // inside keeps the cell, a straight run steps along, a turn outward steps
    // diagonally; reversals never occur in an outline.
    const CellIndex t[4][4] = {
        {-1, 0, 0, -c - 1},
        {c - 1, c, 0, 0},
        {0, c + 1, 1, 0},
        {0, 0, 1 - c, -c},
    };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            table[i][j] = t[i][j];
}

namespace
{
// Rows and columns of the inside cells of the vertical edges of an outline, relative to
// the start cell, sorted so that consecutive entries pair up as the left and right
// boundary of one run of enclosed cells.
std::vector<std::pair<long long, long long>> VerticalEdgeCells(const CChainCont& chain)
{
    std::vector<std::pair<long long, long long>> cells;
    if (chain.codes.empty())
        return cells;
    long long x = 0, y = 0;
    cells.emplace_back(y, x);
    int prev = chain.codes[0];
    // Cell steps of the walk as (dx, dy), [previous code][code] like OutlineStepOffsets.
    static const int dxTab[4][4] = {{-1, 0, 0, -1}, {-1, 0, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 0}};
    static const int dyTab[4][4] = {{0, 0, 0, -1}, {1, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, -1}};
    for (size_t i = 1; i < chain.codes.size(); ++i)
    {
        const int code = chain.codes[i];
        x += dxTab[prev >> 1][code >> 1];
        y += dyTab[prev >> 1][code >> 1];
        if (code == 3 || code == 7)
            cells.emplace_back(y, x);
        prev = code;
    }
    std::sort(cells.begin(), cells.end());
    return cells;
}
} // namespace

long long CChainCont::Area() const
{
    const auto cells = VerticalEdgeCells(*this);
    const long long e = inner ? 1 : 0;
    long long area = 0;
    for (size_t i = 0; i + 1 < cells.size(); i += 2)
        area += cells[i + 1].second - cells[i].second + 1 - 2 * e;
    return area;
}

void CChainCont::CellList(int columns, std::vector<CellIndex>& out, int side) const
{
    out.clear();
    if (codes.empty())
        return;
    CellIndex table[4][4];
    OutlineStepOffsets(columns, table);
    out.reserve(codes.size());
    CellIndex cell = startCell;
    int prev = codes[0];
    for (size_t i = 0; i < codes.size(); ++i)
    {
        const int code = codes[i];
        if (i > 0)
            cell += table[prev >> 1][code >> 1];
        out.push_back(side == 0 ? cell : CellBesideEdge(columns, code, cell, side));
        prev = code;
    }
}

void CChainCont::NormalizeHoleStart(int imageWidth)
{
    if (!inner || codes.empty())
        return;
    size_t k = 0;
    while (k < codes.size() && codes[codes.size() - 1 - k] == 7)
        ++k;
    if (k == 0 || k == codes.size())
        return;
    std::rotate(codes.begin(), codes.end() - static_cast<std::ptrdiff_t>(k), codes.end());
    startCell += static_cast<CellIndex>(k) * (static_cast<CellIndex>(imageWidth) + 2);
    startY += static_cast<int>(k);
    curX = startX;
    curY = startY;
}

void CChainCont::Reverse()
{
    std::swap(startX, curX);
    std::swap(startY, curY);
    std::reverse(codes.begin(), codes.end());
    for (BYTE& c : codes)
        c = static_cast<BYTE>(ReverseDir(c));
}

void CChainCont::Append(const CChainCont& other)
{
    codes.insert(codes.end(), other.codes.begin(), other.codes.end());
    widthSum += other.widthSum;
    curX = other.curX;
    curY = other.curY;
    minX = std::min(minX, other.minX);
    maxX = std::max(maxX, other.maxX);
    minY = std::min(minY, other.minY);
    maxY = std::max(maxY, other.maxY);
}

CIntPoint CChainCont::PointAt(long long n, bool fromStart) const
{
    const long long count = static_cast<long long>(codes.size());
    n = std::max(0LL, std::min(n, count));
    if (fromStart)
    {
        CIntPoint p(startX, startY);
        for (long long i = 0; i < n; ++i)
        {
            p.x += g_Directions.step[codes[i]][0];
            p.y += g_Directions.step[codes[i]][1];
        }
        return p;
    }
    CIntPoint p(curX, curY);
    for (long long i = count - n; i < count; ++i)
    {
        p.x -= g_Directions.step[codes[i]][0];
        p.y -= g_Directions.step[codes[i]][1];
    }
    return p;
}

namespace
{
void AssignPoints(C2DPointArr& out, const std::vector<C2DPoint>& pts) { out.Vector().assign(pts.begin(), pts.end()); }

void ChainPositions(const CChainCont& chain, std::vector<C2DPoint>& pts)
{
    pts.clear();
    pts.reserve(chain.codes.size() + 1);
    double x = chain.startX, y = chain.startY;
    pts.emplace_back(x, y);
    for (BYTE c : chain.codes)
    {
        x += g_Directions.stepD[c][0];
        y += g_Directions.stepD[c][1];
        pts.emplace_back(x, y);
    }
}
} // namespace

void CChainCont::ToPoints(C2DPointArr& out) const
{
    ChainPositions(*this, out.Vector());
}

void CChainCont::ToIntPoints(std::vector<CIntPoint>& out) const
{
    out.clear();
    out.reserve(codes.size() + 1);
    CIntPoint p(startX, startY);
    out.push_back(p);
    for (BYTE c : codes)
    {
        p.x += g_Directions.step[c][0];
        p.y += g_Directions.step[c][1];
        out.push_back(p);
    }
}

void CChainCont::ToCornerPoints(C2DPointArr& out) const
{
    std::vector<C2DPoint> pts;
    double x = startX, y = startY;
    pts.emplace_back(x, y);
    for (size_t i = 0; i < codes.size(); ++i)
    {
        x += g_Directions.stepD[codes[i]][0];
        y += g_Directions.stepD[codes[i]][1];
        if (i + 1 == codes.size() || codes[i + 1] != codes[i])
            pts.emplace_back(x, y);
    }
    AssignPoints(out, pts);
}

void CChainCont::ToTrimmedCorners(C2DPointArr& out, bool trimStart, bool trimEnd) const
{
    const long long count = static_cast<long long>(codes.size());
    const long long points = count + 1;
    const long long t =
        std::max(0LL, std::min(points / 3, static_cast<long long>(widthSum / static_cast<double>(points))));
    const long long first = trimStart ? t : 0;
    const long long last = count - (trimEnd ? t : 0);  // one past the last kept code
    std::vector<C2DPoint> pts;
    const CIntPoint s = PointAt(first, true);
    double x = s.x, y = s.y;
    pts.emplace_back(x, y);
    for (long long i = first; i < last; ++i)
    {
        x += g_Directions.stepD[codes[i]][0];
        y += g_Directions.stepD[codes[i]][1];
        if (i + 1 == last || codes[i + 1] != codes[i])
            pts.emplace_back(x, y);
    }
    if (pts.size() == 1)
        pts.push_back(pts.front());
    AssignPoints(out, pts);
}

void CChainCont::OutlinePointsTo(std::vector<C2DPoint>& pts, int mode) const
{
    double dx, dy;
    const int first = codes.empty() ? -1 : codes[0];
    switch (first)
    {
    case 5: dx = -0.5; dy = 0.5; break;
    case 1: dx = 0.5; dy = -0.5; break;
    case 3: dx = -0.5; dy = -0.5; break;
    case 7: dx = 0.5; dy = 0.5; break;
    default: dx = dy = inner ? 0.5 : -0.5; break;
    }
    double x = startX + dx, y = startY + dy;
    const size_t n = codes.size();
    if (mode == 1)
    {
        // Every point is written: sized first (points a list kept from an earlier outline
        // holds are written over, not cleared first) and filled through a pointer, the loop
        // has no capacity check (or call) per point.
        pts.resize(n + 1);
        C2DPoint* p = pts.data();
        p[0] = C2DPoint(x, y);
        for (size_t i = 0; i < n; ++i)
        {
            x += g_Directions.stepD[codes[i]][0];
            y += g_Directions.stepD[codes[i]][1];
            p[i + 1] = C2DPoint(x, y);
        }
        return;
    }
    pts.clear();
    pts.reserve(16);
    pts.emplace_back(x, y);
    // Corners only: a point where the move changes, then the end point. Runs of equal
    // moves are added up as integers so long edges cost one multiply, not a loop of adds.
    size_t i = 0;
    while (i < n)
    {
        const BYTE c = codes[i];
        size_t j = i + 1;
        while (j < n && codes[j] == c)
            ++j;
        const double len = static_cast<double>(j - i);
        x += g_Directions.stepD[c][0] * len;
        y += g_Directions.stepD[c][1] * len;
        pts.emplace_back(x, y);
        i = j;
    }
}

void CChainCont::ToOutlinePoints(CVecCont& out, int mode) const
{
    OutlinePointsTo(out.Vector(), mode);
}

void CChainCont::ToDiagonalPoints(CVecCont& out, int mode) const
{
    // Each move becomes two half moves; where two unlike half moves meet at a corner
    // they merge into the one diagonal half move between them.
    std::vector<BYTE> doubled;
    doubled.reserve(2 * codes.size());
    for (BYTE c : codes)
    {
        doubled.push_back(c);
        doubled.push_back(c);
    }
    std::vector<BYTE> half;
    half.reserve(doubled.size());
    for (size_t j = 0; j < doubled.size();)
    {
        if (j + 1 < doubled.size() && doubled[j] != doubled[j + 1])
        {
            const int a = doubled[j], b = doubled[j + 1];
            const int between = Dir8(b - a) == 2 ? Dir8(a + 1) : (Dir8(a - b) == 2 ? Dir8(b + 1) : -1);
            if (between >= 0)
            {
                half.push_back(static_cast<BYTE>(between));
                j += 2;
                continue;
            }
        }
        half.push_back(doubled[j]);
        ++j;
    }
    std::vector<C2DPoint> start;
    OutlinePointsTo(start, 0);
    std::vector<C2DPoint>& pts = out.Vector();
    pts.clear();
    double x = start[0].x, y = start[0].y;
    pts.emplace_back(x, y);
    for (size_t i = 0; i < half.size(); ++i)
    {
        x += g_Directions.half[half[i]][0];
        y += g_Directions.half[half[i]][1];
        if (mode == 1 || i + 1 == half.size() || half[i + 1] != half[i])
            pts.emplace_back(x, y);
    }
}

namespace
{
// The first `count` chain positions counted from one end: out[i] is point i from the
// start, or point n - 1 - i from the end. Positions are integers, so stepping back from
// the summed end gives exactly the doubles a forward walk would.
void PositionsFromEnd(const CChainCont& chain, bool atEnd, long long count, std::vector<C2DPoint>& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(count));
    const std::vector<BYTE>& codes = chain.codes;
    long long x = chain.startX, y = chain.startY;
    if (!atEnd)
    {
        out.emplace_back(static_cast<double>(x), static_cast<double>(y));
        for (long long i = 0; i + 1 < count; ++i)
        {
            x += g_Directions.step[codes[static_cast<size_t>(i)]][0];
            y += g_Directions.step[codes[static_cast<size_t>(i)]][1];
            out.emplace_back(static_cast<double>(x), static_cast<double>(y));
        }
        return;
    }
    for (BYTE c : codes)
    {
        x += g_Directions.step[c][0];
        y += g_Directions.step[c][1];
    }
    out.emplace_back(static_cast<double>(x), static_cast<double>(y));
    const size_t n = codes.size();
    for (long long i = 0; i + 1 < count; ++i)
    {
        const BYTE c = codes[n - 1 - static_cast<size_t>(i)];
        x -= g_Directions.step[c][0];
        y -= g_Directions.step[c][1];
        out.emplace_back(static_cast<double>(x), static_cast<double>(y));
    }
}

// Distance of q from the line through p1 along `line`, or from p1 when the line has no
// length: the test every point between the two ends of the direction must pass.
inline bool WithinLine(const C2DBox& line, double len, const C2DPoint& p1, const C2DPoint& q, double tolerance)
{
    const double d = len > 0.0 ? std::fabs(Cross(line.Direction(), q - p1)) / len : abs(q - p1);
    return d <= tolerance;
}
} // namespace

void CChainCont::EndDirection(bool atEnd, C2DPoint& p1, C2DPoint& p2, double tolerance) const
{
    const long long n = static_cast<long long>(codes.size()) + 1;
    const long long k = std::min(n / 3, static_cast<long long>(2.0 * widthSum / static_cast<double>(codes.size() + 1)));
    const long long m = std::max(10LL, n / 10);
    const long long i1 = std::max(0LL, std::min(k, n - 1));
    // The search never looks past i1 + 1 + m points from the chosen end.
    const long long count = std::min(n, i1 + m + 2);
    std::vector<C2DPoint> pts;
    PositionsFromEnd(*this, atEnd, count, pts);
    auto at = [&](long long i) -> const C2DPoint& { return pts[static_cast<size_t>(i)]; };

    long long i2 = std::min(i1 + 1, n - 1);
    p1 = at(i1);
    p2 = at(i2);
    // The direction grows while every point between p1 and the candidate lies within the
    // tolerance of the line through them. Positions are small integers, so the cross
    // product is exact and the rounded distance grows with it; the exact distance (from
    // a line or from p1) is a convex function of the point. The farthest point of the
    // run is therefore a corner of the run's convex hull, and testing the corners gives
    // the same answer as testing every point.
    const bool exact = count < (1LL << 25);
    C2DConvexHull hull;
    for (long long step = 0; step < m && i2 + 1 < n; ++step)
    {
        const long long cand = i2 + 1;
        const C2DBox line(p1, at(cand));
        const double len = line.Length();
        bool fits = true;
        if (exact)
        {
            hull.Add(at(i2));
            for (const C2DPoint& q : hull.Corners())
                if (!(fits = WithinLine(line, len, p1, q, tolerance)))
                    break;
        }
        else
        {
            for (long long j = i1 + 1; j < cand && fits; ++j)
                fits = WithinLine(line, len, p1, at(j), tolerance);
        }
        if (!fits)
            break;
        i2 = cand;
        p2 = at(i2);
    }
}

void IndicesOfSetBits(const std::vector<bool>& bits, std::vector<int>& out)
{
    out.clear();
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            out.push_back(static_cast<int>(i));
}

CellIndex CellBesideEdge(int columns, int code, CellIndex cell, int distance)
{
    const CellIndex c = columns;
    switch (code)
    {
    case 1: return cell + distance * c;
    case 3: return cell + distance;
    case 5: return cell - distance * c;
    case 7: return cell - distance;
    default: return 0;
    }
}
