// The alpha plane and the layer list of CxRaster.
#include <algorithm>
#include <cstring>

#include "imagecore/CxRaster.h"

// Makes an opaque plane only when none exists. An existing plane is returned untouched, so callers
// may call this before writing alpha without losing values. It fails when there is no pixel block
// or the allocation fails.
bool CxRaster::CreateAlphaPlane() {
  if (alpha) return true;
  if (!dib) return false;
  Block plane = NewPlane(PlaneSize());
  if (!plane) return false;
  // 255 marks every pixel fully opaque, so adding a plane leaves the image looking the same.
  std::memset(plane.get(), 255, PlaneSize());
  // The raster owns the block and alpha is a raw view into it; DeleteAlphaPlane clears both
  // together, so neither outlives the other.
  ownedAlpha = std::move(plane);
  alpha = ownedAlpha.get();
  return true;
}

void CxRaster::DeleteAlphaPlane() {
  ownedAlpha.reset();
  alpha = nullptr;
}

void CxRaster::FillAlphaPlane(BYTE value) {
  if (alpha) std::memset(alpha, value, PlaneSize());
}

void CxRaster::InvertAlphaPlane() {
  if (!alpha) return;
  const size_t n = PlaneSize();
  // Each value is reflected about 255, so 255 becomes 0 and 200 becomes 55.
  for (size_t i = 0; i < n; ++i) alpha[i] = static_cast<BYTE>(255 - alpha[i]);
}

void CxRaster::SetAlphaAt(LONG x, LONG y, BYTE value) {
  if (alpha && IsInside(x, y)) alpha[PlaneOffset(x, y)] = value;
}

BYTE CxRaster::GetAlphaAt(LONG x, LONG y) const {
  // An image without a plane, or a point outside it, reads as 0, the same value as a fully
  // transparent pixel.
  if (!alpha || !IsInside(x, y)) return 0;
  return alpha[PlaneOffset(x, y)];
}

BYTE* CxRaster::AlphaPointerAt(LONG x, LONG y) const {
  if (!alpha || !IsInside(x, y)) return nullptr;
  return alpha + PlaneOffset(x, y);
}

bool CxRaster::CopyAlphaPlane(const CxRaster& other) {
  // The planes are copied byte for byte, so both images must share width and height, and the
  // source must already carry alpha.
  if (!other.alpha || !dib || other.GetWidth() != header.biWidth || other.GetHeight() != header.biHeight)
    return false;
  if (!alpha && !CreateAlphaPlane()) return false;
  std::memcpy(alpha, other.alpha, PlaneSize());
  // alphaMax scales every alpha weight in FlattenAlpha, so it travels with the plane it belongs
  // to.
  info.alphaMax = other.info.alphaMax;
  return true;
}

bool CxRaster::AlphaPlaneFromGray(const CxRaster& gray) {
  // Rows are copied byte for byte, so only an 8-bit grey image can stand for the plane.
  if (!dib || !gray.IsGrayScale() || gray.GetBpp() != 8 || gray.GetWidth() != header.biWidth ||
      gray.GetHeight() != header.biHeight)
    return false;
  if (!alpha && !CreateAlphaPlane()) return false;
  // IsGrayScale accepts only a palette whose entry i holds level i, so each stored index already
  // equals its grey level and the index rows can become alpha values directly.
  for (LONG y = 0; y < header.biHeight; ++y)
    std::memcpy(alpha + PlaneOffset(0, y), gray.GetRowUnchecked(y), static_cast<size_t>(header.biWidth));
  return true;
}

bool CxRaster::AlphaPlaneToGray(CxRaster* target) { return PlaneToGray(alpha, target); }

bool CxRaster::PaletteAlphaToGray(CxRaster* target) {
  if (!target || !dib || !header.biClrUsed || !info.alphaPaletteEnabled) return false;
  // A temporary plane gathers each pixel's palette alpha byte, so PlaneToGray can treat it like a
  // real alpha plane.
  std::vector<BYTE> plane(PlaneSize());
  const RGBQUAD* pal = PaletteEntries();
  for (LONG y = 0; y < header.biHeight; ++y) {
    for (LONG x = 0; x < header.biWidth; ++x) plane[PlaneOffset(x, y)] = pal[ReadPixelIndex(x, y)].rgbReserved;
  }
  return PlaneToGray(plane.data(), target);
}

bool CxRaster::FlipAlphaPlane() { return FlipPlane(alpha); }

bool CxRaster::MirrorAlphaPlane() { return MirrorPlane(alpha); }

bool CxRaster::PaletteHasAlpha() const {
  const RGBQUAD* pal = GetPalette();
  if (!pal) return false;
  for (DWORD i = 0; i < header.biClrUsed; ++i) {
    if (pal[i].rgbReserved) return true;
  }
  return false;
}

void CxRaster::ClearPaletteAlpha() {
  RGBQUAD* pal = GetPalette();
  if (!pal) return;
  for (DWORD i = 0; i < header.biClrUsed; ++i) pal[i].rgbReserved = 0;
}

bool CxRaster::AlphaFromBackground() {
  if (!dib || !HasBackgroundIndex()) return false;
  // CreateAlphaPlane keeps any existing plane, so only background pixels are set to 0 and every
  // other pixel keeps its earlier alpha.
  if (!CreateAlphaPlane()) return false;
  for (LONG y = 0; y < header.biHeight; ++y) {
    for (LONG x = 0; x < header.biWidth; ++x) {
      if (IsBackgroundPixel(x, y)) alpha[PlaneOffset(x, y)] = 0;
    }
  }
  return true;
}

void CxRaster::FlattenAlpha() {
  // Palette alpha counts only when the image has a palette and the flag is set; with neither a
  // plane nor palette alpha there is nothing to flatten.
  const bool paletteAlpha = header.biClrUsed && info.alphaPaletteEnabled;
  if (!dib || (!alpha && !paletteAlpha)) return;
  const RGBQUAD bg = info.backgroundColor;
  // Weights on a 0..256 scale (255 maps to 256), so an opaque pixel keeps its colour
  // exactly and a transparent one takes the background.
  auto weightOf = [this](LONG x, LONG y) {
    // Without a plane every pixel takes alphaMax; with one, alpha 128 and alphaMax 255 give 128.
    int a = alpha ? alpha[PlaneOffset(x, y)] * info.alphaMax / 255 : info.alphaMax;
    return a;
  };
  auto mix = [](int a255, BYTE c, BYTE b) {
    // Worked values: 255 becomes 256 and 127 stays 127. With a = 256 the result is (256 * c) >> 8
    // = c, and with a = 0 it is b.
    const int a = a255 + (a255 >> 7);
    return static_cast<BYTE>((a * c + (256 - a) * b) >> 8);
  };
  // Truecolour rows are blended in place, three bytes per pixel in blue, green, red order. The
  // plane is then dropped because its values are already applied.
  if (!header.biClrUsed) {
    for (LONG y = 0; y < header.biHeight; ++y) {
      BYTE* p = RowAt(y);
      for (LONG x = 0; x < header.biWidth; ++x, p += 3) {
        const int a = weightOf(x, y);
        p[0] = mix(a, p[0], bg.rgbBlue);
        p[1] = mix(a, p[1], bg.rgbGreen);
        p[2] = mix(a, p[2], bg.rgbRed);
      }
    }
    DeleteAlphaPlane();
    return;
  }
  // Palette pixels cannot hold blended colours, so a 24-bit copy with the same information is
  // built. Palette alpha and the background index are cleared on it because its pixels no longer
  // refer to a palette.
  CxRaster flat(0);
  flat.CopyInfoBlock(*this);
  flat.info.alphaPaletteEnabled = 0;
  flat.info.backgroundIndex = -1;
  if (!flat.Create(static_cast<DWORD>(header.biWidth), static_cast<DWORD>(header.biHeight), 24, info.type)) {
    SetLastError(flat.GetLastErrorText());
    return;
  }
  flat.SetXDpi(info.xDpi);
  flat.SetYDpi(info.yDpi);
  for (LONG y = 0; y < header.biHeight; ++y) {
    BYTE* p = flat.RowAt(y);
    for (LONG x = 0; x < header.biWidth; ++x, p += 3) {
      const RGBQUAD c = GetPixelColorRgb(x, y);
      int a = weightOf(x, y);
      // Plane alpha and palette alpha multiply: 128 from the plane and 255 in the entry give 128.
      if (paletteAlpha) a = a * PaletteEntries()[ReadPixelIndex(x, y)].rgbReserved / 255;
      p[0] = mix(a, c.rgbBlue, bg.rgbBlue);
      p[1] = mix(a, c.rgbGreen, bg.rgbGreen);
      p[2] = mix(a, c.rgbRed, bg.rgbRed);
    }
  }
  // The flattened 24-bit copy is handed to this raster through Transfer.
  Transfer(flat, true);
}

// ---- layers --------------------------------------------------------------------------------

CxRaster* CxRaster::GetLayer(LONG index) const {
  const ImageList& layers = Layers();
  // The stored count and the list size can differ. The smaller one bounds the index, so a count
  // larger than the list never reaches past its end.
  const LONG n = std::min<LONG>(info.layerCount, static_cast<LONG>(layers.size()));
  if (n <= 0) return nullptr;
  // Any negative index selects the last layer.
  if (index < 0) index = n - 1;
  if (index >= n) return nullptr;
  return layers[static_cast<size_t>(index)].get();
}

bool CxRaster::LayerCreate(LONG position) {
  // A shallow raster cannot gain layers; the call fails and changes nothing.
  if (IsShallow()) return false;
  auto layer = std::make_unique<CxRaster>(0);
  layer->info.parent = this;
  const LONG n = static_cast<LONG>(ownedLayers.size());
  // A position outside 0..n appends: with 3 layers, both -1 and 7 insert at index 3.
  const LONG at = (position < 0 || position > n) ? n : position;
  ownedLayers.insert(ownedLayers.begin() + at, std::move(layer));
  // layerCount is taken from the list so that GetLayer sees the new size.
  info.layerCount = static_cast<LONG>(ownedLayers.size());
  return true;
}

bool CxRaster::LayerDelete(LONG position) {
  if (IsShallow()) return false;
  const LONG n = static_cast<LONG>(ownedLayers.size());
  if (n == 0 || position >= n) return false;
  // A negative position removes the last layer. With n = 3, -1 removes index 2 and 3 fails.
  const LONG at = position < 0 ? n - 1 : position;
  ownedLayers.erase(ownedLayers.begin() + at);
  info.layerCount = static_cast<LONG>(ownedLayers.size());
  return true;
}

void CxRaster::DestroyLayers() {
  if (IsShallow()) return;
  ownedLayers.clear();
  info.layerCount = 0;
}
