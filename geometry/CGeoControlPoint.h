#pragma once
// One control point of the pixel-to-world fit: an image pixel (row counted from
// the top) and the world position it stands for.

struct CGeoControlPoint
{
    int x = -1;
    int y = -1;
    double X = 0.0;
    double Y = 0.0;

    CGeoControlPoint() = default;
    CGeoControlPoint(int px, int py, double wx, double wy) : x(px), y(py), X(wx), Y(wy) {}
};
