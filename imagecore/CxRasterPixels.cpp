// Pixel, palette, background and resolution access of CxRaster, and the format id table.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"

namespace {

// Pairs a three-letter extension with a format id; several extensions share one id.
struct FormatExtension {
  const char* extension;
  DWORD id;
};

// Every key is exactly three letters, matching the three characters that FormatIdFromExtension
// compares.
const FormatExtension kExtensions[] = {
    {"bmp", FormatBmp}, {"gif", FormatGif}, {"jpg", FormatJpg}, {"jpe", FormatJpg}, {"jfi", FormatJpg},
    {"png", FormatPng}, {"ico", FormatIco}, {"cur", FormatIco}, {"tif", FormatTif}, {"tga", FormatTga},
    {"pcx", FormatPcx}, {"wbm", FormatWbmp}, {"wmf", FormatWmf}, {"emf", FormatWmf}, {"jp2", FormatJp2},
    {"j2k", FormatJp2}, {"jpc", FormatJpc}, {"j2c", FormatJpc}, {"pgx", FormatPgx}, {"pnm", FormatPnm},
    {"pgm", FormatPnm}, {"ppm", FormatPnm}, {"ras", FormatRas}, {"ska", FormatSka}, {"nef", FormatRaw},
    {"crw", FormatRaw}, {"cr2", FormatRaw}, {"dng", FormatRaw}, {"arw", FormatRaw}, {"erf", FormatRaw},
    {"3fr", FormatRaw}, {"dcr", FormatRaw}, {"raw", FormatRaw}, {"x3f", FormatRaw}, {"mef", FormatRaw},
    {"raf", FormatRaw}, {"mrw", FormatRaw}, {"pef", FormatRaw}, {"sr2", FormatRaw}, {"orf", FormatRaw},
};

// Position and width of the set bits of a channel mask, so every channel is read with its
// own shift whatever the order and widths of the masks.
struct MaskField {
  int shift = 0;
  int width = 0;
};

// A mask of 0xF800 gives shift 11 and width 5. The zero check comes first because counting
// trailing zeros is undefined for 0, and width 0 then tells ChannelOf the channel is absent.
MaskField FieldOf(DWORD mask) {
  MaskField f;
  if (!mask) return f;
  f.shift = __builtin_ctz(mask);
  f.width = __builtin_popcount(mask);
  return f;
}

// Scales a field to 8 bits. A narrower field is shifted up, so a 5-bit 31 becomes 248. A wider
// field keeps its top 8 bits, so a 10-bit value is shifted right by 2.
BYTE ChannelOf(DWORD pixel, DWORD mask, MaskField f) {
  if (!f.width) return 0;
  const DWORD v = (pixel & mask) >> f.shift;
  if (f.width >= 8) return static_cast<BYTE>(v >> (f.width - 8));
  return static_cast<BYTE>(v << (8 - f.width));
}

// The fixed 256-colour palette: ten system colours, 18 hue groups of tints and shades,
// a grey ramp and ten more system colours. Entries are red, green, blue.
void BuildStandard256(RGBQUAD* pal) {
  static const DWORD kFirst[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                   0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
  static const DWORD kAnchors[18] = {0xFFAA00, 0xFF5500, 0xFE0000, 0xFF0055, 0xFF00AA, 0xFE00FE,
                                     0xAA00FF, 0x5500FF, 0x0000FE, 0x0055FF, 0x00AAFF, 0x00FEFE,
                                     0x00FFAA, 0x00FF55, 0x00FE00, 0x55FF00, 0xAAFF00, 0xFEFE00};
  static const DWORD kLast[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                  0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  // RGBQUAD stores blue, green, red, so the arguments are reordered and the reserved byte is
  // zeroed.
  auto set = [&](int i, int r, int g, int b) {
    pal[i] = RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
  };
  auto setHex = [&](int i, DWORD rgb) { set(i, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); };
  // tint gives the entries before a group's anchor and shade the ones after it. Each channel
  // follows a linear step in k that is chosen by that channel's value in the anchor.
  auto tint = [](int c, int k) {
    if (c == 0x00) return 212 - 35 * k;
    if (c == 0x55) return 227 - 28 * k;
    if (c == 0xAA) return 240 - 14 * k;
    return 255;
  };
  auto shade = [](int c, int k) {
    if (c >= 0xFE) return 255 - 35 * k;
    if (c == 0xAA) return 170 - 24 * k;
    if (c == 0x55) return 85 - 12 * k;
    return 0;
  };
  for (int i = 0; i < 10; ++i) setHex(i, kFirst[i]);
  for (int g = 0; g < 18; ++g) {
    const int r = (kAnchors[g] >> 16) & 0xFF, gr = (kAnchors[g] >> 8) & 0xFF, b = kAnchors[g] & 0xFF;
    // Each group takes 12 slots: six tints, the anchor at base + 6 and five shades. The 18 groups
    // therefore fill indices 10..225.
    const int base = 10 + 12 * g;
    for (int k = 0; k < 6; ++k) set(base + k, tint(r, k), tint(gr, k), tint(b, k));
    setHex(base + 6, kAnchors[g]);
    for (int k = 1; k < 6; ++k) set(base + 6 + k, shade(r, k), shade(gr, k), shade(b, k));
  }
  // The grey ramp fills 226..245, running from 242 down in steps of 12 to 14.
  for (int i = 0; i < 20; ++i) set(226 + i, 242 - 12 * i, 242 - 12 * i, 242 - 12 * i);
  for (int i = 0; i < 10; ++i) setHex(246 + i, kLast[i]);
}

}  // namespace

// ---- geometry and information -----------------------------------------------------------

LONG CxRaster::GetColorType() const {
  // An alpha plane gives 4 at any depth; without one, more than 8 bits gives 2 and a palette depth
  // gives 1.
  if (alpha) return 4;
  return header.biBitCount > 8 ? 2 : 1;
}

bool CxRaster::IsValidFormatId(DWORD formatId) {
  return (formatId >= 1 && formatId <= 15) || formatId == FormatSka || formatId == FormatRaw;
}

bool CxRaster::SetType(DWORD formatId) {
  const bool valid = IsValidFormatId(formatId);
  // An invalid id sets both the type and the file format to 0 rather than keeping the old values.
  info.type = fileFormat = valid ? formatId : 0;
  return valid;
}

BYTE* CxRaster::GetBits(DWORD row) const {
  if (!dib) return nullptr;
  // Row 0 returns the start of the pixel block from info.pixels. Other rows go through RowAt after
  // a bounds check.
  if (row == 0) return info.pixels;
  if (row >= static_cast<DWORD>(header.biHeight)) return nullptr;
  return RowAt(static_cast<LONG>(row));
}

DWORD CxRaster::GetDibSize() const {
  // Header plus pixel bytes plus four bytes per palette entry, so a 256-colour palette adds 1024.
  return static_cast<DWORD>(sizeof(BITMAPINFOHEADER)) + header.biSizeImage + header.biClrUsed * 4;
}

void CxRaster::SetImportantColors(DWORD count) {
  if (header.biBitCount == 24) return;
  // A count of 0 or above 256 stores 0. A 1-bit image caps the count at 2 and a 4-bit image at 16,
  // so 40 on a 4-bit image gives 16.
  if (count == 0 || count > 256) {
    header.biClrImportant = 0;
  } else if (header.biBitCount == 1) {
    header.biClrImportant = std::min<DWORD>(count, 2);
  } else if (header.biBitCount == 4) {
    header.biClrImportant = std::min<DWORD>(count, 16);
  } else {
    header.biClrImportant = count;
  }
  // The header copy inside the pixel block is kept in step with header.
  if (dib) reinterpret_cast<BITMAPINFOHEADER*>(dib)->biClrImportant = header.biClrImportant;
}

DWORD CxRaster::FormatIdFromExtension(const char* extension) {
  if (!extension) return FormatUnknown;
  for (const FormatExtension& e : kExtensions) {
    // Only the first three characters are compared, ignoring case. "TIFF" finds tif and "jpeg"
    // finds jpe, while a shorter string such as "bm" matches nothing.
    if (strncasecmp(extension, e.extension, 3) == 0) return e.id;
  }
  return FormatUnknown;
}

DWORD CxRaster::FormatIdToIndex(DWORD formatId) {
  // Ids 0..15 are their own indices and the two higher ids get 16 and 17. Any other id maps to 0,
  // the same slot as unknown.
  if (formatId <= 15) return formatId;
  if (formatId == FormatSka) return 16;
  if (formatId == FormatRaw) return 17;
  return 0;
}

DWORD CxRaster::FormatIndexToId(DWORD formatIndex) {
  // The inverse of FormatIdToIndex; any index past 17 gives 0.
  if (formatIndex <= 15) return formatIndex;
  if (formatIndex == 16) return FormatSka;
  if (formatIndex == 17) return FormatRaw;
  return 0;
}

// ---- pixel indices -----------------------------------------------------------------------

BYTE CxRaster::GetPixelIndex(LONG x, LONG y) const {
  if (!dib || !header.biClrUsed) return 0;
  if (!IsInside(x, y)) {
    // Outside the image, a set background index (0 or more) wins.
    if (info.backgroundIndex >= 0) return static_cast<BYTE>(info.backgroundIndex);
    // The first stored pixel stands in for every pixel outside the image.
    return ReadPixelIndex(0, 0);
  }
  return ReadPixelIndex(x, y);
}

void CxRaster::SetPixelIndex(LONG x, LONG y, BYTE index) {
  if (!dib || !header.biClrUsed || !IsInside(x, y)) return;
  WritePixelIndex(x, y, index);
}

// ---- pixel colours -----------------------------------------------------------------------

RGBQUAD CxRaster::GetPixelColor(LONG x, LONG y, bool withAlpha) const {
  if (dib && IsInside(x, y)) {
    RGBQUAD c = GetPixelColorRgb(x, y);
    // Truecolour pixels carry no alpha byte of their own, so the background colour's reserved byte
    // fills it; the plane overrides it when withAlpha is set.
    if (!header.biClrUsed) c.rgbReserved = info.backgroundColor.rgbReserved;
    if (withAlpha && alpha) c.rgbReserved = alpha[PlaneOffset(x, y)];
    return c;
  }
  // Outside the image, a palette image returns the background entry and a truecolour image returns
  // the stored background colour.
  if (info.backgroundIndex >= 0) {
    if (header.biBitCount < 24) return GetPaletteColor(static_cast<DWORD>(info.backgroundIndex));
    return info.backgroundColor;
  }
  if (!dib) return info.backgroundColor;
  // Without a background index, a read outside the image repeats the pixel at (0, 0).
  return GetPixelColorUnchecked(0, 0, withAlpha);
}

void CxRaster::SetPixelColor(LONG x, LONG y, RGBQUAD color, bool setAlpha) {
  if (!dib || !IsInside(x, y)) return;
  SetPixelColorFast(x, y, color, setAlpha);
}

void CxRaster::BlendPixelColor(LONG x, LONG y, RGBQUAD color, float blend, bool setAlpha) {
  if (!dib || !IsInside(x, y)) return;
  if (!(blend >= 0.0f)) blend = 0.0f;  // also catches not-a-number
  if (blend > 1.0f) blend = 1.0f;
  // Blend maps to 0..256: 1.0 gives 256 and takes the new colour fully, while 0.5 gives 128, an
  // even mix.
  const int a = static_cast<int>(blend * 256.0f);
  const RGBQUAD old = GetPixelColorFast(x, y, true);
  auto mix = [a](BYTE now, BYTE before) { return static_cast<BYTE>((a * now + (256 - a) * before) >> 8); };
  RGBQUAD result{mix(color.rgbBlue, old.rgbBlue), mix(color.rgbGreen, old.rgbGreen),
                 mix(color.rgbRed, old.rgbRed), color.rgbReserved};
  if (header.biClrUsed) {
    // A palette pixel stores the entry nearest to the blended colour.
    WritePixelIndex(x, y, NearestPaletteIndex(result));
    return;
  }
  // Truecolour rows store three bytes per pixel in blue, green, red order.
  BYTE* p = RowAt(y) + 3 * static_cast<ptrdiff_t>(x);
  p[0] = result.rgbBlue;
  p[1] = result.rgbGreen;
  p[2] = result.rgbRed;
  if (setAlpha) SetAlphaAt(x, y, color.rgbReserved);
}

void CxRaster::DrawLine(LONG x1, LONG x2, LONG y1, LONG y2, RGBQUAD color, bool setAlpha) {
  if (!dib) return;
  const LONG sx = x2 < x1 ? -1 : 1;
  const LONG sy = y2 < y1 ? -1 : 1;
  const long long dx = std::llabs(static_cast<long long>(x2) - x1);
  const long long dy = std::llabs(static_cast<long long>(y2) - y1);
  // The longer axis advances on every step. err gathers the shorter axis's distance and moves that
  // axis one pixel each time err passes the longer length.
  const bool xMajor = dx >= dy;
  const long long major = xMajor ? dx : dy;
  const long long minor = xMajor ? dy : dx;
  long long err = major / 2;
  // 64-bit walkers: after the last pixel they step once past an end at the LONG limit.
  long long x = x1, y = y1;
  // Draws major + 1 pixels, so both ends are included. SetPixelColor skips any pixel outside the
  // image.
  for (long long i = 0; i <= major; ++i) {
    SetPixelColor(static_cast<LONG>(x), static_cast<LONG>(y), color, setAlpha);
    err += minor;
    if (xMajor) x += sx; else y += sy;
    if (err >= major) {
      err -= major;
      if (xMajor) y += sy; else x += sx;
    }
  }
}

void CxRaster::DrawLine(LONG x1, LONG x2, LONG y1, LONG y2, COLORREF color) {
  DrawLine(x1, x2, y1, y2, ::ColorRefToRgbQuad(color), false);
}

// ---- palette -------------------------------------------------------------------------------

RGBQUAD* CxRaster::GetPalette() const {
  if (!dib || !header.biClrUsed) return nullptr;
  return PaletteEntries();
}

RGBQUAD CxRaster::GetPaletteColor(DWORD index) const {
  RGBQUAD* pal = GetPalette();
  // No palette or an out-of-range index returns all-zero black.
  if (!pal || index >= header.biClrUsed) return RGBQUAD{0, 0, 0, 0};
  return pal[index];
}

void CxRaster::SetPaletteColor(DWORD index, BYTE red, BYTE green, BYTE blue, BYTE alphaByte) {
  SetPaletteColor(index, RGBQUAD{blue, green, red, alphaByte});
}

void CxRaster::SetPaletteColor(DWORD index, RGBQUAD color) {
  RGBQUAD* pal = GetPalette();
  if (!pal || index >= header.biClrUsed) return;
  pal[index] = color;
}

void CxRaster::SetPaletteColor(DWORD index, COLORREF color) {
  SetPaletteColor(index, ::ColorRefToRgbQuad(color));
}

bool CxRaster::GetPaletteEntryRgb(DWORD index, BYTE* red, BYTE* green, BYTE* blue) const {
  RGBQUAD* pal = GetPalette();
  if (!pal || index >= header.biClrUsed) return false;
  if (red) *red = pal[index].rgbRed;
  if (green) *green = pal[index].rgbGreen;
  if (blue) *blue = pal[index].rgbBlue;
  return true;
}

void CxRaster::SetPalette(const RGBQUAD* palette, DWORD count) {
  RGBQUAD* pal = GetPalette();
  if (!pal || !palette) return;
  // Copies at most biClrUsed entries; a shorter source copies only count entries.
  std::memcpy(pal, palette, std::min(count, header.biClrUsed) * sizeof(RGBQUAD));
}

void CxRaster::SetPaletteFromChannels(DWORD count, const BYTE* red, const BYTE* green, const BYTE* blue) {
  RGBQUAD* pal = GetPalette();
  if (!pal || !red) return;
  // A missing green reuses red and a missing blue reuses green, so red alone builds a grey
  // palette.
  if (!green) green = red;
  if (!blue) blue = green;
  const DWORD n = std::min(count, header.biClrUsed);
  for (DWORD i = 0; i < n; ++i) {
    pal[i].rgbRed = red[i];
    pal[i].rgbGreen = green[i];
    pal[i].rgbBlue = blue[i];
  }
}

void CxRaster::SetPaletteFromTriples(const BYTE* rgb, DWORD count) {
  RGBQUAD* pal = GetPalette();
  if (!pal || !rgb) return;
  const DWORD n = std::min(count, header.biClrUsed);
  for (DWORD i = 0; i < n; ++i, rgb += 3) {
    pal[i].rgbRed = rgb[0];
    pal[i].rgbGreen = rgb[1];
    pal[i].rgbBlue = rgb[2];
  }
}

void CxRaster::SetGrayPalette() {
  RGBQUAD* pal = GetPalette();
  if (!pal || header.biClrUsed < 2) return;
  // The greys are evenly spaced: 256 entries step by 1, 16 by 17 and 2 by 255, so for these sizes
  // the last entry is 255.
  const DWORD step = 255 / (header.biClrUsed - 1);
  for (DWORD i = 0; i < header.biClrUsed; ++i) {
    const BYTE v = static_cast<BYTE>(i * step);
    pal[i].rgbBlue = pal[i].rgbGreen = pal[i].rgbRed = v;
  }
}

void CxRaster::SetStandardPalette() {
  RGBQUAD* pal = GetPalette();
  if (!pal) return;
  static const DWORD k16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  auto hex = [](DWORD rgb) {
    return RGBQUAD{static_cast<BYTE>(rgb & 0xFF), static_cast<BYTE>((rgb >> 8) & 0xFF),
                   static_cast<BYTE>((rgb >> 16) & 0xFF), 0};
  };
  // Only 2, 16 and 256 entries get a standard palette; any other size is left unchanged.
  switch (header.biClrUsed) {
    case 2:
      pal[0] = hex(0x000000);
      pal[1] = hex(0xFFFFFF);
      break;
    case 16:
      for (int i = 0; i < 16; ++i) pal[i] = hex(k16[i]);
      break;
    case 256:
      BuildStandard256(pal);
      break;
    default:
      break;
  }
}

void CxRaster::BlendPalette(COLORREF color, LONG percent) {
  RGBQUAD* pal = GetPalette();
  if (!pal) return;
  const LONG p = std::clamp<LONG>(percent, 0, 100);
  // percent weights the target colour. 25 moves each channel a quarter of the way, so an entry of
  // 200 blended toward 0 gives 150.
  auto mix = [p](BYTE target, BYTE entry) { return static_cast<BYTE>((target * p + entry * (100 - p)) / 100); };
  for (DWORD i = 0; i < header.biClrUsed; ++i) {
    pal[i].rgbRed = mix(GetRValue(color), pal[i].rgbRed);
    pal[i].rgbGreen = mix(GetGValue(color), pal[i].rgbGreen);
    pal[i].rgbBlue = mix(GetBValue(color), pal[i].rgbBlue);
  }
}

bool CxRaster::IsGrayScale() const {
  const RGBQUAD* pal = GetPalette();
  if (!pal) return false;
  for (DWORD i = 0; i < header.biClrUsed; ++i) {
    // Only an identity ramp passes, with entry i holding level i on all three channels. Sixteen
    // greys stepping by 17 fail this test.
    if (pal[i].rgbBlue != i || pal[i].rgbGreen != i || pal[i].rgbRed != i) return false;
  }
  return true;
}

bool CxRaster::IsSamePalette(const CxRaster& other, bool withAlpha) const {
  if (header.biClrUsed == 0 || header.biClrUsed != other.header.biClrUsed) return false;
  const RGBQUAD* a = GetPalette();
  const RGBQUAD* b = other.GetPalette();
  if (!a || !b) return false;
  for (DWORD i = 0; i < header.biClrUsed; ++i) {
    if (a[i].rgbBlue != b[i].rgbBlue || a[i].rgbGreen != b[i].rgbGreen || a[i].rgbRed != b[i].rgbRed) return false;
    // The alpha bytes matter only when withAlpha is set.
    if (withAlpha && a[i].rgbReserved != b[i].rgbReserved) return false;
  }
  return true;
}

void CxRaster::SwapPaletteIndex(BYTE first, BYTE second) {
  RGBQUAD* pal = GetPalette();
  if (!pal || first >= header.biClrUsed || second >= header.biClrUsed || first == second) return;
  // Swapping the two entries and remapping every pixel leaves the image looking the same, with the
  // two indices exchanged.
  std::swap(pal[first], pal[second]);
  for (LONG y = 0; y < header.biHeight; ++y) {
    for (LONG x = 0; x < header.biWidth; ++x) {
      const BYTE i = ReadPixelIndex(x, y);
      if (i == first) WritePixelIndex(x, y, second);
      else if (i == second) WritePixelIndex(x, y, first);
    }
  }
}

BYTE CxRaster::NearestPaletteIndex(RGBQUAD color) const {
  const RGBQUAD* pal = GetPalette();
  if (!pal) return 0;
  // When biClrImportant is set, the search covers only that many leading entries.
  const DWORD n = header.biClrImportant ? std::min(header.biClrImportant, header.biClrUsed) : header.biClrUsed;
  // 200000 is above the largest possible squared distance, 3 * 255 * 255 = 195075, so the first
  // entry always replaces it.
  long best = 200000;
  BYTE bestIndex = 0;
  for (DWORD i = 0; i < n; ++i) {
    const long db = static_cast<long>(pal[i].rgbBlue) - color.rgbBlue;
    const long dg = static_cast<long>(pal[i].rgbGreen) - color.rgbGreen;
    const long dr = static_cast<long>(pal[i].rgbRed) - color.rgbRed;
    const long d = db * db + dg * dg + dr * dr;
    // An exact match returns at once. Ties keep the lower index, because only a strictly smaller
    // distance replaces the best.
    if (d == 0) return static_cast<BYTE>(i);
    if (d < best) {
      best = d;
      bestIndex = static_cast<BYTE>(i);
    }
  }
  return bestIndex;
}

// A comparator over untyped pointers: it is negative when a is darker than b by GrayOf.
int CxRaster::ComparePaletteBrightness(const void* a, const void* b) {
  return static_cast<int>(GrayOf(*static_cast<const RGBQUAD*>(a))) -
         static_cast<int>(GrayOf(*static_cast<const RGBQUAD*>(b)));
}

// ---- background -------------------------------------------------------------------------

void CxRaster::SetBackgroundIndex(LONG index) {
  // An index at or past the palette size becomes 0, and anything below -1 becomes -1. For example,
  // 300 on a 256-colour palette gives 0.
  info.backgroundIndex = (index < static_cast<LONG>(header.biClrUsed)) ? index : 0;
  if (info.backgroundIndex < -1) info.backgroundIndex = -1;
}

void CxRaster::SetBackgroundColor(RGBQUAD color) {
  // IsBackgroundPixel compares all four bytes, and GetPixelColor copies this reserved byte into
  // truecolour pixels, so zeroing it keeps the comparison about colour only.
  color.rgbReserved = 0;
  info.backgroundColor = color;
}

RGBQUAD CxRaster::GetBackgroundColor() const {
  if (header.biBitCount < 24 && info.backgroundIndex >= 0)
    return GetPaletteColor(static_cast<DWORD>(info.backgroundIndex));
  return info.backgroundColor;
}

bool CxRaster::IsBackgroundPixel(LONG x, LONG y) const {
  if (!dib) return false;
  if (info.backgroundIndex >= 0) {
    if (header.biClrUsed) {
      if (GetPixelIndex(x, y) == info.backgroundIndex) return true;
    } else {
      const RGBQUAD c = GetPixelColor(x, y, false);
      if (std::memcmp(&c, &info.backgroundColor, sizeof(RGBQUAD)) == 0) return true;
    }
  }
  // A fully transparent pixel counts as background with or without a background index.
  return alpha && GetAlphaAt(x, y) == 0;
}

bool CxRaster::CreateBackgroundMask(CxRaster* target) {
  if (!dib) return false;
  CxRaster mask(0);
  if (!mask.Create(static_cast<DWORD>(header.biWidth), static_cast<DWORD>(header.biHeight), 1, info.type)) {
    SetLastError(mask.GetLastErrorText());
    return false;
  }
  // On the 2-entry mask this gives black at 0 and white at 1, and index 1 marks background pixels.
  mask.SetStandardPalette();
  for (LONG y = 0; y < header.biHeight; ++y) {
    for (LONG x = 0; x < header.biWidth; ++x) {
      if (IsBackgroundPixel(x, y)) mask.WritePixelIndex(x, y, 1);
    }
  }
  // With no target, the mask replaces this image.
  return (target ? target : this)->Transfer(mask, true);
}

// ---- resolution and settings --------------------------------------------------------------

void CxRaster::WriteResolution(LONG dpi, bool horizontal) {
  // A non-positive dpi falls back to 96, which is stored as 3780 pixels per metre.
  if (dpi <= 0) dpi = 96;
  // Above about 54.5 million dpi the metric value no longer fits the header field.
  const double metric = std::floor(dpi * 10000.0 / 254.0 + 0.5);
  const LONG ppm = metric >= 2147483647.0 ? 2147483647 : static_cast<LONG>(metric);
  if (horizontal) {
    info.xDpi = dpi;
    header.biXPelsPerMeter = ppm;
  } else {
    info.yDpi = dpi;
    header.biYPelsPerMeter = ppm;
  }
  // The header copy inside the pixel block is updated as well.
  if (!dib) return;
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(dib);
  if (horizontal) h->biXPelsPerMeter = ppm;
  else h->biYPelsPerMeter = ppm;
}

void CxRaster::SetXDpi(LONG dpi) { WriteResolution(dpi, true); }

void CxRaster::SetYDpi(LONG dpi) { WriteResolution(dpi, false); }

BYTE CxRaster::GetJpegQuality() const {
  // Rounds to the nearest whole value, so 74.6 gives 75. Zero, negative values and not-a-number
  // give 0, and anything from 255 up gives 255.
  const float q = std::floor(info.jpegQuality + 0.5f);
  if (!(q > 0.0f)) return 0;
  return q >= 255.0f ? 255 : static_cast<BYTE>(q);
}

// Negative values and not-a-number fail the comparison and store 0.
void CxRaster::SetJpegQualityF(float quality) { info.jpegQuality = (quality > 0.0f) ? quality : 0.0f; }

CxRaster* CxRaster::GetFrame(LONG index) const {
  const ImageList& frames = Frames();
  // The smaller of the frame count and the list size bounds the index, and a negative index picks
  // the last frame.
  const LONG n = std::min<LONG>(info.frameCount, static_cast<LONG>(frames.size()));
  if (n <= 0) return nullptr;
  if (index < 0) index = n - 1;
  if (index >= n) return nullptr;
  return frames[static_cast<size_t>(index)].get();
}

void CxRaster::AppendFrame(std::unique_ptr<CxRaster> frame) {
  if (!frame || IsShallow()) return;
  ownedFrames.push_back(std::move(frame));
  // The count never shrinks here; a stored count already above the list size is kept.
  info.frameCount = std::max<LONG>(info.frameCount, static_cast<LONG>(ownedFrames.size()));
}

void CxRaster::GetOffset(LONG* x, LONG* y) const {
  if (x) *x = info.xOffset;
  if (y) *y = info.yOffset;
}

DWORD CxRaster::GetCodecOption(DWORD formatId) const {
  DWORD index = FormatIdToIndex(formatId);
  // An unknown id falls back to the image's own type. If that is unknown too, slot 0 is used.
  if (index == 0) index = FormatIdToIndex(info.type);
  return info.codecOptions[index];
}

bool CxRaster::SetCodecOption(DWORD value, DWORD formatId) {
  DWORD index = FormatIdToIndex(formatId);
  if (index == 0) index = FormatIdToIndex(info.type);
  info.codecOptions[index] = value;
  return true;
}

WORD CxRaster::SwapShort(WORD value) const {
  // With littleEndian set, values pass through unchanged; otherwise the bytes are reversed, so
  // 0x1234 becomes 0x3412.
  if (info.littleEndian) return value;
  return static_cast<WORD>((value >> 8) | (value << 8));
}

DWORD CxRaster::SwapLong(DWORD value) const {
  if (info.littleEndian) return value;
  return __builtin_bswap32(value);
}

void CxRaster::SwapBitmapHeader(BITMAPINFOHEADER* h) const {
  if (!h) return;
  h->biSize = SwapLong(h->biSize);
  h->biWidth = static_cast<LONG>(SwapLong(static_cast<DWORD>(h->biWidth)));
  h->biHeight = static_cast<LONG>(SwapLong(static_cast<DWORD>(h->biHeight)));
  h->biPlanes = SwapShort(h->biPlanes);
  h->biBitCount = SwapShort(h->biBitCount);
  h->biCompression = SwapLong(h->biCompression);
  h->biSizeImage = SwapLong(h->biSizeImage);
  h->biXPelsPerMeter = static_cast<LONG>(SwapLong(static_cast<DWORD>(h->biXPelsPerMeter)));
  h->biYPelsPerMeter = static_cast<LONG>(SwapLong(static_cast<DWORD>(h->biYPelsPerMeter)));
  h->biClrUsed = SwapLong(h->biClrUsed);
  h->biClrImportant = SwapLong(h->biClrImportant);
}

// Returns true when encoding must stop, with the reason set as the last error; false means both
// the file and the image are present.
bool CxRaster::CheckEncodeTarget(CxFile* file) {
  if (!file) {
    SetLastError("null file handler");
    return true;
  }
  if (!dib) {
    SetLastError("null image!!!");
    return true;
  }
  return false;
}

// ---- whole-image pixel operations -------------------------------------------------------

void CxRaster::Clear(BYTE value) {
  if (!dib) return;
  BYTE fill = value;
  // At 1 bit, any nonzero value sets every bit. At 4 bits, the low nibble fills both halves of
  // each byte, so 5 gives 0x55.
  if (header.biBitCount == 1) fill = value ? 0xFF : 0x00;
  else if (header.biBitCount == 4) fill = static_cast<BYTE>((value & 0x0F) * 17);
  std::memset(info.pixels, fill, header.biSizeImage);
}

void CxRaster::SwapRedBlue(BYTE* buffer, DWORD length) {
  // Palette rows hold indices, not channel bytes, so nothing is swapped.
  if (!buffer || header.biClrUsed) return;
  length = std::min<DWORD>(length, static_cast<DWORD>(info.rowStride));
  length = std::min<DWORD>(length, static_cast<DWORD>(header.biWidth) * 3);
  // Only whole 3-byte groups: a partial group would reach past the given length.
  for (DWORD i = 0; i + 3 <= length; i += 3) std::swap(buffer[i], buffer[i + 2]);
}

void CxRaster::SwapRedBlueImage() {
  if (!dib) return;
  // For a palette image only the entries are swapped; the pixel indices stay as they are.
  if (header.biClrUsed) {
    RGBQUAD* pal = PaletteEntries();
    for (DWORD i = 0; i < header.biClrUsed; ++i) std::swap(pal[i].rgbBlue, pal[i].rgbRed);
    return;
  }
  for (LONG y = 0; y < header.biHeight; ++y) SwapRedBlue(RowAt(y), static_cast<DWORD>(header.biWidth) * 3);
}

void CxRaster::ConvertBitfieldsToRgb(const BYTE* source, DWORD redMask, DWORD greenMask,
                                     DWORD blueMask, BYTE bpp) {
  if (!source || !dib || header.biBitCount != 24 || (bpp != 16 && bpp != 32)) return;
  if (bpp == 16) {
    // A 16-bit pixel has only two bytes, so mask bits above bit 15 could never match.
    redMask &= 0xFFFF;
    greenMask &= 0xFFFF;
    blueMask &= 0xFFFF;
  }
  const MaskField r = FieldOf(redMask), g = FieldOf(greenMask), b = FieldOf(blueMask);
  const LONG width = header.biWidth;
  // 16-bit source rows are padded to four bytes, so a width of 3 needs 6 bytes and is given 8.
  const size_t sourceStride = bpp == 16 ? static_cast<size_t>((width + 1) / 2) * 4 : static_cast<size_t>(width) * 4;
  // Last row and last pixel first, so a 16-bit source may share the pixel block.
  for (LONG y = header.biHeight - 1; y >= 0; --y) {
    const BYTE* src = source + static_cast<size_t>(y) * sourceStride;
    BYTE* dst = RowAt(y);
    for (LONG x = width - 1; x >= 0; --x) {
      DWORD w;
      if (bpp == 16) {
        const BYTE* p = src + 2 * static_cast<size_t>(x);
        // Source words are read little-endian, one byte at a time.
        w = static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8);
      } else {
        const BYTE* p = src + 4 * static_cast<size_t>(x);
        w = static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
            (static_cast<DWORD>(p[3]) << 24);
      }
      BYTE* q = dst + 3 * static_cast<size_t>(x);
      // The target bytes are written in blue, green, red order.
      q[0] = ChannelOf(w, blueMask, b);
      q[1] = ChannelOf(w, greenMask, g);
      q[2] = ChannelOf(w, redMask, r);
    }
  }
}
