/*
 * Looks up unit names and per-unit scales by unit index, and converts lengths between units
 * through each unit's length in screen pixels. The name lookups fall back to inch for an index
 * outside the table.
 */
#include "geometry/CUnitsType.h"

namespace {

// Fixed, zero-padded name tables, indexed by unit.
const char kLongNames[kUnitsTypeCount][16] = {"inch", "mm", "cm", "meter", "pixel", "geo (lon/lat)"};
const char kShortNames[kUnitsTypeCount][16] = {"inch", "mm", "cm", "m", "pixel", "lon/lat"};

// The cast to unsigned turns a negative index into a huge one, so a single comparison rejects both
// -1 and 6.
bool IsKnownUnit(int units) { return static_cast<unsigned>(units) < static_cast<unsigned>(kUnitsTypeCount); }

}  // namespace

void GetUnitsTypeNames(std::vector<std::string>& names)
{
    names.resize(kUnitsTypeCount);
    for (int i = 0; i < kUnitsTypeCount; ++i)
        names[static_cast<size_t>(i)] = kLongNames[i];
}

double DotsPerUnit(double dpi, int units)
{
    switch (units) {
    case 0: return dpi;
    // Example: 300 dpi in mm gives 300 / 25.4, about 11.81 dots per mm.
    case 1: return dpi / 25.4;
    case 2: return dpi / 2.54;
    case 3: return dpi / 0.0254;
    default: return 1.0;
    }
}

double UnitsScaleFactor(int units)
{
    switch (units) {
    case 0: return 90.0;
    case 1: return 3.543307;
    case 4: return 1.0;
    default: return 35.43307;  // cm; metre and geographic borrow it
    }
}

void CUnitsType::SetType(int type) { units = IsKnownUnit(type) ? type : 0; }

std::string CUnitsType::GetShortName() const { return kShortNames[IsKnownUnit(units) ? units : 0]; }

void CImageResolution::Set(int xDpi, int yDpi)
{
    given = xDpi > 0 || yDpi > 0;
    dpiX = xDpi > 0 ? static_cast<double>(xDpi) : 72.0;
    dpiY = yDpi > 0 ? static_cast<double>(yDpi) : 72.0;
}

double CUnitsValue::Convert(int toUnits, int fromUnits, double v)
{
    units = toUnits;
    valueUnits = fromUnits;
    value = v;
    // Goes through screen pixels: 1 inch to mm is 1 * 90 / 3.543307, about 25.4.
    converted = v * UnitsScaleFactor(fromUnits) / UnitsScaleFactor(toUnits);
    return converted;
}
