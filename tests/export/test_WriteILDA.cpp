#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "export/WriteILDA.h"

using namespace qftest;

namespace
{
struct IldaHeader
{
    int format = -1;
    std::string name, company;
    int count = 0, number = 0, total = 0, projector = 0;
};

struct IldaRecord
{
    int x, y;
    int status;
    int r, g, b; // format 5
    int index;   // format 1
    bool Last() const { return (status & 0x80) != 0; }
    bool Blanked() const { return (status & 0x40) != 0; }
};

struct IldaSection
{
    IldaHeader header;
    std::vector<IldaRecord> records;
    std::vector<int> palette; // r, g, b, ...
};

int Be16(const std::string& s, size_t at) { return (static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]); }
int SignedBe16(const std::string& s, size_t at) { return static_cast<int16_t>(static_cast<uint16_t>(Be16(s, at))); }

// Reads every section of an ILDA file; fails the test on a malformed one.
std::vector<IldaSection> ParseIlda(const std::string& data)
{
    std::vector<IldaSection> sections;
    size_t pos = 0;
    while (pos < data.size())
    {
        EXPECT_LE(pos + 32, data.size());
        if (pos + 32 > data.size())
            break;
        IldaSection s;
        EXPECT_EQ(data.substr(pos, 4), "ILDA");
        EXPECT_EQ(data.substr(pos + 4, 3), std::string(3, '\0'));
        s.header.format = static_cast<unsigned char>(data[pos + 7]);
        s.header.name = data.substr(pos + 8, 8);
        s.header.company = data.substr(pos + 16, 8);
        s.header.count = Be16(data, pos + 24);
        s.header.number = Be16(data, pos + 26);
        s.header.total = Be16(data, pos + 28);
        s.header.projector = static_cast<unsigned char>(data[pos + 30]);
        pos += 32;
        const size_t size = s.header.format == 5 ? 8 : s.header.format == 1 ? 6 : 3;
        EXPECT_LE(pos + size * s.header.count, data.size());
        for (int i = 0; i < s.header.count && pos + size <= data.size(); ++i, pos += size)
        {
            if (s.header.format == 2)
            {
                for (int k = 0; k < 3; ++k)
                    s.palette.push_back(static_cast<unsigned char>(data[pos + k]));
                continue;
            }
            IldaRecord r{};
            r.x = SignedBe16(data, pos);
            r.y = SignedBe16(data, pos + 2);
            r.status = static_cast<unsigned char>(data[pos + 4]);
            if (s.header.format == 5)
            {
                r.b = static_cast<unsigned char>(data[pos + 5]);
                r.g = static_cast<unsigned char>(data[pos + 6]);
                r.r = static_cast<unsigned char>(data[pos + 7]);
            }
            else
            {
                r.index = static_cast<unsigned char>(data[pos + 5]);
            }
            s.records.push_back(r);
        }
        sections.push_back(s);
    }
    return sections;
}

// The frame of a true-colour file after checking the frame and closing headers.
std::vector<IldaRecord> Frame(const std::string& path)
{
    const std::vector<IldaSection> s = ParseIlda(ReadFile(path));
    EXPECT_EQ(s.size(), 2u);
    if (s.size() != 2)
        return {};
    EXPECT_EQ(s[0].header.format, 5);
    EXPECT_EQ(s[0].header.name, "frame000");
    EXPECT_EQ(s[0].header.company, "Halvorst");
    EXPECT_EQ(s[0].header.number, 0);
    EXPECT_EQ(s[0].header.total, 1);
    EXPECT_EQ(s[0].header.projector, 0);
    EXPECT_EQ(s[1].header.count, 0);
    EXPECT_EQ(s[1].header.number, 1);
    EXPECT_EQ(s[1].header.total, 1);
    // Exactly the last record carries the last-point flag.
    for (size_t i = 0; i < s[0].records.size(); ++i)
        EXPECT_EQ(s[0].records[i].Last(), i + 1 == s[0].records.size()) << i;
    return s[0].records;
}

int Write(const std::string& path, const std::list<CVecCont>& contours, int format = 5, bool palette = true)
{
    return WriteILDA(path.c_str(), &contours, nullptr, format, palette);
}

int LitCount(const std::vector<IldaRecord>& r)
{
    int n = 0;
    for (const IldaRecord& x : r)
        n += x.Blanked() ? 0 : 1;
    return n;
}
} // namespace

TEST(WriteILDA, RecordBuilders)
{
    const IldaTrueColourRecord t = IldaTrueColourPoint(-2, 258, false, RGB(1, 2, 3), true);
    EXPECT_EQ(t, (IldaTrueColourRecord{0xFF, 0xFE, 0x01, 0x02, 0x80, 3, 2, 1}));
    IldaTrueColourRecord b = IldaTrueColourPoint(1, 1, true, RGB(1, 2, 3), false);
    EXPECT_EQ(b, (IldaTrueColourRecord{0, 1, 0, 1, 0x40, 0, 0, 0}));
    SetLastPoint(b, true);
    EXPECT_EQ(b[4], 0xC0);
    SetLastPoint(b, false);
    EXPECT_EQ(b[4], 0x40);
    EXPECT_EQ(IldaIndexedPoint(0, 0, false, true, false)[5], 1);
    EXPECT_EQ(IldaIndexedPoint(0, 0, false, false, false)[5], 58);
    EXPECT_EQ(IldaIndexedPoint(0, 0, true, true, false)[5], 0);
}

TEST(WriteILDA, EmptyDrawingWritesBothHeaders)
{
    ScratchDir dir;
    ASSERT_EQ(Write(dir.File("e.ild"), {}), IldaWritten);
    EXPECT_EQ(ReadFile(dir.File("e.ild")).size(), 64u);
    EXPECT_TRUE(Frame(dir.File("e.ild")).empty());
    ASSERT_EQ(WriteILDA(dir.File("n.ild").c_str(), nullptr, nullptr, 5, true), IldaWritten);
    EXPECT_EQ(ReadFile(dir.File("n.ild")).size(), 64u);
}

TEST(WriteILDA, TravelBetweenContoursIsBlanked)
{
    ScratchDir dir;
    // Extent 65535 across, so one unit of the drawing is one ILDA unit; the second
    // contour starts 1400 units below where the first ends.
    std::list<CVecCont> contours{Polyline({{0, 0}, {65535, 0}}, RGB(255, 0, 0)),
                                 Polyline({{65535, 1400}, {0, 1400}}, RGB(0, 255, 0))};
    ASSERT_EQ(Write(dir.File("t.ild"), contours), IldaWritten);
    const std::vector<IldaRecord> r = Frame(dir.File("t.ild"));
    ASSERT_EQ(r.size(), 10u);
    const bool blanked[] = {true, false, false, true, true, true, true, false, false, true};
    for (size_t i = 0; i < r.size(); ++i)
        EXPECT_EQ(r[i].Blanked(), blanked[i]) << i;
    EXPECT_EQ(r[0].x, -32767);
    EXPECT_EQ(r[0].y, 700);
    EXPECT_EQ(r[2].x, 32767);
    EXPECT_EQ(r[4].y, 0);   // travel in two steps of 700
    EXPECT_EQ(r[5].y, -700);
    EXPECT_EQ(r[6].y, -700);
    EXPECT_EQ(r[1].r, 255);
    EXPECT_EQ(r[1].g, 0);
    EXPECT_EQ(r[7].g, 255);
    EXPECT_EQ(r[4].r + r[4].g + r[4].b, 0); // blanked points carry no colour
}

TEST(WriteILDA, CornersGetExtraLitPoints)
{
    struct Case
    {
        double angleDeg;
        int extra;
    };
    const Case cases[] = {{60, 3}, {90, 2}, {130, 1}, {180, 0}, {151, 0}, {119, 2}, {89, 3}};
    for (const Case& c : cases)
    {
        ScratchDir dir;
        const double a = c.angleDeg * kPi / 180.0;
        // Exact coordinates for the right and the straight angle.
        const C2DPoint next = c.angleDeg == 90 ? C2DPoint(0, 100)
                              : c.angleDeg == 180 ? C2DPoint(-100, 0)
                                                  : C2DPoint(100 * std::cos(a), 100 * std::sin(a));
        std::list<CVecCont> contours{Polyline({{100, 0}, {0, 0}, next})};
        ASSERT_EQ(Write(dir.File("c.ild"), contours), IldaWritten);
        const std::vector<IldaRecord> r = Frame(dir.File("c.ild"));
        EXPECT_EQ(LitCount(r), 3 + c.extra) << c.angleDeg;
        EXPECT_EQ(static_cast<int>(r.size()), 5 + c.extra) << c.angleDeg;
    }
}

TEST(WriteILDA, AllBlackDrawingIsWrittenWhite)
{
    ScratchDir dir;
    std::list<CVecCont> black{Polyline({{0, 0}, {10, 10}}), Polyline({{20, 0}, {30, 10}})};
    ASSERT_EQ(Write(dir.File("b.ild"), black), IldaWritten);
    for (const IldaRecord& r : Frame(dir.File("b.ild")))
    {
        if (!r.Blanked())
        {
            EXPECT_EQ(r.r + r.g + r.b, 3 * 255);
        }
    }
    std::list<CVecCont> mixed{Polyline({{0, 0}, {10, 10}}), Polyline({{20, 0}, {30, 10}}, RGB(0, 0, 200))};
    ASSERT_EQ(Write(dir.File("m.ild"), mixed), IldaWritten);
    const std::vector<IldaRecord> r = Frame(dir.File("m.ild"));
    EXPECT_EQ(r[1].r + r[1].g + r[1].b, 0);
    EXPECT_EQ(r.back().Blanked(), true);
    EXPECT_EQ(r[r.size() - 2].b, 200);
}

// The frame shows the drawing as the view does: the top of the drawing is up.
TEST(WriteILDA, FrameIsUprightAndCentred)
{
    ScratchDir dir;
    // An "L": down the left side from the top, then right along the bottom.
    std::list<CVecCont> contours{Polyline({{0, 0}, {0, 100}, {50, 100}})};
    ASSERT_EQ(Write(dir.File("u.ild"), contours), IldaWritten);
    const std::vector<IldaRecord> r = Frame(dir.File("u.ild"));
    ASSERT_EQ(r.size(), 7u); // blanked, lit, lit + 2 at the right angle, lit, blanked
    const IldaRecord& top = r[1];
    const IldaRecord& corner = r[2];
    const IldaRecord& right = r[5];
    EXPECT_GT(top.y, corner.y);
    EXPECT_EQ(top.x, corner.x);
    EXPECT_GT(right.x, corner.x);
    EXPECT_EQ(right.y, corner.y);
    // The longer side spans the range, centred on 0.
    EXPECT_EQ(top.y, 32767);
    EXPECT_EQ(corner.y, -32768);
    EXPECT_EQ(top.x, -16383);
}

TEST(WriteILDA, DegenerateExtentsDoNotDivideByZero)
{
    ScratchDir dir;
    std::list<CVecCont> point{Polyline({{12.5, 7.25}})};
    ASSERT_EQ(Write(dir.File("p.ild"), point), IldaWritten);
    const std::vector<IldaRecord> r = Frame(dir.File("p.ild"));
    ASSERT_EQ(r.size(), 3u); // blanked, lit, blanked
    EXPECT_FALSE(r[1].Blanked());
    EXPECT_LE(std::abs(r[1].x), 1);
    EXPECT_LE(std::abs(r[1].y), 1);

    std::list<CVecCont> horizontal{Polyline({{0, 5}, {10, 5}})};
    ASSERT_EQ(Write(dir.File("h.ild"), horizontal), IldaWritten);
    const std::vector<IldaRecord> h = Frame(dir.File("h.ild"));
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h[1].x, -32767);
    EXPECT_EQ(h[2].x, 32767);
    EXPECT_EQ(h[1].y, 0);
}

// A line of no length (a full stop) is a spot the beam dwells on: lit records at the dot
// with blanked travel to it, beside a line and in a frame of its own (at the centre).
TEST(WriteILDA, DotsAreLitWhereTheyLie)
{
    for (const bool alone : {false, true})
    {
        SCOPED_TRACE(alone ? "alone" : "beside a line");
        ScratchDir dir;
        std::list<CVecCont> contours;
        if (!alone)
            contours.push_back(Polyline({{0, 0}, {100, 100}}));
        contours.push_back(Polyline({{25, 75}, {25, 75}}, 0, true));
        ASSERT_EQ(Write(dir.File("d.ild"), contours), IldaWritten);
        const std::vector<IldaRecord> r = Frame(dir.File("d.ild"));
        // The diagonal spans the range: 655.35 units a document unit, centred on 0, y up.
        const int x = alone ? 0 : -16383, y = alone ? 0 : -16384;
        int lit = 0;
        for (const IldaRecord& rec : r)
            lit += !rec.Blanked() && std::abs(rec.x - x) <= 1 && std::abs(rec.y - y) <= 1;
        EXPECT_EQ(lit, 2);
        ASSERT_GE(r.size(), 4u);
        EXPECT_TRUE(r[r.size() - 4].Blanked());
        EXPECT_TRUE(r.back().Blanked());
    }
}

TEST(WriteILDA, IndexedFormatWithAndWithoutPalette)
{
    ScratchDir dir;
    std::list<CVecCont> contours{Polyline({{0, 0}, {10, 10}}, RGB(9, 9, 9))};
    ASSERT_EQ(Write(dir.File("i.ild"), contours, 1, true), IldaWritten);
    std::vector<IldaSection> s = ParseIlda(ReadFile(dir.File("i.ild")));
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].header.format, 2);
    EXPECT_EQ(s[0].header.count, 2);
    EXPECT_EQ(s[0].header.total, 0);
    EXPECT_EQ(s[0].palette, (std::vector<int>{0, 0, 0, 255, 255, 255}));
    EXPECT_EQ(s[1].header.format, 1);
    ASSERT_EQ(s[1].records.size(), 4u);
    EXPECT_EQ(s[1].records[0].index, 0);
    EXPECT_EQ(s[1].records[1].index, 1);
    EXPECT_TRUE(s[1].records[3].Last());

    ASSERT_EQ(Write(dir.File("j.ild"), contours, 1, false), IldaWritten);
    s = ParseIlda(ReadFile(dir.File("j.ild")));
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].records[1].index, 58);
}

TEST(WriteILDA, UnknownFormatWritesNothing)
{
    ScratchDir dir;
    std::list<CVecCont> contours{Polyline({{0, 0}, {10, 10}})};
    EXPECT_EQ(Write(dir.File("x.ild"), contours, 4), IldaFormatNotSupported);
    EXPECT_EQ(Write(dir.File("missing/x.ild"), contours), IldaNotWritten);
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(WriteILDA, OverflowIsCutAndMarked)
{
    ScratchDir dir;
    std::vector<C2DPoint> line;
    for (int i = 0; i < 70000; ++i)
        line.emplace_back(i, 0);
    std::list<CVecCont> contours{Polyline(line, RGB(1, 2, 3))};
    ASSERT_EQ(Write(dir.File("o.ild"), contours), IldaCut);
    const std::vector<IldaRecord> r = Frame(dir.File("o.ild"));
    ASSERT_EQ(r.size(), 65535u);
    EXPECT_FALSE(r.back().Blanked());
    EXPECT_EQ(r.back().r, 1);
}

namespace
{
// The lit runs of a frame: each object the projector draws, between blanked points.
std::vector<std::vector<IldaRecord>> LitRuns(const std::vector<IldaRecord>& frame)
{
    std::vector<std::vector<IldaRecord>> runs;
    bool inRun = false;
    for (const IldaRecord& r : frame)
    {
        if (r.Blanked())
        {
            inRun = false;
            continue;
        }
        if (!inRun)
            runs.emplace_back();
        inRun = true;
        runs.back().push_back(r);
    }
    return runs;
}

double Distance(const IldaRecord& a, double x, double y) { return std::hypot(a.x - x, a.y - y); }
} // namespace

// The format has no curves: every arc and circle is drawn lit through points along it,
// in its own colour, after the contours, at most one travel step (700 units) apart.
TEST(WriteILDA, ArcsAndCirclesAreDrawnThroughPointsAlongThem)
{
    ScratchDir dir;
    // Extent 0..100 both ways (the circle's), so one document unit is 655.35 ILDA units
    // and the drawing's centre (50, 50) lands on 0.
    std::list<CVecCont> contours{Polyline({{0, 100}, {100, 100}}, RGB(255, 0, 0))};
    std::vector<CVecArc> arcs{Arc(50, 50, 50, 0, 0, true, RGB(0, 255, 0)), Arc(50, 50, 25, 0, 90, false, RGB(0, 0, 255)),
                              Arc(50, 50, 1, 0, 0, true, RGB(9, 9, 9))};
    ASSERT_EQ(WriteILDA(dir.File("a.ild").c_str(), &contours, &arcs, 5, true), IldaWritten);
    const std::vector<std::vector<IldaRecord>> runs = LitRuns(Frame(dir.File("a.ild")));
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0][0].r, 255);

    const double f = 65535.0 / 100.0;
    struct Expect
    {
        const std::vector<IldaRecord>& run;
        double radius;     // ILDA units
        int green, blue;
        int minPoints;
    };
    const Expect expects[] = {{runs[1], 50 * f, 255, 0, 296}, {runs[2], 25 * f, 0, 255, 38}, {runs[3], f, 9, 9, 17}};
    for (const Expect& e : expects)
    {
        SCOPED_TRACE(e.radius);
        EXPECT_GE(static_cast<int>(e.run.size()), e.minPoints);
        for (size_t i = 0; i < e.run.size(); ++i)
        {
            EXPECT_NEAR(Distance(e.run[i], 0, 0), e.radius, 2.0) << i;
            EXPECT_EQ(e.run[i].g, e.green);
            EXPECT_EQ(e.run[i].b, e.blue);
            if (i > 0)
            {
                EXPECT_LE(std::hypot(e.run[i].x - e.run[i - 1].x, e.run[i].y - e.run[i - 1].y), 702.0) << i;
            }
        }
    }
    // The circle closes on itself; the quarter arc runs from its start angle (right of
    // the centre) counter-clockwise, as the view shows it, to straight above the centre.
    EXPECT_EQ(runs[1].front().x, runs[1].back().x);
    EXPECT_EQ(runs[1].front().y, runs[1].back().y);
    EXPECT_NEAR(runs[2].front().x, 25 * f, 2);
    EXPECT_NEAR(runs[2].front().y, 0, 2);
    EXPECT_NEAR(runs[2].back().x, 0, 2);
    EXPECT_NEAR(runs[2].back().y, 25 * f, 2);
    EXPECT_GT(runs[2][runs[2].size() / 2].y, 0);
    // A small circle is still round: 16 pieces at least.
    EXPECT_EQ(runs[3].size(), 17u);
}

// The frame is scaled to everything drawn: arcs reaching past the contours count.
TEST(WriteILDA, ArcsCountInTheFrameExtent)
{
    ScratchDir dir;
    std::list<CVecCont> contours{Polyline({{40, 50}, {60, 50}})};
    // A half circle over the line: up to y = 30 in the document (y down), 20 across.
    std::vector<CVecArc> arcs{Arc(50, 50, 20, 0, 180)};
    ASSERT_EQ(WriteILDA(dir.File("e.ild").c_str(), &contours, &arcs, 5, true), IldaWritten);
    const std::vector<std::vector<IldaRecord>> runs = LitRuns(Frame(dir.File("e.ild")));
    ASSERT_EQ(runs.size(), 2u);
    int top = -40000, left = 40000, right = -40000;
    for (const std::vector<IldaRecord>& run : runs)
        for (const IldaRecord& r : run)
        {
            top = std::max(top, r.y);
            left = std::min(left, r.x);
            right = std::max(right, r.x);
        }
    // 40 units wide, 20 high: the width spans the range and nothing is clamped.
    EXPECT_NEAR(left, -32767, 2);
    EXPECT_NEAR(right, 32767, 2);
    EXPECT_NEAR(top, 65535 / 4, 2);
    // Arcs that draw nothing (no radius, angles not numbers) add nothing.
    std::vector<CVecArc> bad{Arc(0, 0, 0, 0, 90), Arc(1e9, 0, 5, 0, 90), Arc(0, 0, -3, 0, 0, true)};
    bad[1].start = std::nan("");
    ASSERT_EQ(WriteILDA(dir.File("b.ild").c_str(), &contours, &bad, 5, true), IldaWritten);
    const std::vector<std::vector<IldaRecord>> only = LitRuns(Frame(dir.File("b.ild")));
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].front().x, -32767);
}

// A spline is drawn along its cubics, not as the lines between its points: a circle made
// of four cubics through points at 45 degrees stays a circle, spans the frame (its
// bulges, not its points, set the extent) and is drawn as finely as an arc.
TEST(WriteILDA, SplinesAreDrawnAlongTheirCubics)
{
    ScratchDir dir;
    const double r = 50.0, k = 0.5522847498 * r;
    std::vector<C2DPoint> points, ctrl;
    for (int q = 0; q <= 4; ++q)
    {
        const double a = (45.0 + 90.0 * q) * 3.14159265358979323846 / 180.0;
        points.push_back(C2DPoint(50 + r * std::cos(a), 50 + r * std::sin(a)));
    }
    for (int q = 0; q < 4; ++q)
    {
        const double a = (45.0 + 90.0 * q) * 3.14159265358979323846 / 180.0, b = a + 3.14159265358979323846 / 2;
        ctrl.push_back(points[q] + C2DPoint(-std::sin(a), std::cos(a)) * k);
        ctrl.push_back(points[q + 1] - C2DPoint(-std::sin(b), std::cos(b)) * k);
    }
    // A spline whose control points do not match its points stays lines between them.
    CVecCont odd = Spline({{20, 50}, {80, 50}}, {{50, 0}});
    std::list<CVecCont> contours{Spline(points, ctrl, RGB(0, 0, 255)), odd};
    ASSERT_EQ(Write(dir.File("s.ild"), contours), IldaWritten);
    const std::vector<std::vector<IldaRecord>> runs = LitRuns(Frame(dir.File("s.ild")));
    ASSERT_EQ(runs.size(), 2u);
    const std::vector<IldaRecord>& circle = runs[0];
    const double f = 65535.0 / 100.0;
    EXPECT_GE(circle.size(), 296u);
    int left = 0, right = 0, top = 0, bottom = 0;
    for (size_t i = 0; i < circle.size(); ++i)
    {
        // Four cubics match a circle to 0.03% of its radius.
        EXPECT_NEAR(Distance(circle[i], 0, 0), r * f, 0.0003 * r * f + 2.0) << i;
        EXPECT_EQ(circle[i].b, 255);
        if (i > 0)
        {
            EXPECT_LE(std::hypot(circle[i].x - circle[i - 1].x, circle[i].y - circle[i - 1].y), 702.0) << i;
        }
        left = std::min(left, circle[i].x);
        right = std::max(right, circle[i].x);
        bottom = std::min(bottom, circle[i].y);
        top = std::max(top, circle[i].y);
    }
    EXPECT_LE(left, -32700);
    EXPECT_GE(right, 32700);
    EXPECT_LE(bottom, -32700);
    EXPECT_GE(top, 32700);
    ASSERT_EQ(runs[1].size(), 2u);
    EXPECT_NEAR(runs[1][0].x, -30 * f, 2);
    EXPECT_NEAR(runs[1][1].x, 30 * f, 2);
}
