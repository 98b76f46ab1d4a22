#pragma once
// Short dashes of the centreline route that the thinning wore down. A dash a few pixels
// long thins to a line about as much shorter than the dash as it is wide when it runs
// along an axis; slanted, the cleaning and the thinning take more off its ends, down to
// a line of a pixel or two or a single cell. A single cell gives no line, and its ink,
// longer than it is wide, is no full stop either; a worn line is dropped as shorter than
// MinIsoContLen while its twin along an axis is kept. Such a dash is judged, and where
// it must be written, written as the middle line its ink stands for: the line a
// thinning of the same dash along an axis would give.
#include <list>

class CContGraf;
class CRibData;
class CStrokeCheck;
class CVecCont;

// One line for each lone cell of the graph (its dots) whose ink is a short stroke of
// its own: a bounded eight-connected patch that holds no rib end and no other lone
// cell, and that is no full stop or speck (JudgeIsolatedInk). The line runs through
// the patch's centroid along its main axis; its length is the patch's length less its
// width, each measured from the spread of its pixels as for a bar. A line shorter than
// a pixel or than minLength (the length an isolated line must reach), or one that
// leaves the ink, is not made. The lines are appended to `lines`; the graph is not
// changed.
void LinesOfLoneCells(const CContGraf& graph, const CStrokeCheck& ink, double minLength, std::list<CVecCont>& lines);

// Each isolated rib (two free ends on two tops of their own) that is shorter than
// minLength, and whose patch of ink holds no other skeleton, becomes its ink's middle
// line when that line, kept on the ink, is not shorter than minLength: its contour is
// the line's two points, its tops move to them. Other ribs are left alone; nothing
// happens for a minLength of 0 or less.
void LengthenWornDashes(CContGraf& graph, const CStrokeCheck& ink, double minLength);
