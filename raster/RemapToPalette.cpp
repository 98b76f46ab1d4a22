/*
 * Rebuilds an image as a 1- or 8-bit palette image of caller-given colours. Each distinct pixel
 * colour is matched once to its nearest colour by squared RGB distance, and the match is cached by
 * colour so repeated colours cost one lookup.
 */
#include "raster/RemapToPalette.h"

#include <unordered_map>

namespace {

int DistanceSq(const RGBQUAD& a, const RGBQUAD& b) {
  const int db = a.rgbBlue - b.rgbBlue;
  const int dg = a.rgbGreen - b.rgbGreen;
  const int dr = a.rgbRed - b.rgbRed;
  return db * db + dg * dg + dr * dr;
}

// Linear search: the strict < keeps the first of equally near colours, and the loop stops as soon
// as a distance of 0 is found. It needs a non-empty list, which RemapToPalette checks.
BYTE NearestOf(const std::vector<RGBQUAD>& colours, const RGBQUAD& c) {
  int best = DistanceSq(colours[0], c);
  size_t bestIndex = 0;
  for (size_t i = 1; i < colours.size() && best > 0; ++i) {
    const int d = DistanceSq(colours[i], c);
    if (d < best) {
      best = d;
      bestIndex = i;
    }
  }
  return static_cast<BYTE>(bestIndex);
}

}  // namespace

bool RemapToPalette(CxRaster& image, const std::vector<RGBQUAD>& colours) {
  if (!image.IsValid() || colours.empty() || colours.size() > 256) {
    return false;
  }
  const DWORD w = static_cast<DWORD>(image.GetWidth());
  const DWORD h = static_cast<DWORD>(image.GetHeight());
  // One or two colours fit the 1-bit indices 0 and 1; 3 to 256 colours need 8 bits.
  const DWORD bpp = colours.size() <= 2 ? 1 : 8;
  CxRaster remapped(0);
  if (remapped.Create(w, h, bpp, 0) == nullptr) {
    return false;
  }
  remapped.SetXDpi(image.GetXDpi());
  remapped.SetYDpi(image.GetYDpi());
  for (size_t i = 0; i < colours.size(); ++i) {
    RGBQUAD entry = colours[i];
    entry.rgbReserved = 0;
    remapped.SetPaletteColor(static_cast<BYTE>(i), entry);
  }
  // Searching only the given colours keeps the unused (black) entries out of the result.
  std::unordered_map<DWORD, BYTE> cache;
  for (DWORD y = 0; y < h; ++y) {
    for (DWORD x = 0; x < w; ++x) {
      RGBQUAD c = image.GetPixelColorUnchecked(static_cast<LONG>(x), static_cast<LONG>(y), true);
      c.rgbReserved = 0;
      // Packs blue, green and red into the low 24 bits; for example red 1, green 2, blue 3 gives
      // 0x010203.
      const DWORD key = static_cast<DWORD>(c.rgbBlue) | (static_cast<DWORD>(c.rgbGreen) << 8) |
                        (static_cast<DWORD>(c.rgbRed) << 16);
      auto found = cache.find(key);
      if (found == cache.end()) {
        found = cache.emplace(key, NearestOf(colours, c)).first;
      }
      remapped.SetPixelIndexUnchecked(static_cast<LONG>(x), static_cast<LONG>(y), found->second);
    }
  }
  // Assigned only after every pixel is set, so a failed Create above leaves the caller's image
  // untouched.
  image = remapped;
  return true;
}
