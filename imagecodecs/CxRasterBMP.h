#pragma once
// BMP codec: reads and writes Windows device-independent bitmap files (format id 1). The
// format dispatch gives the decoder a fresh codec object and moves the result out of it; the
// encoder works on a shallow copy of the image to be saved (see CxRaster::ShareBuffersOf).
#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"

class CxRasterBMP : public CxRaster {
 public:
  CxRasterBMP() : CxRaster(FormatBmp) {}
  ~CxRasterBMP() override {
    DestroyFrames();
    Destroy();
  }
  CxRasterBMP(const CxRasterBMP&) = delete;
  CxRasterBMP& operator=(const CxRasterBMP&) = delete;

  // Writes this image at the file's current position: 14-byte file header, 40-byte
  // information header, palette, bottom-up rows. A 24-bit image with an alpha plane is
  // written as 32 bits per pixel (blue, green, red, alpha). False, with a last-error text,
  // for a null file, an image without pixels, an image too large for the format's 32-bit
  // sizes, or a failed write.
  bool Encode(CxFile* file);

  // Reads one bitmap from the file's current position: with or without the 14-byte file
  // header, 12-, 40-, 64-, 108-, 124-byte or longer information headers, 1, 4, 8, 16, 24 and
  // 32 bits per pixel, RLE4, RLE8 and bit fields. Files come from outside: every size and
  // offset is checked against the file before anything is allocated, and a malformed file
  // answers false with a last-error text. With ImageInfo::cancel = -1 only the dimensions
  // and the type are stored ("output dimensions returned", result true).
  bool Decode(CxFile* file);
  // Reads an information header at the file's position into a 40-byte header (a 12-byte core
  // header widened, a longer one cut to 40 bytes with the file positioned where the palette
  // or the bit-field masks start). False on a short read or a header it cannot use.
  bool ReadInfoHeader(CxFile* file, BITMAPINFOHEADER* info);

 private:
  struct InfoHeader;
  bool ReadInfoHeader(CxFile* file, InfoHeader& out);
  void DecodeBody(CxFile* file);
  void ReadPalette(CxFile* file, const InfoHeader& in);
};
