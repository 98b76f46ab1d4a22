/*
 * Reads one image of an icon or cursor file and writes icon files of one or more images. Decode
 * reads the directory, seeks to the chosen image, and either hands embedded PNG data to the PNG
 * decoder or reads a bottom-up bitmap through DecodeBitmap. DecodeBitmap reads the palette, the
 * pixels and the AND mask, and ApplyMask turns the mask into an alpha plane or a transparent
 * palette index. A cut file still yields the rows it holds, and NoteCutImage reports the first
 * image that the end of the file cuts short. Encode builds every image's entry and data in memory
 * with BuildPart, then writes the header, all entries and all data in that order.
 */
#include "imagecodecs/CxRasterICO.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imagecodecs/CodecGuards.h"
#include "imagecodecs/CxMemFile.h"
#include "imagecodecs/CxRasterBMP.h"
#include "imagecodecs/FormatDispatch.h"

namespace {

constexpr int kIconHeaderSize = 6;
constexpr int kEntrySize = 16;
constexpr LONG kMaxIconSide = 4096;
constexpr BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct Entry {
  BYTE width, height, colors;
  WORD planes, bitCount;
  DWORD bytes, offset;
};

// Each mask row is one bit per pixel, padded to 4 bytes: width 10 gives (41/32)*4 = 4 bytes, and
// width 33 gives 8.
LONG MaskRowBytes(LONG width) { return ((width + 31) / 32) * 4; }

// The first image whose bytes, as the directory gives them, run past the end of the file
// (counted from 1), or 0 when every image is whole. A file cut inside a later image is cut
// even when the image asked for is whole.
size_t FirstCutImage(const std::vector<Entry>& entries, long long start, long long fileSize) {
  for (size_t i = 0; i < entries.size(); ++i) {
    // The sum is in long long, so a 32-bit offset plus a 32-bit size cannot wrap before the
    // comparison.
    if (start + entries[i].offset + entries[i].bytes > fileSize) return i + 1;
  }
  return 0;
}

bool ReadBytes(CxFile* file, void* out, size_t n) { return file->Read(out, 1, n) == n; }

}  // namespace

bool CxRasterICO::Decode(CxFile* file) {
  if (!file) return false;
  try {
    const LONG start = file->Tell();
    const LONG fileSize = file->Size();
    BYTE head[kIconHeaderSize];
    // A header cut short is reported the same way as a wrong header.
    if (!ReadBytes(file, head, sizeof(head))) throw "Not an icon file";
    const WORD type = codecguard::Le16(head + 2), count = codecguard::Le16(head + 4);
    // The reserved word must be 0, and the type must be 1 or 2; any other value is rejected.
    if (codecguard::Le16(head) != 0 || (type != 1 && type != 2)) throw "Not an icon file";
    if (count == 0) throw "Icon file without images";
    // The whole directory must fit in the bytes left before any entry is read, so a large count
    // cannot make the vector below claim memory the file cannot back.
    if (static_cast<long long>(count) * kEntrySize > codecguard::BytesLeft(file)) throw "Icon directory runs past the end of the file";
    std::vector<Entry> entries(count);
    for (Entry& e : entries) {
      BYTE raw[kEntrySize];
      if (!ReadBytes(file, raw, sizeof(raw))) throw "Icon directory runs past the end of the file";
      e = Entry{raw[0], raw[1], raw[2], codecguard::Le16(raw + 4), codecguard::Le16(raw + 6),
                codecguard::Le32(raw + 8), codecguard::Le32(raw + 12)};
    }
    // The image count is set before the index check, so a caller can learn how many images there
    // are even when its index is rejected.
    info.frameCount = count;
    if (info.frameIndex < 0 || info.frameIndex >= count) throw "Icon: frame index out of range";
    const Entry& e = entries[static_cast<size_t>(info.frameIndex)];
    // Offsets count from where the icon starts in the file, not from byte 0.
    if (static_cast<long long>(start) + e.offset >= fileSize) throw "Icon image data lies past the end of the file";
    if (!file->Seek(static_cast<LONG>(start + e.offset), SEEK_SET)) throw "Icon image data lies past the end of the file";
    BYTE signature[8] = {};
    const bool png = ReadBytes(file, signature, 8) && std::memcmp(signature, kPngSignature, 8) == 0;
    // The signature test moved the position 8 bytes on; both decoders need to start at the image's
    // first byte.
    file->Seek(static_cast<LONG>(start + e.offset), SEEK_SET);
    if (png) {
      // Embedded PNG data goes through the format dispatch, whatever codec that carries.
      CxRaster image(FormatPng);
      image.SetCancel(info.cancel);
      if (!image.Decode(file, FormatPng)) {
        if (!FormatHasDecoder(FormatPng)) throw "Icon holds PNG data, and this build has no PNG decoder";
        // The inner image's text dies with it at the end of this block: copy it now.
        SetLastError(image.GetLastErrorText()[0] ? image.GetLastErrorText() : "Icon: bad embedded PNG");
        return false;
      }
      // The icon's image count is kept aside and written back after Transfer, so frameCount
      // reports the icon's images and not the inner PNG's.
      const LONG frames = count;
      // A cancel value of -1 asks only for the size: the width and height are filled in and no
      // pixels are kept.
      if (info.cancel == static_cast<DWORD>(-1)) {
        header.biWidth = image.GetWidth();
        header.biHeight = image.GetHeight();
      } else if (!Transfer(image, true)) {
        throw "Icon: out of memory";
      }
      info.frameCount = frames;
      info.type = FormatIco;
      // The cut note is made only after the chosen image has decoded, so a cut in a later image
      // does not stop the one asked for.
      NoteCutImage(FirstCutImage(entries, start, fileSize), count);
      return true;
    }
    if (info.cancel == static_cast<DWORD>(-1)) {
      // A directory byte of 0 stands for 256, so a 0 x 0 entry reports 256 x 256.
      header.biWidth = e.width ? e.width : 256;
      header.biHeight = e.height ? e.height : 256;
      info.type = FormatIco;
      return true;
    }
    // The empty text keeps whatever error Create or the bitmap reader already set, since the catch
    // sets text only when it is non-empty.
    if (!DecodeBitmap(file, static_cast<long long>(start) + e.offset + e.bytes)) throw "";
    info.frameCount = count;
    NoteCutImage(FirstCutImage(entries, start, fileSize), count);
    return true;
  } catch (const char* text) {
    if (text && *text) SetLastError(text);
  }
  return false;
}

bool CxRasterICO::DecodeBitmap(CxFile* file, long long resourceEnd) {
  BITMAPINFOHEADER bih{};
  CxRasterBMP reader;
  if (!reader.ReadInfoHeader(file, &bih)) throw "Icon: bad bitmap header";
  // The data's own header describes its layout; the directory's byte sizes cannot say 256.
  const LONG width = bih.biWidth, height = bih.biHeight / 2;
  const int bits = bih.biBitCount;
  if (width <= 0 || height <= 0 || width > kMaxIconSide || height > kMaxIconSide) throw "Icon: bad image size";
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) throw "Icon: unsupported bit depth";
  if (bih.biCompression != 0) throw "Icon: compressed bitmaps are not supported";
  // Pixel rows are padded to 4 bytes: width 10 at 4 bits gives (40+31)/32*4 = 8 bytes.
  const long long rowBytes = ((static_cast<long long>(width) * bits + 31) / 32) * 4;
  const long long maskRow = MaskRowBytes(width);
  // A cut icon decodes the rows it has; it must hold its palette and one row at least, and
  // a few bytes may not claim a picture out of all proportion to them.
  const long long have = codecguard::BytesLeft(file);
  // Without biClrUsed, a palette image carries 1 << bits entries: 8 bits gives 256 * 4 = 1024
  // bytes.
  const long long paletteBytes = bits <= 8 ? 4LL * (bih.biClrUsed ? bih.biClrUsed : (1u << bits)) : 0;
  const long long fileRow = bits == 32 ? 4LL * width : rowBytes;
  if (!codecguard::CouldHoldCut(have - paletteBytes, static_cast<unsigned long long>(fileRow),
                                static_cast<unsigned long long>(fileRow) * static_cast<unsigned long long>(height)))
    throw "Icon image data runs past the end of the file";
  // A 32-bit image is kept as 24-bit colour plus a separate alpha plane.
  if (!Create(static_cast<DWORD>(width), static_cast<DWORD>(height), bits == 32 ? 24 : static_cast<DWORD>(bits), FormatIco))
    throw "";
  if (bits <= 8) {
    DWORD colors = bih.biClrUsed ? bih.biClrUsed : (1u << bits);
    // biClrUsed comes from the file and can be larger than any palette; 1 << bits alone never
    // exceeds 256.
    if (colors > 256) throw "Icon: bad colour count";
    std::vector<RGBQUAD> palette(colors);
    if (!ReadBytes(file, palette.data(), colors * 4)) throw "Icon: truncated palette";
    // The fourth byte of a file palette entry is padding, so it must not be read as alpha.
    for (RGBQUAD& c : palette) c.rgbReserved = 0;
    // The palette is trimmed to what the created image holds, so an 8-bit header that names only
    // 16 colours fills 16 entries.
    SetPalette(palette.data(), std::min<DWORD>(colors, GetColorCount()));
  }
  LONG rows = height;
  if (bits == 32) {
    if (!CreateAlphaPlane()) throw "Icon: out of memory";
    std::vector<BYTE> row(static_cast<size_t>(width) * 4);
    for (LONG y = 0; y < height && rows == height; ++y) {
      if (!ReadBytes(file, row.data(), row.size())) {
        rows = y;
        break;
      }
      BYTE* out = GetRowUnchecked(y);
      for (LONG x = 0; x < width; ++x) {
        // The first three bytes of each file pixel go to the colour row in their stored order, and
        // the fourth byte goes to the alpha plane.
        std::memcpy(out + 3 * x, &row[4 * static_cast<size_t>(x)], 3);
        SetAlphaAt(x, y, row[4 * static_cast<size_t>(x) + 3]);
      }
    }
  } else {
    for (LONG y = 0; y < height && rows == height; ++y) {
      if (!ReadBytes(file, GetRowUnchecked(y), static_cast<size_t>(rowBytes))) {
        // The row cut inside goes back to what Create left, like the rows above it.
        std::memset(GetRowUnchecked(y), 0, static_cast<size_t>(rowBytes));
        rows = y;
      }
    }
  }
  // A picture cut short still counts as decoded; the last-error text records how many rows
  // arrived.
  if (rows < height) {
    // No mask follows a cut picture.
    if (rows == 0) throw "Icon: truncated pixels";
    SetLastError(codecguard::TruncatedText("ICO", static_cast<unsigned long long>(rows), static_cast<unsigned long long>(height)).c_str());
    return true;
  }
  // With rows counted bottom-up, the mask follows every pixel row: maskRow bytes for each row of
  // the height.
  std::vector<BYTE> mask(static_cast<size_t>(maskRow * height));
  // A mask is read only as far as the directory says the image goes: the bytes after that
  // are another image's. A size that does not even cover the pixels is the writer's slip
  // and bounds nothing.
  size_t maskBytes = mask.size();
  const long long here = file->Tell();
  // A Tell failure (negative) or an end already passed leaves the full mask size as the read
  // limit.
  if (here >= 0 && resourceEnd >= here) maskBytes = static_cast<size_t>(std::min<long long>(resourceEnd - here, maskBytes));
  const size_t got = file->Read(mask.data(), 1, maskBytes);
  // Some writers leave the mask out of 32-bit images; the alpha plane says it all there.
  if (got == 0 && bits == 32) return true;
  if (got < mask.size()) {
    // A mask cut short masks the rows it holds (the bottom ones); the rest stay opaque,
    // and the text tells the picture from a whole one.
    std::fill(mask.begin() + static_cast<long>(got), mask.end(), 0);
    // Whole rows read: 70 bytes at 4 bytes a row gives 17 mask rows.
    const std::string text = "ICO: file truncated: " + std::to_string(got / static_cast<size_t>(maskRow)) + " of " +
                             std::to_string(height) + " mask rows read";
    SetLastError(text.c_str());
  }
  if (got > 0) ApplyMask(mask.data(), static_cast<LONG>(maskRow));
  return true;
}

// A decoded image keeps a note of its own cut; otherwise the first image the end of the
// file cuts short is named.
void CxRasterICO::NoteCutImage(size_t image, WORD count) {
  // Nothing is noted when no image is cut, when only the size was asked for, or when some text is
  // already set, so a decoded image's own note wins.
  if (image == 0 || info.cancel == static_cast<DWORD>(-1) || GetLastErrorText()[0]) return;
  const std::string text = "ICO: file truncated: image " + std::to_string(image) + " of " + std::to_string(count) +
                           " runs past the end of the file";
  SetLastError(text.c_str());
}

// The AND mask as transparency: a plane made here for it, or, for palette images, one
// palette index that stands for every masked pixel.
void CxRasterICO::ApplyMask(const BYTE* mask, LONG maskRow) {
  const LONG width = GetWidth(), height = GetHeight();
  const size_t total = static_cast<size_t>(maskRow) * static_cast<size_t>(height);
  bool allSet = true;
  // When every mask byte is 0xFF, index 0 becomes the background and the colours are inverted; no
  // alpha plane is made.
  for (size_t i = 0; i < total && allSet; ++i) allSet = mask[i] == 0xFF;
  if (allSet) {
    SetBackgroundIndex(0);
    InvertColors();
    return;
  }
  // Bit 7 of each byte is the leftmost pixel: x = 10 reads byte 1, shifted right by 5.
  auto masked = [&](LONG x, LONG y) { return (mask[static_cast<size_t>(y) * maskRow + (x >> 3)] >> (7 - (x & 7))) & 1; };
  // A 32-bit image already has its plane from DecodeBitmap; only a plane made here is ever deleted
  // again.
  const bool madeHere = !HasAlphaPlane();
  if (madeHere && !CreateAlphaPlane()) return;
  bool anySet = false;
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      if (masked(x, y)) {
        SetAlphaAt(x, y, 0);
        anySet = true;
      }
  if (!anySet) {
    if (madeHere) DeleteAlphaPlane();
    return;
  }
  // One colour under the mask: that colour is the transparent one.
  int colours = 0;
  RGBQUAD candidate{};
  BYTE candidateIndex = 0;
  // The scan stops as soon as a second masked colour is seen.
  for (LONG y = 0; y < height && colours < 2; ++y)
    for (LONG x = 0; x < width && colours < 2; ++x) {
      if (!masked(x, y)) continue;
      const RGBQUAD c = GetPixelColorRgb(x, y);
      if (colours == 0) {
        candidate = c;
        // Only a palette image has an index to remember; a true-colour image keeps 0 here.
        candidateIndex = IsPaletteImage() ? ReadPixelIndex(x, y) : 0;
        colours = 1;
      } else if (c.rgbRed != candidate.rgbRed || c.rgbGreen != candidate.rgbGreen || c.rgbBlue != candidate.rgbBlue) {
        colours = 2;
      }
    }
  if (colours == 1 && GetBpp() <= 8 && madeHere) {
    // Only when no unmasked pixel shares that colour; otherwise those would vanish too.
    bool shared = false;
    for (LONG y = 0; y < height && !shared; ++y)
      for (LONG x = 0; x < width && !shared; ++x) shared = !masked(x, y) && ReadPixelIndex(x, y) == candidateIndex;
    if (!shared) {
      SetBackgroundIndex(candidateIndex);
      DeleteAlphaPlane();
      return;
    }
  }
  // With several colours under the mask, the highest unused index takes every masked pixel: a
  // 16-colour image using 0..14 gives 15. When every index is in use, the alpha plane stays.
  if (GetBpp() <= 8 && madeHere) {
    std::vector<bool> used(256, false);
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) used[ReadPixelIndex(x, y)] = true;
    LONG unused = -1;
    for (LONG i = static_cast<LONG>(GetColorCount()) - 1; i >= 0 && unused < 0; --i)
      if (!used[static_cast<size_t>(i)]) unused = i;
    if (unused >= 0) {
      for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x)
          if (masked(x, y)) WritePixelIndex(x, y, static_cast<BYTE>(unused));
      SetBackgroundIndex(unused);
      DeleteAlphaPlane();
    }
  }
}

namespace {

// One image's directory entry and data.
struct IconPart {
  BYTE entry[kEntrySize] = {};
  std::vector<BYTE> data;
};

// Returns false with error set on failure; on success, the entry holds everything except the data
// offset, which Encode fills in.
bool BuildPart(CxRaster& image, IconPart& part, const char*& error) {
  const LONG width = image.GetWidth(), height = image.GetHeight();
  const bool large = width > 255 || height > 255;
  // A 24-bit image with an alpha plane is written as 32 bits, the alpha in each pixel's fourth
  // byte.
  const bool alpha32 = image.GetBpp() == 24 && image.HasAlphaPlane();
  const WORD bitCount = static_cast<WORD>(alpha32 ? 32 : image.GetBpp());
  // Above 255 pixels, the directory bytes cannot hold the size, so the image is stored as PNG
  // data.
  if (large) {
    CxMemFile mem;
    if (!mem.Open()) {
      error = "Icon: out of memory";
      return false;
    }
    if (!image.Encode(&mem, FormatPng)) {
      error = FormatHasEncoder(FormatPng) ? "Icon: PNG encoding failed"
                                          : "Icon larger than 255 pixels needs PNG data, and this build has no PNG encoder";
      return false;
    }
    const BYTE* bytes = mem.GetBuffer(false);
    part.data.assign(bytes, bytes + mem.Size());
  } else {
    const LONG maskRow = MaskRowBytes(width);
    const DWORD colors = image.GetColorCount();
    const LONG rowBytes = alpha32 ? width * 4 : image.GetRowStride();
    BITMAPINFOHEADER bih{};
    bih.biSize = 40;
    bih.biWidth = width;
    // The height is doubled because the mask rows follow the pixel rows.
    bih.biHeight = height * 2;
    bih.biPlanes = 1;
    bih.biBitCount = bitCount;
    // biSizeImage covers only the pixel rows, not the mask.
    bih.biSizeImage = static_cast<DWORD>(rowBytes * height);
    // The header is written field by field in little-endian order; any field not written, such as
    // compression, stays 0.
    part.data.resize(40);
    BYTE* h = part.data.data();
    codecguard::PutLe32(h, 40);
    codecguard::PutLe32(h + 4, static_cast<DWORD>(width));
    codecguard::PutLe32(h + 8, static_cast<DWORD>(height * 2));
    codecguard::PutLe16(h + 12, 1);
    codecguard::PutLe16(h + 14, bitCount);
    codecguard::PutLe32(h + 20, bih.biSizeImage);
    const LONG transparent = image.GetBackgroundIndex();
    const RGBQUAD key = image.GetBackgroundColor();
    for (DWORD i = 0; i < colors; ++i) {
      RGBQUAD c = image.GetPaletteColor(i);
      // The transparent index is written as an all-zero entry, and the mask below hides those
      // pixels as well.
      if (static_cast<LONG>(i) == transparent) c = RGBQUAD{0, 0, 0, 0};
      c.rgbReserved = 0;
      const BYTE* p = reinterpret_cast<const BYTE*>(&c);
      part.data.insert(part.data.end(), p, p + 4);
    }
    for (LONG y = 0; y < height; ++y) {
      if (alpha32) {
        for (LONG x = 0; x < width; ++x) {
          const RGBQUAD c = image.GetPixelColorUnchecked(x, y, true);
          // Pixels are written with blue first and alpha last, the order DecodeBitmap reads them
          // back.
          const BYTE px[4] = {c.rgbBlue, c.rgbGreen, c.rgbRed, c.rgbReserved};
          part.data.insert(part.data.end(), px, px + 4);
        }
      } else {
        const BYTE* row = image.GetBits(static_cast<DWORD>(y));
        part.data.insert(part.data.end(), row, row + rowBytes);
      }
    }
    for (LONG y = 0; y < height; ++y) {
      std::vector<BYTE> row(static_cast<size_t>(maskRow), 0);
      for (LONG x = 0; x < width; ++x) {
        // A pixel is masked when its alpha is 0, when its palette entry's alpha is 0 with palette
        // alpha enabled, or when it matches the transparent index or colour.
        bool clear = image.HasAlphaPlane() && image.GetAlphaAtFast(x, y) == 0;
        if (!clear && image.GetAlphaPaletteEnabled() && image.IsPaletteImage())
          clear = image.GetPaletteColor(image.ReadPixelIndex(x, y)).rgbReserved == 0;
        if (!clear && transparent >= 0 && image.IsPaletteImage()) clear = image.ReadPixelIndex(x, y) == transparent;
        if (!clear && transparent >= 0 && !image.IsPaletteImage()) {
          // A true-colour image's transparent colour is masked wherever it appears.
          const RGBQUAD c = image.GetPixelColorRgb(x, y);
          clear = c.rgbRed == key.rgbRed && c.rgbGreen == key.rgbGreen && c.rgbBlue == key.rgbBlue;
        }
        // x = 10 sets bit 0x20 of byte 1, the layout ApplyMask reads.
        if (clear) row[static_cast<size_t>(x >> 3)] |= static_cast<BYTE>(0x80 >> (x & 7));
      }
      part.data.insert(part.data.end(), row.begin(), row.end());
    }
  }
  // 0 in the size bytes stands for 256 or more; the PNG data carries the real size.
  part.entry[0] = large ? 0 : static_cast<BYTE>(width);
  part.entry[1] = large ? 0 : static_cast<BYTE>(height);
  // Only the low 8 bits are kept, so 256 colours are stored as 0.
  part.entry[2] = static_cast<BYTE>(image.GetColorCount());
  codecguard::PutLe16(part.entry + 4, large ? 1 : 0);
  codecguard::PutLe16(part.entry + 6, bitCount);
  // Only the byte count is set here; the offset depends on the images before this one.
  codecguard::PutLe32(part.entry + 8, static_cast<DWORD>(part.data.size()));
  return true;
}

}  // namespace

bool CxRasterICO::Encode(CxFile* file) {
  if (CheckEncodeTarget(file)) return false;
  // A single image goes through the list path as a list of one.
  CxRaster* self = this;
  return Encode(file, &self, 1);
}

bool CxRasterICO::Encode(CxFile* file, CxRaster** images, LONG count) {
  try {
    if (!file) throw "invalid file pointer";
    if (!images || count <= 0) throw "multipage ICO, no images!";
    // The image count is written to a 16-bit field.
    if (count > 0xFFFF) throw "too many images for one icon file";
    std::vector<IconPart> parts(static_cast<size_t>(count));
    // Image data starts after the header and every entry: 3 images start at 6 + 48 = 54.
    DWORD offset = kIconHeaderSize + kEntrySize * static_cast<DWORD>(count);
    for (LONG i = 0; i < count; ++i) {
      CxRaster* image = images[i];
      if (!image) throw "Bad image pointer";
      if (!image->IsValid()) throw "Empty image";
      // A palette depth without palette data cannot be written as a bitmap.
      if (image->GetBpp() <= 8 && !image->IsPaletteImage()) throw "Icon: palette image without a palette";
      const char* error = "";
      if (!BuildPart(*image, parts[static_cast<size_t>(i)], error)) throw error;
      codecguard::PutLe32(parts[static_cast<size_t>(i)].entry + 12, offset);
      offset += static_cast<DWORD>(parts[static_cast<size_t>(i)].data.size());
    }
    BYTE head[kIconHeaderSize] = {0, 0, 1, 0, 0, 0};
    codecguard::PutLe16(head + 4, static_cast<unsigned>(count));
    if (file->Write(head, 1, sizeof(head)) != sizeof(head)) throw "Error writing ICO file header";
    // Header, then all entries, then all data, in the same order as the offsets were summed; any
    // other order would break the offsets.
    for (const IconPart& p : parts)
      if (file->Write(p.entry, 1, kEntrySize) != kEntrySize) throw "Error saving ICO image header";
    for (const IconPart& p : parts)
      if (file->Write(p.data.data(), 1, p.data.size()) != p.data.size()) throw "Error saving ICO body";
    return true;
  } catch (const char* text) {
    if (text && *text) SetLastError(text);
  }
  return false;
}
