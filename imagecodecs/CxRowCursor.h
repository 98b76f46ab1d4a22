#pragma once
// A cursor over the stored rows of a raster image (row 0 = bottom), used by the codecs to
// reach rows while reading and writing files and by the blur family to move whole rows and
// columns. It holds no pixels; the image must outlive it.
#include "imagecore/CxRaster.h"
#include "platform/WinTypes.h"

class CxRowCursor {
 public:
  explicit CxRowCursor(CxRaster* image);

  // Moves to stored row y; 0 <= y <= height (height = just past the last row, nothing may be
  // touched there). Any other y leaves the cursor where it was.
  void SetRow(LONG y);
  BYTE* GetRow(LONG y);
  // Column x of every row, row 0 first, bpp / 8 bytes a pixel; 8- and 24-bit images only.
  // 1 on success, 0 (nothing copied) otherwise.
  int GetColumn(BYTE* buffer, DWORD x);
  int SetColumn(const BYTE* data, DWORD x);

  // Walking from the top row of the picture down.
  BYTE* ToTopRow();
  bool StepDown();
  BYTE* RowPointer() const { return row; }
  // Copies min(length, row stride) bytes; a negative length in PutRow means a whole stride.
  void PutRow(const BYTE* source, LONG length);
  void TakeRow(BYTE* destination, LONG length) const;
  bool IsInside() const;

  LONG GetX() const { return x; }
  LONG GetY() const { return y; }

 private:
  BYTE* RowStart(LONG index) const;
  bool CanCopyColumn(const void* buffer, DWORD column) const;
  bool OnRow() const;

  LONG x = 0;
  LONG y = 0;
  LONG stepX = 0;
  LONG stepY = 0;
  BYTE* row = nullptr;
  CxRaster* image = nullptr;
};
