// Splitting an image into 8-bit channel images and combining channel images into a 24-bit
// image through a colour space.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imagecodecs/ColorSpaces.h"
#include "imagecore/CxRaster.h"

namespace {

// Palette indices of one stored row (1, 4 or 8 bits) as bytes; 24-bit rows give zeros, as the
// checked index read does.
void RowIndices(const BYTE* row, LONG width, LONG bpp, BYTE* out) {
  switch (bpp) {
    case 8:
      std::memcpy(out, row, static_cast<size_t>(width));
      break;
    case 4:
      for (LONG x = 0; x < width; ++x) {
        // Two pixels share a byte, the left one in the high nibble: x = 5 reads row[2] and, being
        // odd, takes its low nibble.
        const BYTE b = row[x >> 1];
        out[x] = static_cast<BYTE>((x & 1) ? (b & 0x0F) : (b >> 4));
      }
      break;
    case 1:
      // Eight pixels share a byte, leftmost in the most significant bit: x = 9 reads row[1] and
      // shifts by 7 - 1 = 6.
      for (LONG x = 0; x < width; ++x) out[x] = static_cast<BYTE>((row[x >> 3] >> (7 - (x & 7))) & 1);
      break;
    default:
      // Every other depth gives zeros, so SplitRgb deals with 24-bit rows before calling this.
      std::memset(out, 0, static_cast<size_t>(width));
      break;
  }
}

// Splits `image` into up to four 8-bit grey images, one per byte that `convert` makes of a
// pixel's colour (red, green, blue and fourth byte, in that order of the outputs).
template <typename Convert>
bool SplitConverted(CxRaster& image, const char* name, CxRaster* const* outputs, int count,
                    Convert convert) {
  if (!image.IsValid()) {
    std::snprintf(image.GetLastErrorText(), kLastErrorSize, "%s: the image holds no pixels", name);
    return false;
  }
  // This fails only when every output is null; a null output is skipped below and gets no channel
  // image.
  if (std::all_of(outputs, outputs + count, [](const CxRaster* o) { return o == nullptr; })) {
    std::snprintf(image.GetLastErrorText(), kLastErrorSize, "%s: no output image", name);
    return false;
  }
  const LONG width = image.GetWidth();
  const LONG height = image.GetHeight();
  // There is one scratch image per possible output, and only those with a non-null output are
  // created. The outputs stay untouched until every channel is filled.
  CxRaster channels[4];
  for (int c = 0; c < count; ++c) {
    if (outputs[c] == nullptr) continue;
    if (channels[c].Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 8, 0) == nullptr) {
      std::snprintf(image.GetLastErrorText(), kLastErrorSize, "%s", channels[c].GetLastErrorText());
      return false;
    }
  }
  for (LONG y = 0; y < height; ++y) {
    BYTE* rows[4] = {nullptr, nullptr, nullptr, nullptr};
    // Rows of channels that no one asked for stay null, so the inner loop skips them without
    // testing outputs again.
    for (int c = 0; c < count; ++c) rows[c] = outputs[c] != nullptr ? channels[c].GetRowUnchecked(y) : nullptr;
    for (LONG x = 0; x < width; ++x) {
      const RGBQUAD q = convert(image.GetPixelColorRgb(x, y));
      // The order red, green, blue, reserved decides which output receives which byte of the
      // converted colour. With the usual RGBQUAD member order (blue, green, red, reserved) and
      // CmykOf, the outputs are cyan, magenta, yellow and then the fourth byte.
      const BYTE parts[4] = {q.rgbRed, q.rgbGreen, q.rgbBlue, q.rgbReserved};
      for (int c = 0; c < count; ++c) {
        if (rows[c] != nullptr) rows[c][x] = parts[c];
      }
    }
  }
  // Every channel is complete before any output is replaced: an output may be the image itself.
  for (int c = 0; c < count; ++c) {
    if (outputs[c] == nullptr) continue;
    // The grey palette makes each stored byte read back as that level of grey.
    channels[c].SetGrayPalette();
    // Outputs are replaced in order, so if one transfer fails, the outputs before it already hold
    // their new channel.
    if (!outputs[c]->Transfer(channels[c], false)) {
      std::snprintf(image.GetLastErrorText(), kLastErrorSize, "%s: an output image can't be replaced", name);
      return false;
    }
  }
  return true;
}

RGBQUAD CmykOf(RGBQUAD c) {
  // The fourth byte is a weighted grey of the colour. The weights 306, 601 and 117 add up to 1024,
  // so the shift by 10 divides by their sum, and white (255, 255, 255) gives 255.
  const BYTE k = static_cast<BYTE>((c.rgbRed * 306 + c.rgbGreen * 601 + c.rgbBlue * 117) >> 10);
  // The initialiser fills the members in struct order (blue, green, red, reserved), so rgbRed
  // receives 255 - red and becomes the first output.
  return RGBQUAD{static_cast<BYTE>(255 - c.rgbBlue), static_cast<BYTE>(255 - c.rgbGreen),
                 static_cast<BYTE>(255 - c.rgbRed), k};
}

}  // namespace

bool CxRaster::SplitCmyk(CxRaster* cyan, CxRaster* magenta, CxRaster* yellow, CxRaster* black) {
  CxRaster* outputs[4] = {cyan, magenta, yellow, black};
  return SplitConverted(*this, "SplitCmyk", outputs, 4, CmykOf);
}

// The three outputs take the converter's red, green and blue bytes in that order, as do those of
// the other three-way splits below.
bool CxRaster::SplitYuv(CxRaster* first, CxRaster* second, CxRaster* third) {
  CxRaster* outputs[3] = {first, second, third};
  return SplitConverted(*this, "SplitYuv", outputs, 3, RgbToYuv);
}

bool CxRaster::SplitYiq(CxRaster* first, CxRaster* second, CxRaster* third) {
  CxRaster* outputs[3] = {first, second, third};
  return SplitConverted(*this, "SplitYiq", outputs, 3, RgbToYiq);
}

bool CxRaster::SplitXyz(CxRaster* first, CxRaster* second, CxRaster* third) {
  CxRaster* outputs[3] = {first, second, third};
  return SplitConverted(*this, "SplitXyz", outputs, 3, RgbToXyz);
}

bool CxRaster::SplitHsl(CxRaster* first, CxRaster* second, CxRaster* third) {
  CxRaster* outputs[3] = {first, second, third};
  return SplitConverted(*this, "SplitHsl", outputs, 3, RgbToHsl);
}

bool CxRaster::SplitRgb(CxRaster* red, CxRaster* green, CxRaster* blue) {
  if (!IsValid()) {
    SetLastError("SplitRgb: the image holds no pixels");
    return false;
  }
  // These are the same checks as in SplitConverted; this path reads the stored bytes directly
  // instead of converting each pixel's colour.
  if (red == nullptr && green == nullptr && blue == nullptr) {
    SetLastError("SplitRgb: no output image");
    return false;
  }
  const LONG width = GetWidth();
  const LONG height = GetHeight();
  const LONG bpp = GetBpp();

  CxRaster* outputs[3] = {red, green, blue};
  CxRaster channels[3];
  BYTE* rows[3] = {nullptr, nullptr, nullptr};
  for (int c = 0; c < 3; ++c) {
    if (outputs[c] == nullptr) continue;
    if (channels[c].Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 8, 0) == nullptr) {
      SetLastError(channels[c].GetLastErrorText());
      return false;
    }
  }

  // The palette is copied into a full 256-entry table, so any index a row can hold (at most 255 at
  // 8 bits) reads a defined entry. Indices past the colour count read zeros.
  std::array<RGBQUAD, 256> palette{};
  if (IsPaletteImage()) {
    const RGBQUAD* pal = PaletteEntries();
    for (DWORD i = 0; i < GetColorCount() && i < 256; ++i) palette[i] = pal[i];
  }
  std::vector<BYTE> indices(static_cast<size_t>(width));
  for (LONG y = 0; y < height; ++y) {
    for (int c = 0; c < 3; ++c) rows[c] = outputs[c] != nullptr ? channels[c].RowAt(y) : nullptr;
    const BYTE* src = RowAt(y);
    if (bpp == 24) {
      // Byte order of a 24-bit pixel: blue, green, red.
      for (int c = 0; c < 3; ++c) {
        if (rows[c] == nullptr) continue;
        // Channel c sits at byte offset 2 - c of each pixel: red (c = 0) is byte 2 and blue (c =
        // 2) is byte 0, and p then steps 3 bytes per pixel.
        const BYTE* p = src + (2 - c);
        BYTE* dst = rows[c];
        for (LONG x = 0; x < width; ++x, p += 3) dst[x] = *p;
      }
      continue;
    }
    // Any depth other than 24 is read as palette indices and looked up in the copied palette.
    RowIndices(src, width, bpp, indices.data());
    for (LONG x = 0; x < width; ++x) {
      const RGBQUAD& q = palette[indices[static_cast<size_t>(x)]];
      if (rows[0] != nullptr) rows[0][x] = q.rgbRed;
      if (rows[1] != nullptr) rows[1][x] = q.rgbGreen;
      if (rows[2] != nullptr) rows[2][x] = q.rgbBlue;
    }
  }

  for (int c = 0; c < 3; ++c) {
    if (outputs[c] == nullptr) continue;
    channels[c].SetGrayPalette();
    if (!outputs[c]->Transfer(channels[c], false)) {
      SetLastError("SplitRgb: an output image can't be replaced");
      return false;
    }
  }
  return true;
}

bool CxRaster::Combine(CxRaster* channel1, CxRaster* channel2, CxRaster* channel3, CxRaster* alphaImage,
                       int colorSpace) {
  // All three colour channels are needed, and the alpha image may be null.
  if (channel1 == nullptr || channel2 == nullptr || channel3 == nullptr) {
    SetLastError("Combine: a channel image is missing");
    return false;
  }
  CxRaster* inputs[4] = {channel1, channel2, channel3, alphaImage};
  for (CxRaster* in : inputs) {
    if (in != nullptr && !in->IsValid()) {
      SetLastError("Combine: a channel image holds no pixels");
      return false;
    }
  }
  // Channel 1 sets the size of the result, and the other inputs are resampled to it.
  const LONG width = channel1->GetWidth();
  const LONG height = channel1->GetHeight();

  // Built beside this image, which may itself be one of the channels; it keeps this image's
  // settings (resolution, background) as a re-created image would.
  CxRaster combined;
  combined.CopyInfoBlock(*this);
  if (combined.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 24, 0) == nullptr) {
    SetLastError(combined.GetLastErrorText());
    return false;
  }
  // Nearest-pixel resampling of a channel image in place to the size of channel 1: new pixel
  // (x, y) takes old pixel (trunc(x * xScale), trunc(y * yScale)); palette indices are copied
  // as they are and the alpha plane follows the same mapping.
  auto resample = [&](CxRaster& src) -> bool {
    // An input that already has this size is left as it is.
    if (src.GetWidth() == width && src.GetHeight() == height) return true;
    const LONG oldWidth = src.GetWidth();
    const LONG oldHeight = src.GetHeight();
    const LONG bpp = src.GetBpp();
    // For example, with an old width of 100 and a new width of 40, xScale is 2.5, so x = 3 maps to
    // trunc(7.5) = 7.
    const float xScale = static_cast<float>(oldWidth) / static_cast<float>(width);
    const float yScale = static_cast<float>(oldHeight) / static_cast<float>(height);
    CxRaster dst;
    dst.CopyInfoBlock(src);
    if (dst.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), static_cast<DWORD>(bpp),
                   src.GetType()) == nullptr) {
      SetLastError(dst.GetLastErrorText());
      return false;
    }
    if (src.IsPaletteImage()) dst.SetPalette(src.PaletteEntries(), src.GetColorCount());
    if (src.HasAlphaPlane() && !dst.CreateAlphaPlane()) {
      SetLastError("Combine: can't allocate the alpha plane");
      return false;
    }
    std::vector<LONG> columns(static_cast<size_t>(width));
    for (LONG x = 0; x < width; ++x) {
      // The min keeps a column that float rounding pushes to oldWidth inside the source row.
      columns[static_cast<size_t>(x)] =
          std::min(static_cast<LONG>(static_cast<float>(x) * xScale), oldWidth - 1);
    }
    for (LONG y = 0; y < height; ++y) {
      const LONG sy = std::min(static_cast<LONG>(static_cast<float>(y) * yScale), oldHeight - 1);
      const BYTE* s = src.RowAt(sy);
      BYTE* d = dst.RowAt(y);
      // 24-bit and 8-bit rows are copied by bytes through the column table. Other depths go
      // through the index read and write calls one pixel at a time.
      if (bpp == 24) {
        for (LONG x = 0; x < width; ++x) std::memcpy(d + 3 * x, s + 3 * columns[static_cast<size_t>(x)], 3);
      } else if (bpp == 8) {
        for (LONG x = 0; x < width; ++x) d[x] = s[columns[static_cast<size_t>(x)]];
      } else {
        for (LONG x = 0; x < width; ++x) dst.WritePixelIndex(x, y, src.ReadPixelIndex(columns[static_cast<size_t>(x)], sy));
      }
      if (src.alpha != nullptr) {
        const BYTE* sa = src.alpha + src.PlaneOffset(0, sy);
        BYTE* da = dst.alpha + dst.PlaneOffset(0, y);
        // The alpha plane is resampled with the same row and column mapping, so alpha stays
        // aligned with the colour.
        for (LONG x = 0; x < width; ++x) da[x] = sa[columns[static_cast<size_t>(x)]];
      }
    }
    // The caller's channel image itself is replaced by the resampled one, so it changes size even
    // if Combine fails later.
    if (!src.Transfer(dst, false)) {
      SetLastError("Combine: a channel image can't be resampled");
      return false;
    }
    return true;
  };
  // k starts at 1 because channel 1 defines the size. Channels 2 and 3 and the alpha image are
  // resized in place.
  for (int k = 1; k < 4; ++k) {
    if (inputs[k] != nullptr && !resample(*inputs[k])) return false;
  }
  // The result gets an alpha plane only when an alpha image is given.
  if (alphaImage != nullptr && !combined.CreateAlphaPlane()) {
    SetLastError("Combine: can't allocate the alpha plane");
    return false;
  }

  std::vector<BYTE> c1(static_cast<size_t>(width));
  std::vector<BYTE> c2(static_cast<size_t>(width));
  std::vector<BYTE> c3(static_cast<size_t>(width));
  for (LONG y = 0; y < height; ++y) {
    info.progress = static_cast<LONG>(static_cast<int64_t>(y) * 100 / height);
    // Channel rows are read as raw palette indices, not through the palette: an 8-bit channel
    // gives its stored bytes as they are, and a 24-bit channel gives zeros.
    RowIndices(channel1->RowAt(y), width, channel1->GetBpp(), c1.data());
    RowIndices(channel2->RowAt(y), width, channel2->GetBpp(), c2.data());
    RowIndices(channel3->RowAt(y), width, channel3->GetBpp(), c3.data());
    BYTE* dst = combined.RowAt(y);
    // A colour-space value outside the known range is combined as plain RGB.
    if (colorSpace == ColorSpaceRgb ||
        colorSpace < ColorSpaceRgb || colorSpace > ColorSpaceXyz) {
      for (LONG x = 0; x < width; ++x, dst += 3) {
        // The result stores blue, green, red, so channel 3 goes to byte 0 and channel 1 to byte 2.
        dst[0] = c3[static_cast<size_t>(x)];
        dst[1] = c2[static_cast<size_t>(x)];
        dst[2] = c1[static_cast<size_t>(x)];
      }
    } else {
      for (LONG x = 0; x < width; ++x, dst += 3) {
        // In RGBQUAD order, this puts channel 1 in rgbRed, channel 2 in rgbGreen and channel 3 in
        // rgbBlue, the slots the colour-space converters read.
        const RGBQUAD in{c3[static_cast<size_t>(x)], c2[static_cast<size_t>(x)], c1[static_cast<size_t>(x)], 0};
        const RGBQUAD out = ColorSpaceToRgb(in, colorSpace);
        dst[0] = out.rgbBlue;
        dst[1] = out.rgbGreen;
        dst[2] = out.rgbRed;
      }
    }
    if (alphaImage != nullptr) {
      // The alpha image's indices are written straight into the alpha plane row as alpha values.
      RowIndices(alphaImage->RowAt(y), width, alphaImage->GetBpp(), combined.alpha + combined.PlaneOffset(0, y));
    }
  }
  // This image is replaced only at the end, once all reads of the channels are done, because it
  // may itself be one of them.
  return Transfer(combined, false);
}
