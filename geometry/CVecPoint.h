#pragma once
// A point object of the vector document: a position, an optional height and a
// deleted mark. Writers skip deleted points; a height of 1e100 means "none".

struct CVecPoint
{
    static constexpr double NoHeight = 1e100;

    double x = 0.0;
    double y = 0.0;
    double height = NoHeight;
    bool deleted = false;

    CVecPoint() = default;
    CVecPoint(double px, double py, double h = NoHeight) : x(px), y(py), height(h) {}

    bool HasHeight() const { return height != NoHeight; }
};
