#pragma once
// The shape of a traced outline: the staircase of pixel edges that the outline route traces
// becomes the polygon with the fewest vertices that stays within a corridor of the staircase
// (an optimal polygon in the manner of polygon-based tracing; on lines a pixel or so wide an
// edge may pass over a step's corner that no edge can end at, where every ink pixel beside
// it stays inside, so that a gentle one-pixel line is an edge a side), its vertices are moved to
// where the lines fitted to their two edges meet (two vertices of one corner a pixel apart
// become one), and then each vertex either stays a corner (where the outline really turns:
// its rounding would leave its corridor, or it turns sharply between edges of unlike or
// good length) or is rounded into a cubic between the middles of its edges; runs of such
// cubics that turn one way are joined into single ones wherever one cubic follows them
// within a tolerance (and runs that turn both ways by little, the steps of a thin line's
// staircase, into straight pieces that keep the pixels beside them on their sides), and
// every cubic's arms are then fitted to the staircase points by least squares; a cubic that
// arrives along a corner's half edge runs on to the corner's vertex where one cubic still
// follows both closely (a stroke's square end is then one straight edge). On outlines of
// thin lines, runs of the drawn segments that meet at small turns (the pieces that follow a
// one-pixel arc's steps) are then joined into single cubics wherever one stays within the
// tolerance of them and keeps their thin pixels. A polygon that follows the shape is the
// same curve drawn with chords, spaced by curvature and laid across the curve rather than
// inside it.
//
// Thin features keep their pixels: the centre of every pixel at most one pixel wide beside
// the staircase (the marks of SimplifyPixelOutline) stays on its own side of every polygon
// edge by at least kLineMargin (kThinMargin at the end pixel of a one-pixel line, so that
// the polygon's end stays square), and of every curve by at least kCurveMargin (kLineMargin
// at the end pixel, where the curves may round a short line's end), but for the pixels
// beside the two edges of a corner whose two vertices a pixel apart became one, at the point
// of a wedge of ink or of paper (a notch where two strokes meet, a pixel hanging on by its
// corner): their centres stay on their sides by kCornerTipMargin. Two edges that meet beyond
// a pixel cover less than half of it however far out they meet, and a corner pushed out for
// the wider margin is only blunter, or longer than the drawing's. A segment that would break
// this is not taken, a vertex that would is moved back toward its pixel corner, a joined
// curve that would is not counted among the fewest pieces (on outlines of thin lines) or is
// split back into its pieces, and a piece that still would becomes a corner (whose two
// straight edges are the polygon's).
//
// Every vertex stays on the image (the options' extent) and within a pixel of the staircase.
#include <limits>
#include <memory>
#include <vector>

class C2DPointArr;
class CVecCont;

// How far the centre of a thin pixel stays on its side of the outline: small enough that a
// one-pixel line of a gentle slope is drawn along its middle, by one edge a side, rather
// than along its staircase (the centres of its pixels lie 1 / (2 run) from the middle's lines).
constexpr double kLineMargin = 0.1;
// The same for curves. One cubic along a one-pixel arc comes nearer the centres of its
// pixels than the polygon's chords do (it bends where they run straight): at the edges'
// margin such an arc is split into a piece every few steps, where at half of it one cubic
// keeps every centre inside.
constexpr double kCurveMargin = 0.05;

struct OutlineShapeOptions
{
    // How far, per axis, every polygon edge may pass from the staircase's corners between
    // its ends (1: a digital straight run of any slope, whose step corners lie up to a pixel
    // from its line, is one edge).
    double corridor = 1.0;
    // Corner test: a vertex whose rounding would have to reach farther than its corridor
    // square allows (the rounding's alpha above this) stays a corner.
    double alphaMax = 1.0;
    // How far a joined cubic may lie from the pieces it replaces (at the middles of the
    // edges and the tops of the pieces).
    double joinTolerance = 0.2;
    // Curves (true) or a polygon (false).
    bool curves = true;
    // For a polygon: how far a chord may lie from the curve it stands for; 0 or less gives
    // the optimal polygon itself (vertices at its adjusted corners, no curves).
    double flatness = 0.25;
    // The corridor is walked in integers wherever the staircase lies on the pixel lattice and
    // the corridor is a whole number of pixels: the same polygon, found sooner. False walks it
    // in doubles throughout.
    bool integerCorridor = true;
    // A long outline shares its work out as tasks to the threads of the parallel region it is
    // traced in: its corridor walks from shareWalksFrom staircase positions on, walkChunk
    // positions a task, and the checks of its polygon's runs of chords from shareChecksFrom
    // vertices on, as the tests of whether it crosses itself from as many points drawn. The
    // shape is the same however it is shared.
    int shareWalksFrom = 16384, walkChunk = 2048, shareChecksFrom = 2048;
    // Rounds of mending the pieces that lose a thin pixel a step at a time (a joined cubic
    // split back into its pieces, then a piece sharpened to a corner), after which a piece
    // that still loses one becomes its part of the polygon at once.
    int repairRounds = 8;
    // How far a thin pixel's centre stays on its side of the polygon's edges (kLineMargin;
    // the end pixel of a one-pixel line keeps kThinMargin), and of the curves (kCurveMargin;
    // the end pixel keeps the larger of it and kLineMargin).
    double lineMargin = kLineMargin;
    double curveMargin = kCurveMargin;
    // The image's extent in the staircase's coordinates (its pixels' outer edges): every
    // vertex stays within it. Unbounded unless set.
    double left = -std::numeric_limits<double>::infinity(), top = -std::numeric_limits<double>::infinity();
    double right = std::numeric_limits<double>::infinity(), bottom = std::numeric_limits<double>::infinity();
};

// How far the centre of a thin pixel at a merged corner stays on its side of the outline.
constexpr double kCornerTipMargin = 0.05;

// The options for a smoothing tolerance T (the user's SmoothTolerance): the tolerance of
// joins grows with T (3T / 8: 0.45 at the engine's default 1.2), and so does the flatness
// of a polygon's chords (T / 10). The corridor stays a pixel per axis around the
// staircase's corners, so that a straight run of any slope is one edge at every T.
OutlineShapeOptions OutlineShapeOptionsFor(double tolerance, bool curves);

// Traces the closed staircase (a point per unit move, the last point repeating the first,
// as CChainCont::OutlinePointsTo writes it in mode 1) into output: a closed polygon, or a
// closed spline (spline flag set, two control points per segment, straight segments with
// their end points as control points). `thin` has a byte per edge k of the staircase
// (points k to k + 1): bit 0 when the pixel inside is at most one pixel wide, bit 1 the
// pixel outside, bit 2 when point k is a corner the outline passes twice (two ink pixels
// touching there only); null means none is.
void TraceOutlineShape(const C2DPointArr& staircase, const std::vector<unsigned char>* thin,
                       const OutlineShapeOptions& options, CVecCont& output);

// Working memory of TraceOutlineShape that one thread keeps from one outline to the next: the
// staircase's tables and the corridor's, which would otherwise be allocated (and their pages
// touched afresh) for every outline. No result depends on what an earlier outline left in it.
class OutlineShapeWork
{
public:
    OutlineShapeWork();
    ~OutlineShapeWork();
    OutlineShapeWork(const OutlineShapeWork&) = delete;
    OutlineShapeWork& operator=(const OutlineShapeWork&) = delete;

private:
    struct Tables;
    std::unique_ptr<Tables> m_tables;
    friend void TraceOutlineShape(const C2DPointArr&, const std::vector<unsigned char>*, const OutlineShapeOptions&,
                                  CVecCont&, OutlineShapeWork&);
};

// The same with the working memory of the calling thread.
void TraceOutlineShape(const C2DPointArr& staircase, const std::vector<unsigned char>* thin,
                       const OutlineShapeOptions& options, CVecCont& output, OutlineShapeWork& work);
