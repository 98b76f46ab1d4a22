#pragma once
// Spot removal on the engine's outline machinery: small black spots are erased and
// small white holes filled, judged by their traced outlines.
class CVecEngine;
class CxRaster;

// Erases black spots whose size is at most maxBlack and fills white holes whose size
// is at most maxWhite. Size is the outline's area with sizeMode 1, otherwise both
// sides of its box. Ink is the darker palette entry. Runs on the given engine, whose
// matrix and chains are overwritten. Answers true; images that are not 1 bit per
// pixel are left as they are.
bool FilterSpots(CVecEngine& engine, CxRaster& image, int maxBlack, int maxWhite, int sizeMode);

// Grey-level variant: each grey threshold's mask is cleaned of spots up to maxSize
// pixels in area, and the cleaned masks are stacked back into grey levels. The image
// becomes an 8-bit grey image.
bool FilterSpotsGray(CVecEngine& engine, CxRaster& image, int maxSize);
