#pragma once
// Median-cut quantisation: the RGB cube is split recursively at the median of the widest colour
// range. One build performs all 255 splits and keeps the split tree, so every colour count from
// 1 to 256 is a cut of the same tree.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imagecore/CxRaster.h"
#include "platform/WinTypes.h"

// Colour key of a pixel: red << 16 | green << 8 | blue.
inline uint32_t MedianCutKey(const RGBQUAD& c) {
  return (uint32_t(c.rgbRed) << 16) | (uint32_t(c.rgbGreen) << 8) | uint32_t(c.rgbBlue);
}

struct ColorBox {
  static constexpr uint16_t kLeaf = 65535;
  BYTE rMin = 0, gMin = 0, bMin = 0;
  BYTE rMax = 255, gMax = 255, bMax = 255;
  RGBQUAD mean{0, 0, 0, 0};
  RGBQUAD colour{0, 0, 0, 0};
  std::array<int, 256> histR{};
  std::array<int, 256> histG{};
  std::array<int, 256> histB{};
  int count = 0;
  uint16_t createdAt = 0;
  uint16_t splitAt = 0;
  int first = 0;  // segment of the key array that holds the box's pixels (inclusive)
  int last = 0;

  bool Contains(uint32_t key) const;
  // Counts the keys of positions first .. last that lie inside the box and shrinks the bounds.
  void Recount(const std::vector<uint32_t>& keys);
  // The same over distinct keys, each with its pixel count: key in the low and count in the
  // high 32 bits of an entry.
  void RecountCounted(const std::vector<uint64_t>& countedKeys);
  // The same from every pixel of an image.
  void Recount(const CxRaster& image);
  void UpdateMean();
  // Splits this box at the median of its widest channel into upper and lower.
  void Split(ColorBox& upper, ColorBox& lower) const;

 private:
  void ClearHistograms();
  void AddKey(uint32_t key, int pixels = 1);
  void ShrinkBounds();
};

class MedianCutQuantizer {
 public:
  MedianCutQuantizer();
  // Fills the split tree from the source and selects the 256-leaf cut.
  void Build(const CxRaster& source);
  // Selects the cut of level + 1 colours (level 0 .. 255).
  void SelectLeaves(int level);
  void GetPalette(std::vector<RGBQUAD>& palette) const;
  // First selected box containing the key; 0 when none.
  int FindBox(uint32_t key) const;
  int CountFilledLeaves() const;

  int Level() const { return level; }
  const ColorBox& ResultBox(int i) const { return result[static_cast<size_t>(i)]; }

 private:
  std::vector<ColorBox> pool;    // 511 boxes: root, then the two children of every step
  std::vector<ColorBox> result;  // 256 boxes of the last selected cut
  int level = 0;
};

// Maps the source into an 8-bit destination with the N-colour cut of a built quantizer.
void MapMedianCut(const CxRaster& source, CxRaster& destination, MedianCutQuantizer& quantizer,
                  int colours);

// Reduces the source to an 8-bit image of at most `colours` colours (outside 1 .. 256: 256).
// palette, when given, receives the colours. An image without pixels leaves both untouched.
void QuantizeMedianCut(const CxRaster& source, CxRaster& destination, int colours,
                       std::vector<RGBQUAD>* palette);
