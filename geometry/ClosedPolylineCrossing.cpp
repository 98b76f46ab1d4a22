#include "geometry/ClosedPolylineCrossing.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "geometry/ExactOrientation.h"

namespace
{
// The polyline without repeated points: vertex i, edge i from vertex i to vertex i + 1.
class Loop
{
public:
    explicit Loop(const std::vector<C2DPoint>& points)
    {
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
    std::vector<C2DPoint> m_v;
};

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

// Edges i and j, neither next to the other, cross.
bool EdgesCross(const Loop& loop, int i, int j)
{
    const C2DPoint &a = loop.At(i), &b = loop.At(i + 1), &c = loop.At(j), &d = loop.At(j + 1);
    // Edges whose boxes do not meet share no point: most pairs of a stretch's edges.
    if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
        std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y))
        return false;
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

// The edges in a tree of boxes over stretches of the polyline: the edges of a stretch lie near
// one another, so the boxes of stretches are small and meet only where the polyline comes
// near itself. Each node covers the edges [lo, hi).
class EdgeTree
{
public:
    explicit EdgeTree(const Loop& loop) : m_loop(loop), m_n(loop.Size())
    {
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
    struct Node
    {
        double x0, y0, x1, y1;
        int lo, hi, left, right;  // children: -1 for a leaf
    };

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
                if (!Meet(a, b))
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

    static bool Meet(const Node& a, const Node& b)
    {
        return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
    }

    int Build(int lo, int hi)
    {
        const int id = static_cast<int>(m_nodes.size());
        m_nodes.push_back(Node{0.0, 0.0, 0.0, 0.0, lo, hi, -1, -1});
        if (hi - lo <= kLeaf)
        {
            const C2DPoint& p = m_loop.At(lo);
            double x0 = p.x, y0 = p.y, x1 = p.x, y1 = p.y;
            for (int v = lo + 1; v <= hi; ++v)
            {
                const C2DPoint& q = m_loop.At(v);
                x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
                y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
            }
            Node& node = m_nodes[static_cast<size_t>(id)];
            node.x0 = x0, node.y0 = y0, node.x1 = x1, node.y1 = y1;
            return id;
        }
        const int mid = lo + (hi - lo) / 2;
        const int left = Build(lo, mid);
        const int right = Build(mid, hi);
        const Node& a = m_nodes[static_cast<size_t>(left)];
        const Node& b = m_nodes[static_cast<size_t>(right)];
        Node& node = m_nodes[static_cast<size_t>(id)];
        node.x0 = std::min(a.x0, b.x0), node.x1 = std::max(a.x1, b.x1);
        node.y0 = std::min(a.y0, b.y0), node.y1 = std::max(a.y1, b.y1);
        node.left = left, node.right = right;
        return id;
    }

    bool Neighbours(int i, int j) const
    {
        const int d = std::abs(i - j);
        return d == 1 || d == m_n - 1;
    }

    bool SelfCrosses(int id) const
    {
        const Node& node = m_nodes[static_cast<size_t>(id)];
        if (node.left < 0)
        {
            for (int i = node.lo; i < node.hi; ++i)
                for (int j = i + 2; j < node.hi; ++j)
                    if (!Neighbours(i, j) && EdgesCross(m_loop, i, j))
                        return true;
            return false;
        }
        return SelfCrosses(node.left) || SelfCrosses(node.right) || PairCrosses(node.left, node.right);
    }

    bool PairCrosses(int ia, int ib) const
    {
        const Node& a = m_nodes[static_cast<size_t>(ia)];
        const Node& b = m_nodes[static_cast<size_t>(ib)];
        if (!Meet(a, b))
            return false;
        if (a.left < 0 && b.left < 0)
        {
            for (int i = a.lo; i < a.hi; ++i)
                for (int j = b.lo; j < b.hi; ++j)
                    if (!Neighbours(i, j) && EdgesCross(m_loop, i, j))
                        return true;
            return false;
        }
        if (b.left < 0 || (a.left >= 0 && a.hi - a.lo >= b.hi - b.lo))
            return PairCrosses(a.left, ib) || PairCrosses(a.right, ib);
        return PairCrosses(ia, b.left) || PairCrosses(ia, b.right);
    }

    const Loop& m_loop;
    int m_n;
    std::vector<Node> m_nodes;
};

// The polyline turns straight back at vertex i.
bool Folds(const Loop& loop, int i)
{
    const C2DPoint &a = loop.At(i - 1), &b = loop.At(i), &c = loop.At(i + 1);
    return OrientationSign(a, b, c) == 0 && (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) < 0.0;
}
}  // namespace

bool ClosedPolylineCrossesItself(const std::vector<C2DPoint>& points)
{
    return ClosedPolylineCrossesItself(points, nullptr);
}

bool ClosedPolylineCrossesItself(const std::vector<C2DPoint>& points, const CrossingChecksRunner& share)
{
    const Loop loop(points);
    if (!loop.Safe())
        return true;
    const int n = loop.Size();
    if (n < 3)
        return false;
    for (int i = 0; i < n; ++i)
        if (Folds(loop, i))
            return true;
    const EdgeTree tree(loop);
    return share ? tree.Crosses(share) : tree.Crosses();
}
