#pragma once
// Rounds to the nearest integer with halves going away from zero (2.5 -> 3,
// -2.5 -> -3), which is what the plotter scaling points and dialog values expect;
// std::lround would do the same but this keeps the arithmetic visible and inline.
inline int RoundToInt(double x)
{
    return x >= 0.0 ? static_cast<int>(x + 0.5) : static_cast<int>(x - 0.5);
}
