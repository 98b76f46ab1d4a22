#pragma once
// Filled drawings for the outline benchmark: see drawing_shapes.cpp.
#include <QImage>

#include <string>

struct FilledDrawingArgs
{
    std::string kind;  // "shapes", "glyphs" or "lineart"
    int width = 2000, height = 2000;
    unsigned seed = 20261212u;
    double density = 2.5;  // shapes: about this many shapes per 100 cells of 40 x 40 px
    std::string font, text;  // glyphs
    double thinnest = 1.0, widest = 8.0;  // lineart: the strokes' widths
    int truthScale = 3;
};

// Draws the bitmap (1x, thresholded at half coverage) and, when asked, the truth: the
// same vector shapes drawn at truthScale and thresholded the same way.
bool DrawFilledDrawing(const FilledDrawingArgs& args, QImage& bitmap, QImage* truth, std::string* error);
