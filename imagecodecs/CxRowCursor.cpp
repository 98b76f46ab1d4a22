// Row cursor over a CxRaster's stored rows.
#include "imagecodecs/CxRowCursor.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

CxRowCursor::CxRowCursor(CxRaster* target) : image(target) {
  // The row pointer starts at stored row 0, while y stays 0.
  if (image) row = image->GetBits(0);
}

// Null for an image without pixels, so that no pointer is ever formed from a null base.
BYTE* CxRowCursor::RowStart(LONG index) const {
  BYTE* base = image ? image->GetBits(0) : nullptr;
  if (!base) return nullptr;
  // Rows lie a stride apart from GetBits(0); index 3 with stride 12 is 36 bytes in.
  return base + static_cast<ptrdiff_t>(index) * image->GetRowStride();
}

void CxRowCursor::SetRow(LONG index) {
  // A missing image or an index outside 0..height leaves y and row unchanged.
  if (!image || index < 0 || index > image->GetHeight()) return;
  y = index;
  row = RowStart(index);
}

BYTE* CxRowCursor::GetRow(LONG index) {
  SetRow(index);
  return row;
}

bool CxRowCursor::CanCopyColumn(const void* buffer, DWORD column) const {
  return buffer && image && image->IsValid() && image->GetBpp() >= 8 &&
         column < static_cast<DWORD>(image->GetWidth());
}

int CxRowCursor::GetColumn(BYTE* buffer, DWORD column) {
  if (!CanCopyColumn(buffer, column)) return 0;
  const size_t pixelBytes = static_cast<size_t>(image->GetBpp() / 8);
  // 8-bit images copy 1 byte per row and 24-bit images 3. Column 5 of a 24-bit image starts 15
  // bytes into each row.
  const size_t offset = column * pixelBytes;
  const LONG height = image->GetHeight();
  for (LONG r = 0; r < height; ++r, buffer += pixelBytes) {
    std::memcpy(buffer, image->GetRowUnchecked(r) + offset, pixelBytes);
  }
  return 1;
}

int CxRowCursor::SetColumn(const BYTE* data, DWORD column) {
  if (!CanCopyColumn(data, column)) return 0;
  const size_t pixelBytes = static_cast<size_t>(image->GetBpp() / 8);
  const size_t offset = column * pixelBytes;
  const LONG height = image->GetHeight();
  for (LONG r = 0; r < height; ++r, data += pixelBytes) {
    std::memcpy(image->GetRowUnchecked(r) + offset, data, pixelBytes);
  }
  return 1;
}

BYTE* CxRowCursor::ToTopRow() {
  x = 0;
  if (!image || !image->IsValid()) return row;
  // Row 0 is the bottom, so the top row is height - 1; an invalid image only resets x.
  y = image->GetHeight() - 1;
  row = RowStart(y);
  return row;
}

bool CxRowCursor::StepDown() {
  // y drops before the check, so after row 0 it reads -1 and OnRow turns false.
  --y;
  if (y < 0 || !row || !image) return false;
  row -= image->GetRowStride();
  return true;
}

// The row just past the last one (SetRow(height)) is a position only: never touched.
bool CxRowCursor::OnRow() const { return row && image && y >= 0 && y < image->GetHeight(); }

void CxRowCursor::PutRow(const BYTE* source, LONG length) {
  if (!OnRow() || !source) return;
  const LONG stride = image->GetRowStride();
  // A length of 5 with stride 12 copies 5 bytes, and -1 copies all 12.
  const LONG n = length < 0 ? stride : std::min(length, stride);
  if (n <= 0) return;
  std::memcpy(row, source, static_cast<size_t>(n));
}

void CxRowCursor::TakeRow(BYTE* destination, LONG length) const {
  if (!OnRow() || !destination || length <= 0) return;
  const LONG n = std::min(length, image->GetRowStride());
  std::memcpy(destination, row, static_cast<size_t>(n));
}

bool CxRowCursor::IsInside() const { return image && image->IsInside(x, y); }
