#pragma once
// The information block of a raster image: settings, state of long operations and the
// last error text. It travels with the image through copies; the pointer fields in it
// (`pixels`, `shallowSource`, `parent`) are never carried from one image to another.
#include "platform/WinRect.h"
#include "platform/WinTypes.h"

class CxRaster;

// Size of the last-error text, terminating NUL included.
constexpr int kLastErrorSize = 256;
// One option word per codec index (see FormatIdToIndex).
constexpr int kCodecOptionCount = 19;
// Room for the EXIF summary that the JPEG codec lays over the end of the block.
constexpr int kExifBlockSize = 512;

struct ImageInfo {
  LONG rowStride;             // bytes per stored row, a multiple of 4
  BYTE* pixels;               // start of row 0 (the bottom row) inside the pixel block
  CxRaster* shallowSource;    // the image whose buffers this one shares, or null
  CxRaster* parent;           // the image owning this one as a layer, or null
  DWORD type;                 // ImageFormat id
  char lastError[kLastErrorSize];
  LONG progress;              // percent done of a long operation
  DWORD cancel;               // nonzero asks long operations to stop
  LONG backgroundIndex;       // transparent palette index, -1 = none
  RGBQUAD backgroundColor;    // transparent colour of 24-bit images
  float jpegQuality;
  BYTE jpegScale;
  LONG frameIndex;
  LONG frameCount;            // frames found in a file; the owned frames may be fewer
  LONG frameDelay;
  LONG xDpi;
  LONG yDpi;
  RECT selectionBox;          // left, top, right, bottom in stored-row coordinates
  BYTE alphaMax;
  BYTE alphaPaletteEnabled;
  BYTE enabled;
  LONG xOffset;
  LONG yOffset;
  DWORD codecOptions[kCodecOptionCount];
  LONG layerCount;
  DWORD flags;
  BYTE disposalMethod;        // GIF codec: disposal method of the image
  BYTE retrieveAllFrames;     // GIF codec: keep every frame in the frame list
  BYTE littleEndian;          // 0 makes SwapShort/SwapLong reverse bytes
  alignas(8) BYTE exif[kExifBlockSize];
};
