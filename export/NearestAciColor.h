#pragma once
// The AutoCAD Color Index entry nearest to an RGB colour, for DXF entities that carry
// a colour of their own.
//
// Exact black maps to 7, the index that CAD programs draw as black on a white sheet and
// white on a black one; every other colour takes the entry at the smallest Euclidean
// distance in RGB, the lowest index winning a tie.
int NearestAciColor(int r, int g, int b);
