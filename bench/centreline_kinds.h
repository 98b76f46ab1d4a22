#pragma once
// Drawings of the kinds real centre-line work meets, for make_drawing --kind NAME:
//   cad    a CAD-like sheet: frame and title block, part views of long lines with T, L
//          and X junctions, holes with centre marks, 1-px hatching that stops 1-2 px
//          short of a frame, dimension lines and lettering; strokes of 1, 2, 3 and 5 px
//   hand   hand-drawn strokes 3 to 30 px wide (some varying along their length),
//          smooth curves with round ends that cross each other
//   close  strokes of 1-5 px that run 1-3 px apart or touch, and sharp tips
//   text   single-stroke lettering (digits, capitals, full stops and commas) with
//          strokes of 1, 2, 3 and 5 px
//   real   all four at once, each on its own quarter of the picture
// Each draws into a white greyscale image, antialiasing off, and lists the centre lines
// it drew in image coordinates (x right, y down, pixel (i, j) over [i, i+1) x [j, j+1)).
#include <QImage>
#include <QPointF>

#include <random>
#include <string>
#include <vector>

struct KindShape
{
    std::string kind;     // "line", "circle" or "path" (a polyline through its points)
    double width = 0.0;   // pen width in pixels
    double cx = 0.0, cy = 0.0, r = 0.0;
    std::vector<QPointF> points;
};

// The names DrawKind knows.
bool IsDrawingKind(const std::string& kind);

// Draws a picture of the kind over the whole image; false for an unknown kind.
bool DrawKind(const std::string& kind, QImage& grey, std::mt19937& rng, std::vector<KindShape>* truth);
