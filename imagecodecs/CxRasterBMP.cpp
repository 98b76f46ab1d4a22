// BMP encoder. Header fields are serialised little-endian byte by byte, so the file is right
// whatever the host's byte order.
#include "imagecodecs/CxRasterBMP.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

// Writes the low byte first and advances p, so the header is little-endian on any host.
void Put16(BYTE*& p, uint32_t v) {
  *p++ = static_cast<BYTE>(v);
  *p++ = static_cast<BYTE>(v >> 8);
}

void Put32(BYTE*& p, uint32_t v) {
  *p++ = static_cast<BYTE>(v);
  *p++ = static_cast<BYTE>(v >> 8);
  *p++ = static_cast<BYTE>(v >> 16);
  *p++ = static_cast<BYTE>(v >> 24);
}

// A zero-length write succeeds without calling the file; otherwise every byte must be written.
bool WriteAll(CxFile& file, const void* data, size_t size) {
  return size == 0 || file.Write(data, 1, size) == size;
}

}  // namespace

bool CxRasterBMP::Encode(CxFile* file) {
  if (CheckEncodeTarget(file)) {
    return false;
  }
  const uint64_t width = static_cast<uint64_t>(header.biWidth);
  const uint64_t height = static_cast<uint64_t>(header.biHeight);
  // Only a 24-bit image with an alpha plane is written as 32 bits per pixel; at other depths the
  // alpha plane is not written.
  const bool withAlpha = header.biBitCount == 24 && alpha != nullptr;
  const uint64_t paletteBytes = static_cast<uint64_t>(GetColorCount()) * 4;
  // Four bytes per pixel are already a multiple of four, so alpha rows need no padding; other
  // images use their own padded row stride.
  const uint64_t stride = withAlpha ? width * 4 : static_cast<uint64_t>(info.rowStride);
  const uint64_t imageBytes = stride * height;
  // The sum is computed in 64 bits, so the check against the 32-bit size fields cannot wrap first.
  const uint64_t fileSize = kFileHeaderSize + kInfoHeaderSize + paletteBytes + imageBytes;
  if (fileSize > UINT32_MAX) {
    SetLastError("BMP: the image is too large for the file format");
    return false;
  }

  BYTE headers[kFileHeaderSize + kInfoHeaderSize];
  BYTE* p = headers;
  Put16(p, 0x4D42);  // "BM"
  Put32(p, static_cast<uint32_t>(fileSize));
  Put16(p, 0);
  Put16(p, 0);
  // Offset of the pixel data: both headers plus the palette.
  Put32(p, static_cast<uint32_t>(kFileHeaderSize + kInfoHeaderSize + paletteBytes));
  Put32(p, kInfoHeaderSize);
  Put32(p, static_cast<uint32_t>(header.biWidth));
  Put32(p, static_cast<uint32_t>(header.biHeight));
  Put16(p, 1);
  Put16(p, withAlpha ? 32u : header.biBitCount);
  Put32(p, BI_RGB);
  Put32(p, static_cast<uint32_t>(imageBytes));
  Put32(p, static_cast<uint32_t>(header.biXPelsPerMeter));
  Put32(p, static_cast<uint32_t>(header.biYPelsPerMeter));
  Put32(p, header.biClrUsed);
  Put32(p, header.biClrImportant);

  bool ok = WriteAll(*file, headers, sizeof(headers));
  if (ok && paletteBytes != 0) {
    ok = WriteAll(*file, PaletteEntries(), static_cast<size_t>(paletteBytes));
  }
  if (ok && !withAlpha) {
    // Rows are stored bottom-up with their 4-byte padding, exactly as the file wants them.
    ok = WriteAll(*file, info.pixels, static_cast<size_t>(imageBytes));
  } else if (ok) {
    // A single row buffer is reused for every output row of the 32-bit layout.
    std::vector<BYTE> row(static_cast<size_t>(stride));
    for (uint64_t y = 0; ok && y < height; ++y) {
      const BYTE* src = RowAt(static_cast<LONG>(y));
      const BYTE* a = alpha + PlaneOffset(0, static_cast<LONG>(y));
      BYTE* dst = row.data();
      // Copies each pixel's blue, green and red bytes, then appends the alpha byte of the same
      // column.
      for (uint64_t x = 0; x < width; ++x, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = a[x];
      }
      ok = WriteAll(*file, row.data(), row.size());
    }
  }
  if (!ok) {
    SetLastError("BMP: write error");
    return false;
  }
  return true;
}
