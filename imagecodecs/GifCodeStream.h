#pragma once
// Writers of a GIF image's code stream: the palette indices of one image (rows from the
// top) become data sub-blocks after the minimum-code-size byte. Three codings, chosen by the
// codec option of the GIF format: LZW (0 and any other value), uncompressed (1, one code a
// pixel, clear codes keep the width from growing) and run-length (2, runs of one index
// written through table entries that a standard decoder builds anyway).
#include <cstddef>

#include "imagecore/CxFile.h"
#include "platform/WinTypes.h"

class GifCodeStream {
 public:
  // initialWidth = minimum code size + 1 (3 .. 9).
  GifCodeStream(CxFile* file, int initialWidth);

  // Each answers false when the file reports a write error.
  bool WriteLzw(const BYTE* pixels, size_t count);
  bool WriteUncompressed(const BYTE* pixels, size_t count);
  bool WriteRunLength(const BYTE* pixels, size_t count);

 private:
  void Reset();
  void Output(int code);
  void Finish();
  void PutByte(BYTE b);
  void FlushBlock();

  CxFile* file;
  int initialWidth;
  int clearCode;
  int endCode;
  int width = 0;
  int maxCode = 0;
  int nextFree = 0;
  bool clearPending = false;
  unsigned long accumulator = 0;
  int bitCount = 0;
  BYTE block[256] = {};
  int blockLength = 0;
  bool failed = false;
};
