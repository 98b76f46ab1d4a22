#pragma once
// Units of measure of exported drawings and the resolution of the source image.
// Unit index, the same everywhere: 0 inch, 1 mm, 2 cm, 3 metre, 4 pixel,
// 5 geographic (lon/lat).
#include <string>
#include <vector>

constexpr int kUnitsTypeCount = 6;

// The unit list of the options page, in index order.
void GetUnitsTypeNames(std::vector<std::string>& names);

// Dots per unit of a dots-per-inch value; pixel, geographic and unknown units
// count one dot per unit.
double DotsPerUnit(double dpi, int units);

// Length of one unit in screen pixels at 90 pixels per inch.
double UnitsScaleFactor(int units);

class CUnitsType
{
public:
    CUnitsType() = default;
    virtual ~CUnitsType() = default;

    int GetType() const { return units; }
    // Only a known unit index is kept; anything else means inch.
    void SetType(int type);
    std::string GetShortName() const;

private:
    int units = 0;
};

struct CImageResolution
{
    bool given = false;
    double dpiX = 72.0;
    double dpiY = 72.0;

    // A value <= 0 means "not known" and becomes 72; given when either is known.
    void Set(int xDpi, int yDpi);

    // Any image type with GetXDpi()/GetYDpi() (the raster image class).
    template <typename Image>
    void SetFromImage(const Image& image)
    {
        Set(image.GetXDpi(), image.GetYDpi());
    }

    double GetXPerUnit(int units) const { return DotsPerUnit(dpiX, units); }
    double GetYPerUnit(int units) const { return DotsPerUnit(dpiY, units); }
};

// A length given in one unit (valueUnits) and wanted in another (units).
struct CUnitsValue
{
    int units = 0;
    int valueUnits = 0;
    double value = 0.0;
    double converted = 0.0;

    CUnitsValue() = default;
    CUnitsValue(int toUnits, int fromUnits, double v) { Convert(toUnits, fromUnits, v); }

    double Convert(int toUnits, int fromUnits, double v);
    double GetConverted() const { return converted; }
};
