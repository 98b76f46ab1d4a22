#include "imagecodecs/CxRasterWBMP.h"

#include <cstring>
#include <vector>

#include "imagecodecs/CodecGuards.h"
#include "imagecodecs/CxRowCursor.h"

namespace {

// A value of 7-bit groups, most significant first. False at the end of the file or when the
// value would not fit 32 bits (no real bitmap needs more than a handful of groups).
bool ReadMultiByte(CxFile* file, DWORD& value) {
  value = 0;
  for (int groups = 0; groups < 5; ++groups) {
    const LONG c = file->GetC();
    if (c < 0) return false;
    value = (value << 7) | static_cast<DWORD>(c & 0x7F);
    if (!(c & 0x80)) return true;
  }
  return false;
}

bool WriteMultiByte(CxFile* file, DWORD value) {
  BYTE groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<BYTE>(value & 0x7F);
    value >>= 7;
  } while (value && n < 5);
  BYTE out[5];
  for (int i = 0; i < n; ++i) out[i] = static_cast<BYTE>(groups[n - 1 - i] | (i + 1 < n ? 0x80 : 0));
  return file->Write(out, 1, static_cast<size_t>(n)) == static_cast<size_t>(n);
}

}  // namespace

bool CxRasterWBMP::Decode(CxFile* file) {
  if (!file) return false;
  try {
    DWORD type = 0, fixed = 0, width = 0, height = 0;
    if (!ReadMultiByte(file, type) || !ReadMultiByte(file, fixed) || !ReadMultiByte(file, width) ||
        !ReadMultiByte(file, height))
      throw "Not a WBMP";
    if (type != 0) throw "Unsupported WBMP type";
    if (width < 1 || height < 1 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) throw "Corrupted WBMP";
    header.biWidth = static_cast<LONG>(width);
    header.biHeight = static_cast<LONG>(height);
    if (info.cancel == static_cast<DWORD>(-1)) {
      info.type = FormatWbmp;
      return true;
    }
    const DWORD rowBytes = (width + 7) / 8;
    // A cut file decodes the rows it has, but it must hold one at least, and a few bytes
    // may not claim a picture out of all proportion to them.
    if (!codecguard::WithinByteBudget(width, height, 1) ||
        !codecguard::CouldHoldCut(codecguard::BytesLeft(file), rowBytes, static_cast<unsigned long long>(rowBytes) * height))
      throw "Corrupted WBMP: the file is shorter than its size fields";
    if (!Create(width, height, 1, FormatWbmp)) throw "WBMP Create failed";
    SetPaletteColor(0, 0, 0, 0);
    SetPaletteColor(1, 255, 255, 255);
    CxRowCursor cursor(this);
    cursor.ToTopRow();
    for (DWORD y = 0; y < height; ++y) {
      if (file->Read(cursor.RowPointer(), 1, rowBytes) != rowBytes) {
        // The row cut inside goes back to what Create left, like the rows below it.
        std::memset(cursor.RowPointer(), 0, rowBytes);
        SetLastError(codecguard::TruncatedText("WBMP", y, height).c_str());
        break;
      }
      cursor.StepDown();
    }
    return true;
  } catch (const char* text) {
    if (text && *text) SetLastError(text);
  }
  return false;
}

bool CxRasterWBMP::Encode(CxFile* file) {
  if (CheckEncodeTarget(file)) return false;
  if (GetBpp() != 1) {
    SetLastError("Can't save this image as WBMP");
    return false;
  }
  const DWORD width = static_cast<DWORD>(GetWidth());
  const DWORD height = static_cast<DWORD>(GetHeight());
  bool ok = WriteMultiByte(file, 0) && WriteMultiByte(file, 0) && WriteMultiByte(file, width) &&
            WriteMultiByte(file, height);
  const size_t rowBytes = (width + 7) / 8;
  // 1 must mean white in the file whatever the image's palette order.
  const bool inverted = GrayOf(GetPaletteColor(0)) > GrayOf(GetPaletteColor(1));
  std::vector<BYTE> row(rowBytes);
  for (LONG y = static_cast<LONG>(height) - 1; ok && y >= 0; --y) {
    const BYTE* src = GetBits(static_cast<DWORD>(y));
    for (size_t i = 0; i < rowBytes; ++i) row[i] = inverted ? static_cast<BYTE>(~src[i]) : src[i];
    if (width % 8) row[rowBytes - 1] &= static_cast<BYTE>(0xFF << (8 - width % 8));
    ok = file->Write(row.data(), 1, rowBytes) == rowBytes;
  }
  if (!ok) SetLastError("WBMP: write error");
  return ok;
}
