#pragma once
// The adjusted polygon as the curve's pieces: the shape that the joins, fits and checks of
// the curve steps share.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include <omp.h>

#include "engine/OutlineStaircase.h"

namespace outline_shape
{

// One piece of the curve: a cubic from the middle of the edge before vertex `first` to the
// middle of the edge after vertex `last`, or (corner) the two half edges at vertex first.
struct Piece
{
    int first = 0, last = 0;
    bool corner = false;
    bool straight = false;  // a straight join (StraightJoins)
    // A corner whose half edge before (after) its vertex the curved piece beside it has
    // taken over (AbsorbHalfEdges): that half is not drawn.
    bool takenIn = false, takenOut = false;
    V p[4];
};

// A turn of more than 55 degrees between edges whose lengths differ threefold is a corner.
constexpr double kSharpTurnCos = 0.5735764363510461;
// The longest short edge of such a turn that is a line's end rather than a bar's, and the
// longest side of a line whose end curves round.
constexpr double kLineEndEdge = 1.5, kLineEndSide = 16.0;
constexpr double kEdgeRatio = 3.0;
constexpr double kRightTurnCos = 0.25881904510252074;  // 75 degrees
constexpr double kBoxEdge = 3.0;
// How far off an axis (the smaller component over the larger) a box's edge may run.
constexpr double kBoxAxisSlope = 0.1;

inline bool AlongAxis(const V& d)
{
    return std::min(std::fabs(d.x), std::fabs(d.y)) <= kBoxAxisSlope * std::max(std::fabs(d.x), std::fabs(d.y));
}

// The fitted pieces by key (FittedPiece): a table of its own, each piece kept in one list
// and found through slots probed in turn, rather than a node of its own for each. While
// shared (pieces of distinct keys fitted on several threads at once), a piece added is set
// aside, under a lock, and the table is read only; Share(false) files those set aside.
class PieceCache
{
public:
    using Entry = std::pair<long long, Piece>;
    PieceCache() = default;
    // Moved between outlines' shapes while not shared: the lock guards no state of its own.
    PieceCache(PieceCache&& other) noexcept
        : entries_(std::move(other.entries_)), slots_(std::move(other.slots_)),
          shared_(other.shared_), aside_(std::move(other.aside_))
    {
    }
    PieceCache& operator=(PieceCache&& other) noexcept
    {
        entries_ = std::move(other.entries_);
        slots_ = std::move(other.slots_);
        shared_ = other.shared_;
        aside_ = std::move(other.aside_);
        return *this;
    }
    void Share(bool on)
    {
        shared_ = on;
        if (on)
            return;
        for (const Entry& e : aside_)
            emplace(e.first, e.second);
        aside_.clear();
    }
    // The entry of the key, or end().
    Entry* find(long long key)
    {
        if (slots_.empty())
            return end();
        for (size_t at = Slot(key);; at = (at + 1) & (slots_.size() - 1))
        {
            const int e = slots_[at];
            if (e < 0)
                return end();
            if (entries_[static_cast<size_t>(e)].first == key)
                return &entries_[static_cast<size_t>(e)];
        }
    }
    Entry* end() { return nullptr; }
    // Adds the piece of a key not yet kept.
    void emplace(long long key, const Piece& piece)
    {
        if (shared_)
        {
            const std::lock_guard<std::mutex> hold(asideLock_);
            aside_.emplace_back(key, piece);
            return;
        }
        if (2 * (entries_.size() + 1) > slots_.size())
            Grow(std::max<size_t>(64, 2 * slots_.size()));
        size_t at = Slot(key);
        while (slots_[at] >= 0)
            at = (at + 1) & (slots_.size() - 1);
        slots_[at] = static_cast<int>(entries_.size());
        entries_.emplace_back(key, piece);
    }
    // Forgets every entry; the memory stays for the next outline's.
    void clear()
    {
        entries_.clear();
        slots_.clear();
    }
    void reserve(size_t count)
    {
        entries_.reserve(count);
        size_t size = 64;
        while (size < 2 * count)
            size *= 2;
        if (size > slots_.size())
            Grow(size);
    }

private:
    size_t Slot(long long key) const
    {
        return static_cast<size_t>((static_cast<unsigned long long>(key) * 0x9E3779B97F4A7C15ull) >> 32) &
               (slots_.size() - 1);
    }
    void Grow(size_t size)
    {
        slots_.assign(size, -1);
        for (size_t e = 0; e < entries_.size(); ++e)
        {
            size_t at = Slot(entries_[e].first);
            while (slots_[at] >= 0)
                at = (at + 1) & (slots_.size() - 1);
            slots_[at] = static_cast<int>(e);
        }
    }
    std::vector<Entry> entries_;
    std::vector<int> slots_;  // an entry's index, or -1; a power of two of them
    bool shared_ = false;
    std::vector<Entry> aside_;
    std::mutex asideLock_;
};

struct Shape
{
    const Staircase* s = nullptr;
    const OutlineShapeOptions* options = nullptr;
    std::vector<V> x;       // adjusted vertices, cyclic, k of them
    std::vector<int> pos;   // their positions in s->q (ascending, unrolled)
    std::vector<double> alpha;
    // Flags a byte each: the joins read them for every vertex of every join they try.
    std::vector<unsigned char> corner, noJoin;
    std::vector<unsigned char> byAlpha;  // corners by the alpha test alone
    int k = 0;

    const V& X(int i) const { return x[static_cast<size_t>(Wrap(i, k))]; }
    // Position of vertex i in the staircase, counted on from q[0] over the turns.
    int Pos(int i) const
    {
        const int w = Wrap(i, k);
        return pos[static_cast<size_t>(w)] + (w == i ? 0 : s->n * ((i - w) / k));
    }
    const V& Q(int p) const { return s->q[static_cast<size_t>(Wrap(p, s->n))]; }
    V M(int i) const { return Mid(X(i), X(i + 1)); }  // middle of the edge from vertex i to i + 1
    double Turn(int i) const { return Cross(X(i) - X(i - 1), X(i + 1) - X(i)); }
    double Angle(int i) const
    {
        const V a = X(i) - X(i - 1), b = X(i + 1) - X(i);
        return std::fabs(std::atan2(Cross(a, b), Dot(a, b)));
    }

    void Classify(double alphaMax)
    {
        alpha.assign(static_cast<size_t>(k), 0.0);
        corner.assign(static_cast<size_t>(k), false);
        byAlpha.assign(static_cast<size_t>(k), false);
        for (int i = 0; i < k; ++i)
        {
            const V a = X(i - 1), b = X(i), c = X(i + 1);
            const V ac = c - a;
            const double len = Norm(ac);
            if (!(len > 0.0))
            {
                corner[static_cast<size_t>(i)] = true;
                continue;
            }
            const double dist = std::fabs(Cross(ac, b - a)) / len;
            const double dd = dist / ((std::fabs(ac.x) + std::fabs(ac.y)) / len);
            double al = dd > 1.0 ? (1.0 - 1.0 / dd) / 0.75 : 0.0;
            if (al > alphaMax)
                corner[static_cast<size_t>(i)] = byAlpha[static_cast<size_t>(i)] = true;
            // A sharp turn between a long edge and a short one (the end of a thin bar, the
            // tip of a leaf) is a corner too: rounded, it would bend half the long edge.
            const V ab = b - a, bc = c - b;
            const double lab = Norm(ab), lbc = Norm(bc);
            const double turn = Dot(ab, bc);
            // Not where the short edge leads to a turn the other way, when straight joins are
            // offered: that is a step of a staircase (a one-pixel line of gentle slope), which
            // the alpha test judges, and a straight join may then cross.
            const bool step = straightJoins && (lab < lbc ? Turn(i - 1) : Turn(i + 1)) * Turn(i) < 0.0;
            // Nor, for curves, at the end of a line a pixel or so wide: its end is rounded,
            // as the stroke's own end is, where the rounding keeps the end pixel (else the
            // repair makes it a corner); but for a long straight side, which the rounding
            // from its middle would taper.
            const bool lineEnd =
                options->curves && std::min(lab, lbc) <= kLineEndEdge && std::max(lab, lbc) <= kLineEndSide;
            if (!step && !lineEnd && turn < kSharpTurnCos * lab * lbc && std::max(lab, lbc) > kEdgeRatio * std::min(lab, lbc))
                corner[static_cast<size_t>(i)] = true, byAlpha[static_cast<size_t>(i)] = false;
            // So is a turn of a right angle or more between edges of three pixels or longer: a
            // small box is drawn as a box (a curve that round would span a whole circle of
            // its own size). Curves leave an oblique turn to the alpha test: the boxes of a
            // bitmap lie along its axes, and a stroke's bend at a slant is drawn round (a
            // corner there costs a piece a side). A polygon keeps every such turn, which
            // costs it nothing.
            if (turn < kRightTurnCos * lab * lbc && std::min(lab, lbc) >= kBoxEdge &&
                (!options->curves || (AlongAxis(ab) && AlongAxis(bc))))
                corner[static_cast<size_t>(i)] = true, byAlpha[static_cast<size_t>(i)] = false;
            al = std::clamp(al, 0.55, 1.0);
            alpha[static_cast<size_t>(i)] = al;
        }
    }

    // Per vertex, its rounded piece's area about q[0] and its middle point, which every
    // join over it needs.
    std::vector<double> area0;
    std::vector<V> apex;
    // Per vertex, Turn and Angle: the joins read them for every pair of vertices they try.
    std::vector<double> turnAt, angleAt;
    struct Join
    {
        bool ok = false;
        bool lost = false;  // within the tolerance, but the curve loses a thin pixel
        bool judged = true;  // whether ok and lost tell of the fitted curve yet (see JoinsFrom)
        bool measured = true;  // whether ok, piece and penalty are JoinPieces' yet (see JoinsFrom)
        Piece piece;
        double penalty = 0.0;
    };
    // A straight join keeps its penalty alone: its piece is the segment between the middles
    // of the edges at its ends, drawn again from them (LinePiece) when chosen.
    struct LineJoin
    {
        bool ok = false;
        double penalty = 0.0;
    };
    mutable std::vector<std::vector<Join>> joins;      // per first vertex a, for b = a + 1 on
    mutable std::vector<std::vector<LineJoin>> lines;  // the same for straight joins (StraightJoins)
    mutable std::vector<unsigned char> linesKnown;  // bytes: the joins may be found on several threads
    mutable bool joinsFound = false;                // JoinCurves has found every join it tries
    bool straightJoins = true;  // whether JoinCurves offers them
    mutable PieceCache fitCache;  // FittedPiece
    mutable std::vector<V> drawnScratch, polygonScratch;
    bool judgeJoins = false;  // whether JoinCurves judges its joins' thin pixels
    // Readies the tables above for the joins; those of a long outline (from
    // options->shareChecksFrom vertices) are filled as shared tasks, a vertex at a time.
    void Prepare();

    // The straight piece over vertices i .. j: from the middle of the edge before i to the
    // middle of the edge after j.
    Piece LinePiece(int i, int j) const
    {
        Piece p;
        const V p0 = M(i - 1), p3 = M(j), d = p3 - p0;
        p.first = i;
        p.last = j;
        p.straight = true;
        p.p[0] = p0;
        p.p[1] = p0 + d * (1.0 / 3.0);
        p.p[2] = p0 + d * (2.0 / 3.0);
        p.p[3] = p3;
        return p;
    }

    Piece Single(int i) const
    {
        Piece p;
        p.first = p.last = i;
        p.corner = corner[static_cast<size_t>(Wrap(i, k))];
        const V b = X(i), m0 = M(i - 1), m1 = M(i);
        const double al = alpha[static_cast<size_t>(Wrap(i, k))];
        p.p[0] = m0;
        p.p[3] = m1;
        if (p.corner)
            p.p[1] = p.p[2] = b;
        else
        {
            p.p[1] = m0 + (b - m0) * al;
            p.p[2] = m1 + (b - m1) * al;
        }
        return p;
    }
};

// Whether other threads of the region may take work shared out: alone, sharing would only
// cost its own bookkeeping, and joins found ahead would be joins the search may pass over.
inline bool OthersMayHelp()
{
    return omp_get_num_threads() > 1;
}

// A piece by its first and last vertex: the pieces of a round have distinct keys, and a
// span is a curved join or a straight one, never both.
inline long long PieceKey(const Shape& sh, const Piece& p)
{
    return static_cast<long long>(p.first) * (2 * sh.k + 2) + p.last;
}

} // namespace outline_shape
