/*
 * Reads and writes SKA pictures: a 9-byte header with the little-endian width and height, a type
 * byte of 3 and a fixed 32-bit mark, then 256 RGB palette triples and one index byte a pixel, rows
 * from the top. Decode checks the header and answers a size probe without reading further.
 * Otherwise it fills an 8-bit image from the last stored row upward, so the file's first row lands
 * on top. Encode writes the same layout from any image of 8 bits or fewer, one palette index a
 * pixel.
 */
#include "imagecodecs/CxRasterSKA.h"

#include <algorithm>
#include <vector>

#include "imagecodecs/CodecGuards.h"

namespace {
constexpr DWORD kSkaMagic = 0x01000000;
constexpr int kSkaHeaderSize = 9;
}  // namespace

bool CxRasterSKA::Decode(CxFile* file) {
  if (!file) return false;
  BYTE head[kSkaHeaderSize];
  if (file->Read(head, 1, kSkaHeaderSize) != kSkaHeaderSize) {
    SetLastError("Not a SKA file");
    return false;
  }
  const DWORD width = codecguard::Le16(head);
  const DWORD height = codecguard::Le16(head + 2);
  // Reading accepts sides of 1 to 32767 only, and needs the mark at bytes 5 to 8 and type byte 3
  // to match exactly.
  if (codecguard::Le32(head + 5) != kSkaMagic || head[4] != 3 || width > 0x7FFF || height > 0x7FFF ||
      width == 0 || height == 0) {
    SetLastError("Not a SKA file");
    return false;
  }
  // An info.cancel of all ones asks only for the size and type, so nothing past the header is
  // read.
  if (info.cancel == static_cast<DWORD>(-1)) {
    header.biWidth = static_cast<LONG>(width);
    header.biHeight = static_cast<LONG>(height);
    info.type = FormatSka;
    return true;
  }
  // A cut file decodes the rows it has; the palette and one row at least must be there.
  const long long have = codecguard::BytesLeft(file);
  // The bytes left after the 768-byte palette must cover at least one row of width bytes out of
  // the width x height the picture needs.
  if (!codecguard::CouldHoldCut(have - 768, width, static_cast<unsigned long long>(width) * height)) {
    SetLastError("SKA file is truncated");
    return false;
  }
  if (!Create(width, height, 8, FormatSka)) return false;
  BYTE palette[768];
  if (file->Read(palette, 1, sizeof(palette)) != sizeof(palette)) {
    SetLastError("SKA file is truncated");
    return false;
  }
  SetPaletteFromTriples(palette, 256);
  // The file's first row is the picture's top, the last stored row here.
  std::vector<BYTE> row(width);
  for (LONG y = static_cast<LONG>(height) - 1; y >= 0; --y) {
    if (file->Read(row.data(), 1, width) != width) {
      // These are the rows read so far: with height 100 and a short read at y = 97, that is 100 -
      // 1 - 97 = 2.
      const unsigned long long rows = height - 1 - static_cast<unsigned long long>(y);
      SetLastError(codecguard::TruncatedText("SKA", rows, height).c_str());
      // A cut file still counts as decoded, and the unread rows stay as Create set them.
      return true;
    }
    std::copy(row.begin(), row.end(), GetBits(static_cast<DWORD>(y)));
  }
  return true;
}

bool CxRasterSKA::Encode(CxFile* file) {
  if (CheckEncodeTarget(file)) return false;
  if (GetBpp() > 8) {
    SetLastError("SKA Images must be 8 bit or less");
    return false;
  }
  if (GetWidth() > 0xFFFF || GetHeight() > 0xFFFF) {
    SetLastError("SKA image too large");
    return false;
  }
  BYTE head[kSkaHeaderSize];
  codecguard::PutLe16(head, static_cast<unsigned>(GetWidth()));
  codecguard::PutLe16(head + 2, static_cast<unsigned>(GetHeight()));
  head[4] = 3;
  codecguard::PutLe32(head + 5, kSkaMagic);
  bool ok = file->Write(head, 1, sizeof(head)) == sizeof(head);
  // Entries past the image's colour count stay zero.
  BYTE palette[768] = {};
  for (DWORD i = 0; i < 256 && i < GetColorCount(); ++i) {
    const RGBQUAD c = GetPaletteColor(i);
    palette[3 * i] = c.rgbRed;
    palette[3 * i + 1] = c.rgbGreen;
    palette[3 * i + 2] = c.rgbBlue;
  }
  ok = ok && file->Write(palette, 1, sizeof(palette)) == sizeof(palette);
  // 1- and 4-bit images go out as one index byte a pixel; the caller's image stays as it is.
  const LONG width = GetWidth();
  std::vector<BYTE> row(static_cast<size_t>(width));
  // Starting from the last stored row puts the top first, as Decode expects. The loop stops at the
  // first failed write.
  for (LONG y = GetHeight() - 1; ok && y >= 0; --y) {
    for (LONG x = 0; x < width; ++x) row[static_cast<size_t>(x)] = ReadPixelIndex(x, y);
    ok = file->Write(row.data(), 1, row.size()) == row.size();
  }
  if (!ok) SetLastError("SKA: write error");
  return ok;
}
