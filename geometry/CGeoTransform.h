#pragma once
// Affine map between document points and world coordinates (the units of the exported
// drawing), in both directions.
//
// Where a pixel is, once for the whole program (raster, engine, document, files, screen):
// - Document points (the document's contours and arcs, the writers' input, the vector
//   view's scene) are image coordinates: x to the right and y down from the image's
//   top-left corner; the pixel in column i and row j (rows counted from the top) covers
//   [i, i+1) x [j, j+1) and has its centre at (i + 0.5, j + 0.5). Arc angles are taken
//   in this y-down frame (ArcFrame::YDown).
// - Engine points (raster matrix, outlines, skeletons, graphs): x = column, y = the
//   raster's stored row, counted up from the bottom row, pixel centres on whole numbers.
//   The vectorise driver takes them to the document with DocumentFromEngine,
//   (x + 0.5, height - 0.5 - y), and leaves arc angles as they are (turning y over and
//   reading angles in the y-down frame cancel out).
// - The affine's input (u, v) is the pixel frame of control points and world files: u the
//   column, v the row counted from the top, pixel centres on whole numbers; a document
//   point has (u, v) = (x - 0.5, y - 0.5), an engine point (x, lastRow - y).
// - World: X = c + a*u + b*v, Y = f + d*u + e*v. Fitted without control points, and in
//   mode 0, the image's bottom-left corner is world (0, 0), Y grows upward and a pixel
//   is 1 / (dots per unit) units wide, so that pixel edges fall on whole multiples of it.
//   The document's save uses this fit in the unit of the run that made the vectors.
// - Mapped values within 1e-9 of a multiple of 1e-6 are that multiple, so that a snapped
//   vertex reaches the file on its grid line without the fit's round-off.
#include <array>
#include <string>
#include <vector>

#include "geometry/CGeoControlPoint.h"
#include "geometry/CUnitsType.h"
#include "geometry/C2DPoint.h"

// Coefficient order of a forward affine and of the stored sets: c, a, b, f, d, e.
using CAffine6 = std::array<double, 6>;

// Inverse of a forward affine, as (i0..i5) with u = i0 + i1*X + i2*Y and
// v = i3 + i4*X + i5*Y. A singular affine has no inverse; the identity is returned
// then so that no caller ever sees NaN.
CAffine6 InvertAffine(const CAffine6& forward);

class CGeoTransform
{
public:
    enum Mode { FromImageSize = 0, FromControlPoints = 1, FromStoredSetA = 2, FromStoredSetB = 3 };
    enum Source { SourceGeoTiff = 1, SourceWorldFile = 2, SourceControlFile = 4 };

    // Coefficient positions inside CAffine6.
    enum { C = 0, A = 1, B = 2, F = 3, D = 4, E = 5 };

    int mode = FromControlPoints;
    CAffine6 forward = Identity();
    CAffine6 inverse = Identity();
    int sources = 0;
    std::vector<CGeoControlPoint> controlPoints;
    std::vector<double> residuals;
    double rms = 0.0;
    double maxResidual = 0.0;
    int width = 0;
    int height = 0;
    int lastRow = 0;
    CImageResolution resolution;
    int units = 0;
    double widthInUnits = 0.0;
    double heightInUnits = 0.0;
    CAffine6 storedSetA = Identity();
    CAffine6 storedSetB = Identity();
    // Why the last georeference file read failed (empty after a success).
    std::string lastError;

    static CAffine6 Identity() { return CAffine6{0.0, 1.0, 0.0, 0.0, 0.0, 1.0}; }

    // Image size, resolution (<= 0 dpi means 72) and unit; then refits for the mode.
    void SetImage(int w, int h, double dpiX, double dpiY, int unitsIndex);
    void AddControlPoint(const CGeoControlPoint& point);
    void Update();
    void FitFromControlPoints();
    // 0 when the residuals are real distances, 1 when there are too few points.
    int ComputeResiduals();

    // Document point to world (see the header comment).
    C2DPoint ImageToWorld(const C2DPoint& p) const;
    // World to document point: the centre of the pixel that the inverse affine, truncated
    // toward zero to whole pixels, names.
    C2DPoint WorldToImage(const C2DPoint& w) const;
    // Engine point to world and back, without truncation.
    C2DPoint EngineToWorld(const C2DPoint& p) const;
    C2DPoint WorldToEngine(const C2DPoint& w) const;
    // Engine point to document point (see the header comment).
    static C2DPoint DocumentFromEngine(const C2DPoint& p, int imageHeight)
    {
        return C2DPoint(p.x + 0.5, imageHeight - 0.5 - p.y);
    }
    // The forward affine without the row flip.
    C2DPoint Apply(const C2DPoint& p) const;
    C2DPoint ApplyToPixel(int x, int y) const;
    // The inverse affine without rounding or flip.
    C2DPoint WorldToImageExact(const C2DPoint& w) const;
    // The inverse affine rounded half away from zero: the pixel (column, row from the top).
    void WorldToPixelRounded(const C2DPoint& w, int& x, int& y) const;
    void ImagePointToPixel(const C2DPoint& p, int& x, int& y) const;
    C2DPoint FlipRow(const C2DPoint& p) const { return C2DPoint(p.x, height - p.y); }
    void FlipRow(int x, int y, int& outX, int& outY) const
    {
        outX = x;
        outY = lastRow - y;
    }

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    double GetWidthInUnits() const { return widthInUnits; }
    double GetHeightInUnits() const { return heightInUnits; }
    void SetSizeInUnits(double w, double h)
    {
        widthInUnits = w;
        heightInUnits = h;
    }
    void SetUnits(int newUnits);
    int GetCoefficients(double& a, double& e, double& b, double& d, double& c, double& f) const;
    void GetExtentInWorld(double& w, double& h) const;

    void ClearControlPoints();
    void RemoveControlPoint(int index);
    int GetWorstControlPoint() const;
    double GetResidual(int index) const;

    // Georeference files beside an image (defined in GeorefFiles.cpp).
    int WriteControlPoints(const char* path);
    int WriteControlPoints(const char* path, bool skip);
    int ReadControlPoints(const char* path);
    int ReadWorldFile(const char* path);
    int ReadWorldFile(const char* path, double& a, double& e, double& b, double& d, double& c,
                      double& f);
    int SetFromCoefficients(double a, double e, double b, double d, double c, double f);
    int ReadGeoTiff(const char* path);
    int ProbeGeoreference(const char* imagePath);
    int LoadForTiff(const char* imagePath);
    enum { kGeorefPathSize = 260 };
    int LoadGeoreference(const char* imagePath, int kind, char (&path)[kGeorefPathSize]);
    int LoadGeoreference(const char* imagePath, int kind, std::string& path);

private:
    void LeastSquaresFit();
};
