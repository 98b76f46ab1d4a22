#pragma once
// The eight neighbour directions shared by the raster matrix, the thinning and the
// chain codes. They run around a cell in one turning sense starting up-left; odd
// codes are the four edge neighbours, even codes the corners, and k + 4 is the
// opposite of k. dy = +1 is the next matrix row (the next stored raster row).

// Reduces any direction arithmetic (k - 1, k + 4, k - 2 ...) to 0..7. Two's
// complement masking keeps negative values in range too: -1 & 7 == 7.
constexpr int Dir8(int d) { return d & 7; }
constexpr int ReverseDir(int d) { return (d + 4) & 7; }

struct CDirectionTable
{
    int step[8][2];      // (dx, dy) as integers
    double stepD[8][2];  // the same as doubles
    double half[8][2];   // halved: components of +-0.5
};

inline constexpr CDirectionTable g_Directions = {
    {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}},
    {{-1.0, -1.0}, {-1.0, 0.0}, {-1.0, 1.0}, {0.0, 1.0}, {1.0, 1.0}, {1.0, 0.0}, {1.0, -1.0}, {0.0, -1.0}},
    {{-0.5, -0.5}, {-0.5, 0.0}, {-0.5, 0.5}, {0.0, 0.5}, {0.5, 0.5}, {0.5, 0.0}, {0.5, -0.5}, {0.0, -0.5}},
};
