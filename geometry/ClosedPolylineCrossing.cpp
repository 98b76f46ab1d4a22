#include "geometry/ClosedPolylineCrossing.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>

#include "geometry/ExactOrientation.h"

namespace
{
// The polyline without repeated points: vertex i, edge i from vertex i to vertex i + 1. Its
// points live in storage the caller lends, so that a thread checking outline after outline
// reuses one buffer.
class Loop
{
public:
    Loop(const std::vector<C2DPoint>& points, std::vector<C2DPoint>& storage) : m_v(storage)
    {
        m_v.clear();
        for (const C2DPoint& p : points)
            if (m_v.empty() || !(p == m_v.back()))
                m_v.push_back(p);
        while (m_v.size() > 1 && m_v.back() == m_v.front())
            m_v.pop_back();
    }
    int Size() const { return static_cast<int>(m_v.size()); }
    // Vertex i for i from -n to 2n - 1.
    const C2DPoint& At(int i) const
    {
        const int n = Size();
        return m_v[static_cast<size_t>(i < 0 ? i + n : i >= n ? i - n : i)];
    }
    bool Safe() const
    {
        return std::all_of(m_v.begin(), m_v.end(), [](const C2DPoint& p) { return IsExactOrientationSafe(p); });
    }

private:
    std::vector<C2DPoint>& m_v;
};

// An axis-aligned box; edges whose boxes do not meet share no point.
struct Box
{
    double x0, y0, x1, y1;
};

bool Meet(const Box& a, const Box& b)
{
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// p, on the line through a and b, lies on the closed segment from a to b.
bool Within(const C2DPoint& a, const C2DPoint& b, const C2DPoint& p)
{
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// The rays from t through a and through b point the same way.
bool SameRay(const C2DPoint& t, const C2DPoint& a, const C2DPoint& b)
{
    return OrientationSign(t, a, b) == 0 && (a.x - t.x) * (b.x - t.x) + (a.y - t.y) * (b.y - t.y) > 0.0;
}

// The ray from t through d lies strictly inside the turn counter-clockwise from the ray
// through r1 to the ray through r2.
bool InsideTurn(const C2DPoint& t, const C2DPoint& r1, const C2DPoint& r2, const C2DPoint& d)
{
    const int o12 = OrientationSign(t, r1, r2);
    if (o12 > 0)
        return OrientationSign(t, r1, d) > 0 && OrientationSign(t, d, r2) > 0;
    if (o12 < 0)
        return !(OrientationSign(t, r2, d) >= 0 && OrientationSign(t, d, r1) >= 0);
    return OrientationSign(t, r1, d) > 0;  // a straight passage: its left half-plane
}

// The passages p1 -> t -> n1 and p2 -> t -> n2 cross at t: the second comes in on one side of
// the first and leaves on the other, or runs along it.
bool PassagesCross(const C2DPoint& t, const C2DPoint& p1, const C2DPoint& n1, const C2DPoint& p2,
                   const C2DPoint& n2)
{
    const C2DPoint* rays[4] = {&p1, &n1, &p2, &n2};
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (SameRay(t, *rays[i], *rays[j]))
                return true;
    return InsideTurn(t, n1, p1, p2) != InsideTurn(t, n1, p1, n2);
}

// Edges i and j, neither next to the other and their boxes meeting, cross.
bool EdgesCross(const Loop& loop, int i, int j)
{
    const C2DPoint &a = loop.At(i), &b = loop.At(i + 1), &c = loop.At(j), &d = loop.At(j + 1);
    const int o1 = OrientationSign(a, b, c), o2 = OrientationSign(a, b, d);
    const int o3 = OrientationSign(c, d, a), o4 = OrientationSign(c, d, b);
    if (o1 * o2 < 0 && o3 * o4 < 0)
        return true;
    if (o1 * o2 > 0 || o3 * o4 > 0)
        return false;
    if (o1 == 0 && o2 == 0)
    {
        // On one line: apart, meeting at an end, or overlapping along a length.
        int shared = 0;
        C2DPoint first;
        for (const C2DPoint* p : {&a, &b})
            if (Within(c, d, *p))
                first = *p, ++shared;
        for (const C2DPoint* p : {&c, &d})
            if (Within(a, b, *p) && !(shared > 0 && *p == first))
                ++shared;
        if (shared > 1)
            return true;
    }
    // A touch: an end of one edge lies on the other. The passage through a vertex is its two
    // edges; through the inside of an edge, that edge.
    const int edges[2][2] = {{i, j}, {j, i}};
    for (const auto& pair : edges)
    {
        const int e = pair[0], f = pair[1];
        const C2DPoint &f0 = loop.At(f), &f1 = loop.At(f + 1);
        for (const int v : {e, e + 1})
        {
            const C2DPoint& t = loop.At(v);
            if (OrientationSign(f0, f1, t) != 0 || !Within(f0, f1, t))
                continue;
            const int w = t == f0 ? f : t == f1 ? f + 1 : -1;
            const C2DPoint& p2 = w >= 0 ? loop.At(w - 1) : f0;
            const C2DPoint& n2 = w >= 0 ? loop.At(w + 1) : f1;
            if (PassagesCross(t, loop.At(v - 1), loop.At(v + 1), p2, n2))
                return true;
        }
    }
    return false;
}

// Storage a check borrows: the points without repeats, the box of each edge and the tree's
// nodes.
struct Scratch
{
    std::vector<C2DPoint> points;
    std::vector<Box> edges;
    struct Node
    {
        Box box;
        int lo, hi, left, right;  // children: -1 for a leaf
    };
    std::vector<Node> nodes;
};

// The edges in a tree of boxes over stretches of the polyline: the edges of a stretch lie near
// one another, so the boxes of stretches are small and meet only where the polyline comes
// near itself. Each node covers the edges [lo, hi). Only edges whose boxes meet go to the
// exact test.
class EdgeTree
{
public:
    EdgeTree(const Loop& loop, Scratch& scratch)
        : m_loop(loop), m_n(loop.Size()), m_edges(scratch.edges), m_nodes(scratch.nodes)
    {
        m_edges.resize(static_cast<size_t>(m_n));
        for (int i = 0; i < m_n; ++i)
        {
            const C2DPoint &a = loop.At(i), &b = loop.At(i + 1);
            m_edges[static_cast<size_t>(i)] = Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                                  std::max(a.y, b.y)};
        }
        m_nodes.clear();
        m_nodes.reserve(static_cast<size_t>(2 * (m_n / kLeaf + 1)));
        Build(0, m_n);
    }

    bool Crosses() const { return SelfCrosses(0); }

    // SelfCrosses(0) as the OR of independent checks, which share runs.
    bool Crosses(const CrossingChecksRunner& share) const
    {
        const std::vector<Check> checks = Checks();
        std::atomic<bool> found{false};
        share(static_cast<int>(checks.size()), [&](int lo, int hi) {
            for (int k = lo; k < hi && !found.load(std::memory_order_relaxed); ++k)
            {
                const Check& c = checks[static_cast<size_t>(k)];
                if (c.b < 0 ? SelfCrosses(c.a) : PairCrosses(c.a, c.b))
                    found.store(true, std::memory_order_relaxed);
            }
        });
        return found.load();
    }

private:
    static constexpr int kLeaf = 8;
    using Node = Scratch::Node;

    // SelfCrosses(a) when b < 0, else PairCrosses(a, b).
    struct Check
    {
        int a, b;
    };

    // Checks whose OR is SelfCrosses(0): each step opens every check one level, as the
    // recursion would, until there are enough of them or none opens further.
    std::vector<Check> Checks() const
    {
        constexpr size_t kEnough = 256;
        std::vector<Check> checks{{0, -1}}, opened;
        for (bool grew = true; grew && checks.size() < kEnough;)
        {
            grew = false;
            opened.clear();
            for (const Check& c : checks)
            {
                const Node& a = m_nodes[static_cast<size_t>(c.a)];
                if (c.b < 0)
                {
                    if (a.left < 0)
                        opened.push_back(c);
                    else
                        opened.insert(opened.end(), {{a.left, -1}, {a.right, -1}, {a.left, a.right}}), grew = true;
                    continue;
                }
                const Node& b = m_nodes[static_cast<size_t>(c.b)];
                if (!Meet(a.box, b.box))
                    continue;
                if (a.left < 0 && b.left < 0)
                    opened.push_back(c);
                else if (b.left < 0 || (a.left >= 0 && a.hi - a.lo >= b.hi - b.lo))
                    opened.insert(opened.end(), {{a.left, c.b}, {a.right, c.b}}), grew = true;
                else
                    opened.insert(opened.end(), {{c.a, b.left}, {c.a, b.right}}), grew = true;
            }
            checks.swap(opened);
        }
        return checks;
    }

    int Build(int lo, int hi)
    {
        const int id = static_cast<int>(m_nodes.size());
        m_nodes.push_back(Node{m_edges[static_cast<size_t>(lo)], lo, hi, -1, -1});
        if (hi - lo <= kLeaf)
        {
            Box box = m_edges[static_cast<size_t>(lo)];
            for (int i = lo + 1; i < hi; ++i)
            {
                const Box& e = m_edges[static_cast<size_t>(i)];
                box.x0 = std::min(box.x0, e.x0), box.x1 = std::max(box.x1, e.x1);
                box.y0 = std::min(box.y0, e.y0), box.y1 = std::max(box.y1, e.y1);
            }
            m_nodes[static_cast<size_t>(id)].box = box;
            return id;
        }
        const int mid = lo + (hi - lo) / 2;
        const int left = Build(lo, mid);
        const int right = Build(mid, hi);
        const Box& a = m_nodes[static_cast<size_t>(left)].box;
        const Box& b = m_nodes[static_cast<size_t>(right)].box;
        Node& node = m_nodes[static_cast<size_t>(id)];
        node.box = Box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
        node.left = left, node.right = right;
        return id;
    }

    bool Neighbours(int i, int j) const
    {
        const int d = std::abs(i - j);
        return d == 1 || d == m_n - 1;
    }

    // Edges i and j, not neighbours, cross: their boxes first, the exact test if they meet.
    bool PairOfEdgesCrosses(int i, int j) const
    {
        return Meet(m_edges[static_cast<size_t>(i)], m_edges[static_cast<size_t>(j)]) && EdgesCross(m_loop, i, j);
    }

    bool SelfCrosses(int id) const
    {
        const Node& node = m_nodes[static_cast<size_t>(id)];
        if (node.left < 0)
        {
            for (int i = node.lo; i < node.hi; ++i)
                for (int j = i + 2; j < node.hi; ++j)
                    if (!Neighbours(i, j) && PairOfEdgesCrosses(i, j))
                        return true;
            return false;
        }
        return SelfCrosses(node.left) || SelfCrosses(node.right) || PairCrosses(node.left, node.right);
    }

    // The edges of [lo, hi) whose boxes meet `box`, into near; how many.
    int EdgesNear(int lo, int hi, const Box& box, int* near) const
    {
        int count = 0;
        for (int i = lo; i < hi; ++i)
            if (Meet(m_edges[static_cast<size_t>(i)], box))
                near[count++] = i;
        return count;
    }

    // Two leaves: only the edges of each that reach into the other's box can meet an edge of
    // the other, a few of them where two stretches join.
    bool LeavesCross(const Node& a, const Node& b) const
    {
        int nearA[kLeaf], nearB[kLeaf];
        const int countA = EdgesNear(a.lo, a.hi, b.box, nearA);
        if (countA == 0)
            return false;
        const int countB = EdgesNear(b.lo, b.hi, a.box, nearB);
        for (int x = 0; x < countA; ++x)
            for (int y = 0; y < countB; ++y)
                if (!Neighbours(nearA[x], nearB[y]) && PairOfEdgesCrosses(nearA[x], nearB[y]))
                    return true;
        return false;
    }

    bool PairCrosses(int ia, int ib) const
    {
        const Node& a = m_nodes[static_cast<size_t>(ia)];
        const Node& b = m_nodes[static_cast<size_t>(ib)];
        if (!Meet(a.box, b.box))
            return false;
        if (a.left < 0 && b.left < 0)
            return LeavesCross(a, b);
        if (b.left < 0 || (a.left >= 0 && a.hi - a.lo >= b.hi - b.lo))
            return PairCrosses(a.left, ib) || PairCrosses(a.right, ib);
        return PairCrosses(ia, b.left) || PairCrosses(ia, b.right);
    }

    const Loop& m_loop;
    int m_n;
    std::vector<Box>& m_edges;
    std::vector<Node>& m_nodes;
};

// The polyline turns straight back at vertex i.
bool Folds(const Loop& loop, int i)
{
    const C2DPoint &a = loop.At(i - 1), &b = loop.At(i), &c = loop.At(i + 1);
    return OrientationSign(a, b, c) == 0 && (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) < 0.0;
}

// What the loop's own points decide before any pair of edges is tested: 1 when it crosses
// (points no exact test can take, or a fold), 0 when it is too short to, -1 when its pairs decide.
int DecidedBeforePairs(const Loop& loop)
{
    if (!loop.Safe())
        return 1;
    const int n = loop.Size();
    if (n < 3)
        return 0;
    for (int i = 0; i < n; ++i)
        if (Folds(loop, i))
            return 1;
    return -1;
}
}  // namespace

bool ClosedPolylineCrossesItself(const std::vector<C2DPoint>& points)
{
    return ClosedPolylineCrossesItself(points, nullptr);
}

bool ClosedPolylineCrossesItself(const std::vector<C2DPoint>& points, const CrossingChecksRunner& share)
{
    // Each thread keeps one scratch for the outlines it checks one after another; a check
    // that starts while the thread's scratch is in use (a shared check's runner may run
    // other work here) takes its own.
    static thread_local Scratch kept;
    static thread_local bool keptInUse = false;
    Scratch own;
    const bool borrow = !keptInUse;
    Scratch& scratch = borrow ? kept : own;
    struct Release
    {
        bool active;
        ~Release()
        {
            if (active)
                keptInUse = false;
        }
    } release{borrow};
    keptInUse = true;
    const Loop loop(points, scratch.points);
    if (const int answer = DecidedBeforePairs(loop); answer >= 0)
        return answer != 0;
    const EdgeTree tree(loop, scratch);
    return share ? tree.Crosses(share) : tree.Crosses();
}

bool ClosedPolylineCrossesItselfByAllPairs(const std::vector<C2DPoint>& points)
{
    std::vector<C2DPoint> storage;
    const Loop loop(points, storage);
    if (const int answer = DecidedBeforePairs(loop); answer >= 0)
        return answer != 0;
    const int n = loop.Size();
    for (int i = 0; i < n; ++i)
        for (int j = i + 2; j < n; ++j)
            if (!(i == 0 && j == n - 1) && EdgesCross(loop, i, j))
                return true;
    return false;
}
