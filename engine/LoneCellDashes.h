#pragma once
// Short dashes of the centreline route that thinned to a single skeleton cell. A dash a
// few pixels long thins to a line when it runs along an axis but, slanted, its ink can
// peel down to one cell: then no line is traced for it, and its ink, longer than it is
// wide, is no full stop either. Such a dash is written as the line its ink stands for,
// the middle line a thinning of the same dash along an axis would give.
#include <list>

class CContGraf;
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
