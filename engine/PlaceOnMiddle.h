#pragma once
// Puts the traced centre lines on the middle of their strokes. The skeleton of a
// layer-peeled stroke wanders up to a pixel or two off the middle, more at junctions,
// corners and ends, and the tracing stages simplify it further; here every line is
// measured again across its stroke and rebuilt from the middles:
//  - each line is sampled a pixel apart and every sample moves to the middle of the
//    ink run across the line there (CStrokeCheck::Chord);
//  - where the run is much wider than the stroke (a junction, a crossing, a corner)
//    the middle means nothing: the straight stretches next to it are fitted with lines
//    and extended to meet, so a junction of ribs lies where their middle lines cross
//    and a corner where its two sides meet;
//  - a free end goes to the end of its stroke along its last straight stretch: onto a
//    flat cap's edge, or the centre of a round cap;
//  - junctions the thinning split in two (an X into two forks and a bridge) go where
//    all their straight arms cross, as one; spurs inside a crossing's blob go;
//  - a line the tracing left with no length is kept, at its blob's middle, only where
//    its ink is a compact blob (FullStops.h, which judges one-cell skeletons before
//    this stage);
//  - the result is simplified within the tolerance, at most half the stroke's width
//    plus half a pixel, and no segment strays more than half a pixel from the ink;
//  - a junction or end whose new place the line reaches only across paper (arms that
//    run one way, strokes that touch at a corner) stays where the tracing put it.
// Tops of the graph move with the junctions and ends they stand on, so the stages
// after this one keep them as fixed nodes.
#include <list>
#include <vector>

#include "geometry/C2DPoint.h"

class CContGraf;
class CStrokeCheck;
class CVecCont;

// tolerance: how far a written line may lie from the stroke's middle; not positive
// keeps every centred sample that a straight line through its neighbours does not
// already hold within a quarter pixel. smooth false (smoothing off) simplifies at half
// the tolerance, the floor of the smoothing stage, or at the middle bound where that
// is finer.
// corners: points on the lines that are nodes as the tops are (a corner the tracing
// joined through), without a top of their own.
void PlaceLinesOnMiddle(std::list<CVecCont>& contours, CContGraf& graph, const CStrokeCheck& ink, double tolerance,
                        bool smooth = true, const std::vector<C2DPoint>& corners = {});
