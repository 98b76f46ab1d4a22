#include "bench/centreline_kinds.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace
{
constexpr double kPi = 3.14159265358979323846;

using Poly = std::vector<QPointF>;

class Canvas
{
public:
    Canvas(QImage& image, std::mt19937& rng, std::vector<KindShape>* truth) : m_rng(rng), m_truth(truth)
    {
        m_painter.begin(&image);
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setBrush(Qt::NoBrush);
    }

    double Unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(m_rng); }
    double Uniform(double a, double b) { return a + (b - a) * Unit(); }
    int Pick(int n) { return std::min(n - 1, static_cast<int>(Unit() * n)); }
    template <class T>
    T PickOf(const std::vector<T>& v)
    {
        return v[static_cast<size_t>(Pick(static_cast<int>(v.size())))];
    }

    // Put axis-parallel strokes on the pixel grid, so that the pixels filled have the
    // drawn line in their middle: odd widths centred on pixel centres, even ones on
    // pixel edges (a line between the two would leave its ink half a pixel to one side).
    void SetSnap(bool snap) { m_snap = snap; }

    // A polyline (closed when its last point repeats its first) in one pen.
    void Polyline(Poly p, double width, Qt::PenCapStyle cap = Qt::FlatCap, Qt::PenJoinStyle join = Qt::MiterJoin)
    {
        if (p.empty())
            return;
        if (m_snap)
        {
            const bool odd = static_cast<int>(std::lround(width)) % 2 == 1;
            for (QPointF& q : p)
                q = odd ? QPointF(std::floor(q.x()) + 0.5, std::floor(q.y()) + 0.5)
                        : QPointF(std::round(q.x()), std::round(q.y()));
        }
        QPen pen(Qt::black, width, Qt::SolidLine, cap, join);
        m_painter.setPen(pen);
        QPainterPath path(p[0]);
        for (size_t i = 1; i < p.size(); ++i)
            path.lineTo(p[i]);
        if (p.size() > 2 && p.front() == p.back())
            path.closeSubpath();
        if (p.size() == 1)
            m_painter.drawPoint(p[0]);
        else
            m_painter.drawPath(path);
        Record(p.size() == 2 ? "line" : "path", width, p);
    }

    void Line(const QPointF& a, const QPointF& b, double width, Qt::PenCapStyle cap = Qt::FlatCap)
    {
        Polyline({a, b}, width, cap);
    }

    void Circle(const QPointF& c, double r, double width)
    {
        m_painter.setPen(QPen(Qt::black, width));
        m_painter.drawEllipse(c, r, r);
        if (!m_truth)
            return;
        KindShape s;
        s.kind = "circle";
        s.width = width;
        s.cx = c.x();
        s.cy = c.y();
        s.r = r;
        m_truth->push_back(std::move(s));
    }

    // A stroke whose width changes along it: round-capped pieces of about a pixel,
    // each in the width at its middle; the truth is the whole path at its mean width.
    void VaryingStroke(const Poly& p, const std::function<double(double)>& widthAt)
    {
        double total = 0.0;
        for (size_t i = 1; i < p.size(); ++i)
            total += std::hypot(p[i].x() - p[i - 1].x(), p[i].y() - p[i - 1].y());
        double walked = 0.0, sum = 0.0;
        int count = 0;
        for (size_t i = 1; i < p.size(); ++i)
        {
            const double len = std::hypot(p[i].x() - p[i - 1].x(), p[i].y() - p[i - 1].y());
            const double w = widthAt(total > 0 ? (walked + 0.5 * len) / total : 0.0);
            m_painter.setPen(QPen(Qt::black, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            m_painter.drawLine(p[i - 1], p[i]);
            walked += len;
            sum += w;
            ++count;
        }
        Record("path", count ? sum / count : widthAt(0.5), p);
    }

    void Record(const char* kind, double width, const Poly& p)
    {
        if (!m_truth)
            return;
        KindShape s;
        s.kind = kind;
        s.width = width;
        s.points = p;
        m_truth->push_back(std::move(s));
    }

    QPainter& Painter() { return m_painter; }

private:
    QPainter m_painter;
    std::mt19937& m_rng;
    std::vector<KindShape>* m_truth;
    bool m_snap = false;
};

// Points of an elliptic arc every half pixel or less, angles in radians, y down.
Poly ArcPoints(double cx, double cy, double rx, double ry, double a0, double a1)
{
    const double len = std::max(rx, ry) * std::fabs(a1 - a0);
    const int n = std::max(4, static_cast<int>(std::ceil(len * 2.0)));
    Poly p;
    for (int k = 0; k <= n; ++k)
    {
        const double a = a0 + (a1 - a0) * k / n;
        p.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    return p;
}

// A cubic from a through controls b, c to d, every half pixel or less.
void AppendCubic(Poly& p, const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d)
{
    const double len = std::hypot(b.x() - a.x(), b.y() - a.y()) + std::hypot(c.x() - b.x(), c.y() - b.y()) +
                       std::hypot(d.x() - c.x(), d.y() - c.y());
    const int n = std::max(4, static_cast<int>(std::ceil(len * 2.0)));
    for (int k = p.empty() ? 0 : 1; k <= n; ++k)
    {
        const double t = static_cast<double>(k) / n, u = 1.0 - t;
        p.push_back(a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t));
    }
}

// ---- single-stroke lettering ----
// A glyph is a list of strokes in a box 0.6 wide and 1 high (y down); the arcs are
// sampled finely enough for glyphs up to about 60 px high.
using Glyph = std::vector<Poly>;

Poly P(std::initializer_list<std::pair<double, double>> pts)
{
    Poly p;
    for (const auto& [x, y] : pts)
        p.emplace_back(x, y);
    return p;
}

Poly Deg(double cx, double cy, double rx, double ry, double d0, double d1)
{
    return ArcPoints(cx, cy, rx, ry, d0 * kPi / 180.0, d1 * kPi / 180.0);
}

Poly Join(Poly a, const Poly& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::map<char, Glyph>& Glyphs()
{
    static const std::map<char, Glyph> glyphs = {
        {'0', {Deg(0.3, 0.5, 0.3, 0.5, 0, 360)}},
        {'1', {P({{0.12, 0.2}, {0.33, 0.0}, {0.33, 1.0}})}},
        {'2', {Join(Deg(0.3, 0.28, 0.28, 0.28, -170, 20), P({{0.0, 1.0}, {0.6, 1.0}}))}},
        {'3', {Join(Deg(0.3, 0.25, 0.26, 0.25, -160, 90), Deg(0.3, 0.75, 0.29, 0.25, -90, 160))}},
        {'4', {P({{0.45, 1.0}, {0.45, 0.0}, {0.0, 0.68}, {0.6, 0.68}})}},
        {'7', {P({{0.0, 0.0}, {0.6, 0.0}, {0.18, 1.0}})}},
        {'8', {Deg(0.3, 0.24, 0.24, 0.24, 0, 360), Deg(0.3, 0.74, 0.29, 0.26, 0, 360)}},
        {'A', {P({{0.0, 1.0}, {0.3, 0.0}, {0.6, 1.0}}), P({{0.1, 0.66}, {0.5, 0.66}})}},
        {'C', {Deg(0.32, 0.5, 0.32, 0.5, 40, 320)}},
        {'D', {Join(P({{0.0, 1.0}, {0.0, 0.0}, {0.22, 0.0}}),
                    Join(Deg(0.22, 0.5, 0.38, 0.5, -90, 90), P({{0.0, 1.0}})))}},
        {'E', {P({{0.55, 0.0}, {0.0, 0.0}, {0.0, 1.0}, {0.55, 1.0}}), P({{0.0, 0.5}, {0.42, 0.5}})}},
        {'F', {P({{0.55, 0.0}, {0.0, 0.0}, {0.0, 1.0}}), P({{0.0, 0.5}, {0.42, 0.5}})}},
        {'H', {P({{0.0, 0.0}, {0.0, 1.0}}), P({{0.6, 0.0}, {0.6, 1.0}}), P({{0.0, 0.5}, {0.6, 0.5}})}},
        {'L', {P({{0.0, 0.0}, {0.0, 1.0}, {0.55, 1.0}})}},
        {'O', {Deg(0.3, 0.5, 0.3, 0.5, 0, 360)}},
        {'P', {Join(Join(P({{0.0, 1.0}, {0.0, 0.0}, {0.3, 0.0}}), Deg(0.3, 0.27, 0.27, 0.27, -90, 90)),
                    P({{0.0, 0.54}}))}},
        {'R', {Join(Join(P({{0.0, 1.0}, {0.0, 0.0}, {0.3, 0.0}}), Deg(0.3, 0.27, 0.27, 0.27, -90, 90)),
                    P({{0.0, 0.54}})),
               P({{0.28, 0.54}, {0.6, 1.0}})}},
        {'T', {P({{0.0, 0.0}, {0.6, 0.0}}), P({{0.3, 0.0}, {0.3, 1.0}})}},
        {'X', {P({{0.0, 0.0}, {0.6, 1.0}}), P({{0.6, 0.0}, {0.0, 1.0}})}},
        {'+', {P({{0.3, 0.2}, {0.3, 0.8}}), P({{0.0, 0.5}, {0.6, 0.5}})}},
        {'-', {P({{0.08, 0.5}, {0.52, 0.5}})}},
        {'.', {P({{0.1, 1.0}})}},
        {',', {P({{0.12, 0.95}, {0.04, 1.15}})}},
    };
    return glyphs;
}

// Writes the text from (x, y) (top left) at the cap height; answers the x after it.
double Text(Canvas& cv, const std::string& text, double x, double y, double height, double width)
{
    for (char ch : text)
    {
        auto it = Glyphs().find(ch);
        if (it == Glyphs().end())
        {
            x += 0.6 * height;
            continue;
        }
        for (const Poly& stroke : it->second)
        {
            Poly p;
            for (const QPointF& q : stroke)
                p.emplace_back(x + q.x() * height, y + q.y() * height);
            cv.Polyline(p, width, Qt::RoundCap, Qt::RoundJoin);
        }
        const bool narrow = ch == '.' || ch == ',' || ch == '1';
        x += (narrow ? 0.35 : 0.6) * height + 0.3 * height + width;
    }
    return x;
}

std::string RandomWord(Canvas& cv, int letters)
{
    static const std::string alphabet = "0123478ACDEFHLOPRTX+-.,";
    std::string s;
    for (int i = 0; i < letters; ++i)
        s += alphabet[static_cast<size_t>(cv.Pick(static_cast<int>(alphabet.size())))];
    return s;
}

// ---- the kinds ----
// Everything is drawn inside the box (x0, y0)-(x1, y1).
struct Box
{
    double x0, y0, x1, y1;
    double W() const { return x1 - x0; }
    double H() const { return y1 - y0; }
};

void DrawText(Canvas& cv, const Box& b)
{
    const std::vector<double> widths = {1, 2, 3, 5};
    double y = b.y0 + 10;
    while (true)
    {
        const double w = cv.PickOf(widths);
        const double h = std::round(w * cv.Uniform(5.0, 8.0) + 8.0);
        if (y + 1.3 * h > b.y1 - 5)
            break;
        double x = b.x0 + 10 + cv.Uniform(0, 20);
        while (true)
        {
            const std::string word = RandomWord(cv, 2 + cv.Pick(5));
            const double need = word.size() * (0.9 * h + w);
            if (x + need > b.x1 - 10)
                break;
            x = Text(cv, word, x, y, h, w) + 0.6 * h;
        }
        y += 1.3 * h + 2 * w + 6;
    }
}

// Whether a new stroke of the width along the path would run along ink already drawn
// (lie on it or touch it side by side for a long way) rather than cross it: two
// strokes merged into one blob have no middle of their own to find.
bool RunsAlongInk(const QImage& img, const Poly& path, double w)
{
    auto inkAt = [&](double x, double y) {
        const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
        if (ix < 0 || iy < 0 || ix >= img.width() || iy >= img.height())
            return false;
        return img.constScanLine(iy)[ix] < 128;
    };
    int run = 0, longest = 0, hits = 0;
    for (size_t i = 1; i + 1 < path.size(); ++i)
    {
        const QPointF d = path[i + 1] - path[i - 1];
        const double len = std::hypot(d.x(), d.y());
        if (len <= 0.0)
            continue;
        const double nx = -d.y() / len, ny = d.x() / len;
        bool any = false;
        for (double off : {-0.5 * w - 1.0, 0.0, 0.5 * w + 1.0})
            any = any || inkAt(path[i].x() + nx * off, path[i].y() + ny * off);
        run = any ? run + 1 : 0;
        longest = std::max(longest, run);
        hits += any;
    }
    // Samples are half a pixel apart: a crossing at a good angle touches ink for about
    // the other stroke's width (at most 30 px).
    return longest > 2 * 45 || hits > static_cast<int>(0.15 * path.size());
}

void DrawHand(Canvas& cv, const Box& b, double inkShare, const QImage& img)
{
    // Stroke count from the area: enough for the ink share at the mean width.
    const double area = b.W() * b.H();
    const int strokes = std::max(4, static_cast<int>(area * inkShare / (12.0 * 250.0)));
    for (int i = 0; i < strokes; ++i)
    {
        const double w = std::exp(cv.Uniform(std::log(3.0), std::log(30.0)));
        // A smooth free-hand curve: a chain of cubics whose turns stay gentle for the
        // width, so that the stroke never doubles back inside itself.
        const double step = std::max(8.0 * w, 60.0);
        QPointF p(cv.Uniform(b.x0 + w, b.x1 - w), cv.Uniform(b.y0 + w, b.y1 - w));
        double a = cv.Uniform(0, 2 * kPi);
        const int pieces = 1 + cv.Pick(3);
        Poly path;
        for (int k = 0; k < pieces; ++k)
        {
            const double a1 = a + cv.Uniform(-0.9, 0.9);
            const double len = step * cv.Uniform(1.0, 2.0);
            const QPointF q(p.x() + len * std::cos(a1), p.y() + len * std::sin(a1));
            const double a2 = a1 + cv.Uniform(-0.7, 0.7);
            const QPointF c1(p.x() + len / 3 * std::cos(a), p.y() + len / 3 * std::sin(a));
            const QPointF c2(q.x() - len / 3 * std::cos(a2), q.y() - len / 3 * std::sin(a2));
            AppendCubic(path, p, c1, c2, q);
            p = q;
            a = a2;
        }
        // Keep it inside the box (the truth beyond the border is not traceable).
        bool inside = true;
        for (const QPointF& q : path)
            inside = inside && q.x() > b.x0 + w && q.x() < b.x1 - w && q.y() > b.y0 + w && q.y() < b.y1 - w;
        if (!inside || RunsAlongInk(img, path, w))
            continue;
        if (cv.Unit() < 0.3)
        {
            const double phase = cv.Uniform(0, 2 * kPi);
            cv.VaryingStroke(path, [=](double t) { return w * (1.0 + 0.25 * std::sin(phase + 2 * kPi * t)); });
        }
        else
        {
            cv.Polyline(path, w, Qt::RoundCap, Qt::RoundJoin);
        }
    }
}

void DrawClose(Canvas& cv, const Box& b)
{
    const std::vector<double> widths = {1, 2, 3, 5};
    const int groups = static_cast<int>(b.W() * b.H() / 30000.0);
    for (int i = 0; i < groups; ++i)
    {
        const double w = cv.PickOf(widths);
        const double kind = cv.Unit();
        const double x = cv.Uniform(b.x0 + 60, b.x1 - 160), y = cv.Uniform(b.y0 + 60, b.y1 - 160);
        if (kind < 0.45)
        {
            // Parallel strokes 1-3 px apart (paper between them).
            const double gap = 1 + cv.Pick(3);
            const double a = cv.Unit() < 0.5 ? (cv.Unit() < 0.5 ? 0.0 : kPi / 2) : cv.Uniform(0, kPi);
            const double len = cv.Uniform(40, 110);
            const double ux = std::cos(a), uy = std::sin(a);
            const int lines = 2 + cv.Pick(2);
            cv.SetSnap(a == 0.0 || a == kPi / 2);
            for (int k = 0; k < lines; ++k)
            {
                const double off = k * (w + gap);
                const QPointF from(x - uy * off, y + ux * off);
                cv.Line(from, QPointF(from.x() + ux * len, from.y() + uy * len), w);
            }
            cv.SetSnap(false);
        }
        else if (kind < 0.65)
        {
            // Concentric arcs 1-3 px apart.
            const double gap = 1 + cv.Pick(3);
            const double r = cv.Uniform(20, 60);
            const double a0 = cv.Uniform(0, 2 * kPi), sweep = cv.Uniform(1.0, 3.0);
            for (int k = 0; k < 2; ++k)
                cv.Polyline(ArcPoints(x + 50, y + 50, r + k * (w + gap), r + k * (w + gap), a0, a0 + sweep), w);
        }
        else if (kind < 0.8)
        {
            // Two strokes that touch: they meet at a shallow angle and part again.
            const double a = cv.Uniform(0, kPi), d = cv.Uniform(0.08, 0.2);
            const double len = cv.Uniform(60, 120);
            for (double s : {-1.0, 1.0})
            {
                const double t = a + s * d;
                const QPointF c(x + 50, y + 50);
                cv.Line(QPointF(c.x() - len / 2 * std::cos(t), c.y() - len / 2 * std::sin(t)),
                        QPointF(c.x() + len / 2 * std::cos(t), c.y() + len / 2 * std::sin(t)), w);
            }
        }
        else
        {
            // A sharp tip: a V of one stroke, 20 to 45 degrees.
            const double a = cv.Uniform(0, 2 * kPi), half = cv.Uniform(10, 22.5) * kPi / 180.0;
            const double len = cv.Uniform(50, 100);
            const QPointF tip(x + 50, y + 50);
            cv.Polyline({QPointF(tip.x() + len * std::cos(a - half), tip.y() + len * std::sin(a - half)), tip,
                         QPointF(tip.x() + len * std::cos(a + half), tip.y() + len * std::sin(a + half))},
                        w, Qt::FlatCap, Qt::MiterJoin);
        }
    }
}

// A part view: an outline with a partition (T junctions), holes with centre marks
// (crossings), hatching that stops just short of the outline, dimension lines.
void DrawPart(Canvas& cv, const Box& b)
{
    const std::vector<double> outlineWidths = {2, 3, 5};
    const double w = cv.PickOf(outlineWidths);
    const double x0 = std::round(b.x0), y0 = std::round(b.y0), x1 = std::round(b.x1), y1 = std::round(b.y1);
    // The outline: a rectangle with one corner notched (L junctions of both turns).
    const double nx = std::round(x1 - b.W() * cv.Uniform(0.2, 0.35)), ny = std::round(y0 + b.H() * cv.Uniform(0.2, 0.35));
    cv.Polyline({QPointF(x0, y0), QPointF(nx, y0), QPointF(nx, ny), QPointF(x1, ny), QPointF(x1, y1), QPointF(x0, y1),
                 QPointF(x0, y0)},
                w);
    // A partition from the bottom edge up to the notch (T junctions at both ends).
    const double px = std::round(x0 + b.W() * cv.Uniform(0.35, 0.5));
    cv.Line(QPointF(px, y1), QPointF(px, y0), std::max(1.0, w - 1));
    // Hatching in the left cell: 1-px lines at 45 degrees, ending 1 to 2 px before the
    // outline's and the partition's ink. They fall to the right (y = x + c): Qt's
    // aliased 1-px lines rising to the right come out a pixel off their geometry.
    const double gapToInk = 1 + cv.Pick(2);
    const double hx0 = x0 + w / 2 + gapToInk + 0.5, hx1 = px - (std::max(1.0, w - 1)) / 2 - gapToInk - 0.5;
    const double hy0 = y0 + w / 2 + gapToInk + 0.5, hy1 = y1 - w / 2 - gapToInk - 0.5;
    const double spacing = std::round(cv.Uniform(6, 12));
    for (double c = hy0 - hx1; c < hy1 - hx0; c += spacing)
    {
        // The line y = x + c clipped to the cell.
        const double xa = std::max(hx0, hy0 - c), xb = std::min(hx1, hy1 - c);
        if (xb - xa > 6)
            cv.Line(QPointF(xa, xa + c), QPointF(xb, xb + c), 1);
    }
    // Holes with centre marks in the right cell.
    const double cx = std::round((px + x1) / 2), cy = std::round((ny + y1) / 2);
    const double r = std::round(std::min(x1 - px, y1 - ny) * cv.Uniform(0.15, 0.3));
    cv.Circle(QPointF(cx, cy), r, cv.PickOf(std::vector<double>{1, 2, 3}));
    cv.Line(QPointF(cx - r - 8, cy), QPointF(cx + r + 8, cy), 1);
    cv.Line(QPointF(cx, cy - r - 8), QPointF(cx, cy + r + 8), 1);
    // A dimension line below the part with its extension lines.
    const double dy = y1 + 25;
    if (dy + 10 < b.y1 + 60)
    {
        cv.Line(QPointF(x0, y1 + 6), QPointF(x0, dy + 8), 1);
        cv.Line(QPointF(px, y1 + 6), QPointF(px, dy + 8), 1);
        cv.Line(QPointF(x0, dy), QPointF(px, dy), 1);
    }
}

void DrawCad(Canvas& cv, const Box& b)
{
    // The sheet's frame: a heavy border and a thin inner one.
    cv.SetSnap(true);
    const double m = 12, x0 = std::round(b.x0 + m), y0 = std::round(b.y0 + m);
    const double x1 = std::round(b.x1 - m), y1 = std::round(b.y1 - m);
    cv.Polyline({QPointF(x0, y0), QPointF(x1, y0), QPointF(x1, y1), QPointF(x0, y1), QPointF(x0, y0)}, 5);
    cv.Polyline({QPointF(x0 + 10, y0 + 10), QPointF(x1 - 10, y0 + 10), QPointF(x1 - 10, y1 - 10),
                 QPointF(x0 + 10, y1 - 10), QPointF(x0 + 10, y0 + 10)},
                1);
    // The title block in the bottom right corner: T junctions on the frame and inside.
    const double tw = std::round(b.W() * 0.4), th = std::round(b.H() * 0.12);
    const double tx = x1 - 10 - tw, ty = y1 - 10 - th;
    cv.Line(QPointF(tx, y1 - 10), QPointF(tx, ty), 3);
    cv.Line(QPointF(tx, ty), QPointF(x1 - 10, ty), 3);
    const int rows = 3;
    for (int k = 1; k < rows; ++k)
        cv.Line(QPointF(tx, ty + std::round(th * k / rows)), QPointF(x1 - 10, ty + std::round(th * k / rows)), 1);
    const double split = std::round(tx + tw * 0.35);
    cv.Line(QPointF(split, ty), QPointF(split, y1 - 10), 2);
    for (int k = 0; k < rows; ++k)
    {
        const double rowTop = ty + th * k / rows, rowH = th / rows;
        const double h = std::min(rowH * 0.6, 40.0);
        const double tw2 = h < 16 ? 1 : (h < 26 ? 2 : 3);
        cv.SetSnap(false);
        Text(cv, RandomWord(cv, 3 + cv.Pick(4)), split + 8, rowTop + (rowH - h) / 2, h, tw2);
        cv.SetSnap(true);
    }
    // Part views on a grid above and beside the title block.
    const int gx = 3, gy = 2;
    const double cw = (x1 - x0 - 20) / gx, ch = (ty - y0 - 20) / gy;
    for (int i = 0; i < gx; ++i)
        for (int j = 0; j < gy; ++j)
        {
            const double bx = x0 + 10 + i * cw, by = y0 + 10 + j * ch;
            Box part{bx + cw * cv.Uniform(0.08, 0.15), by + ch * cv.Uniform(0.08, 0.15), bx + cw * cv.Uniform(0.8, 0.9),
                     by + ch * cv.Uniform(0.65, 0.78)};
            DrawPart(cv, part);
        }
    // Long crossing lines through the sheet's views (X junctions with everything).
    cv.Line(QPointF(x0 + 10, std::round(y0 + (ty - y0) * 0.5)), QPointF(x1 - 10, std::round(y0 + (ty - y0) * 0.5)), 1);
    // A label row along the bottom left.
    cv.SetSnap(false);
    Text(cv, RandomWord(cv, 6), x0 + 30, y1 - 60, 30, 3);
}

void DrawKindIn(const std::string& kind, Canvas& cv, const Box& b, const QImage& img)
{
    if (kind == "cad")
        DrawCad(cv, b);
    else if (kind == "hand")
        DrawHand(cv, b, 0.08, img);
    else if (kind == "close")
        DrawClose(cv, b);
    else if (kind == "text")
        DrawText(cv, b);
}
} // namespace

bool IsDrawingKind(const std::string& kind)
{
    return kind == "cad" || kind == "hand" || kind == "close" || kind == "text" || kind == "real";
}

bool DrawKind(const std::string& kind, QImage& grey, std::mt19937& rng, std::vector<KindShape>* truth)
{
    if (!IsDrawingKind(kind))
        return false;
    Canvas cv(grey, rng, truth);
    const double w = grey.width(), h = grey.height();
    if (kind == "real")
    {
        const char* kinds[4] = {"cad", "hand", "close", "text"};
        for (int k = 0; k < 4; ++k)
        {
            const double x = (k % 2) * w / 2, y = (k / 2) * h / 2;
            DrawKindIn(kinds[k], cv, Box{x + 4, y + 4, x + w / 2 - 4, y + h / 2 - 4}, grey);
        }
    }
    else
    {
        DrawKindIn(kind, cv, Box{0, 0, w, h}, grey);
    }
    return true;
}
