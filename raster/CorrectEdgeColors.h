#pragma once
// Correction of mapped pixels on colour edges: a pixel whose source colour lies on the colour
// transition between two sides takes the palette index of the side it resembles, instead of a
// third palette colour that merely happens to lie near the mix.
#include <cstdint>
#include <vector>

#include "imagecore/CxRaster.h"
#include "platform/WinTypes.h"
#include "imagecore/CArray2D.h"

// A point or direction in RGB space.
struct RgbVector {
  double x = 0.0, y = 0.0, z = 0.0;

  RgbVector() = default;
  RgbVector(double vx, double vy, double vz) : x(vx), y(vy), z(vz) {}
  static RgbVector FromColour(const RGBQUAD& c) { return {double(c.rgbRed), double(c.rgbGreen), double(c.rgbBlue)}; }

  void Set(double vx, double vy, double vz) { x = vx; y = vy; z = vz; }
  RgbVector operator+(const RgbVector& o) const { return {x + o.x, y + o.y, z + o.z}; }
  RgbVector operator-(const RgbVector& o) const { return {x - o.x, y - o.y, z - o.z}; }
  RgbVector operator*(double s) const { return {x * s, y * s, z * s}; }
  double Dot(const RgbVector& o) const { return x * o.x + y * o.y + z * o.z; }
  double LengthSquared() const { return Dot(*this); }
  double Distance(const RgbVector& o) const;
  double DistanceSquared(const RgbVector& o) const { return (*this - o).LengthSquared(); }
  // This vector divided by the squared length of d (0 for a zero d).
  RgbVector DivideByLengthSquared(const RgbVector& d) const;
  // Distance of this point from the line through a with direction d (0 for a zero d).
  double DistanceFromLine(const RgbVector& a, const RgbVector& d) const;
};

// Intersection of the segment from b to a with the plane through p with normal n: 1 and the
// point when it lies on the segment; 2 when the segment lies in the plane; 0 otherwise.
int IntersectSegmentPlane(const RgbVector& n, const RgbVector& p, const RgbVector& a,
                          const RgbVector& b, RgbVector& out);

// mask (height x width) = 1 at the interior pixels of regions whose pixels have on average at
// most three 8-neighbours of their own region (lines and fringes one or two pixels wide).
// image is an 8-bit palette image; colourCount the number of palette classes to label.
void BuildThinRegionMask(const CxRaster& image, int colourCount, CArray2D<uint8_t>& mask);

// Corrects the palette indices of mapped (8 bits, source's size) at colour edges of source.
// Border pixels never change; images below 3 x 3 and mismatched sizes change nothing.
void CorrectEdgeColors(CxRaster& mapped, const CxRaster& source, const std::vector<RGBQUAD>& palette);
