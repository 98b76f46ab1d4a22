#pragma once
// The plain members of the JPEG 2000 family codec, which OpenJPEG's library does not code:
// PNM (P1 to P6, and PAM: P7 of 1 to 4 samples, the second or fourth alpha), PGX and Sun raster (standard, RGB and run-length types; depths 1, 8, 24
// and 32; an RGB colour map expands 8-bit pictures to colour). They are read straight into the raster's rows, with the
// codec's mapping of components onto pixels, and written from an OpenJPEG image.
#include <openjpeg.h>

#include <vector>

#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"
#include "platform/WinTypes.h"

struct JasPlainHeader {
  DWORD formatId = 0;   // FormatPnm or FormatPgx
  char kind = 0;        // '1' .. '7' for PNM (7: PAM), 'G' for PGX, 'R' for Sun raster
  OPJ_UINT32 width = 0;
  OPJ_UINT32 height = 0;
  OPJ_UINT32 components = 1;
  OPJ_UINT32 precision = 8;
  bool isSigned = false;
  bool bigEndian = true;  // PGX sample order
  OPJ_UINT32 maxValue = 1;
  // PNM only: samples a pixel has in the file, and whether samples are rescaled so that
  // maxValue becomes 255 (maxvals other than 2^n - 1, and 16-bit PAM with alpha).
  OPJ_UINT32 fileSamples = 1;
  bool rescale = false;
  // Sun raster only.
  OPJ_UINT32 depth = 0;
  OPJ_UINT32 rasterType = 1;  // 0 old, 1 standard, 2 run-length, 3 RGB order
  std::vector<BYTE> colorMap;   // red, green, blue thirds
};

// The member format of the first bytes of a file (FormatPnm, FormatPgx, FormatRas), 0 for
// none of them.
DWORD DetectJasPlainFormat(const BYTE* head, size_t count);
// Reads the header at the file's position, leaving the file at the first sample. False
// with a text for a malformed or implausible header.
bool ReadJasPlainHeader(CxFile* file, JasPlainHeader& header, const char*& error);
// Reads the samples straight into the rows of `image`, made here with the codec's mapping
// of components (one: grey palette of the precision up to 8 bits; two: grey and alpha;
// three: colour; four: colour and alpha; samples wider than 8 bits shifted down, narrower
// colour and alpha ones stretched). False with a text when a sample is malformed, or with
// none (the image's own) when it cannot be made. A file that ends early gives `rows` (the
// complete rows from the top) below the height; the rows after them stay as Create made them.
bool ReadJasPlainRows(CxFile* file, const JasPlainHeader& header, CxRaster& image, DWORD formatId, OPJ_UINT32& rows,
                      const char*& error);
// Writes the image's components of precision up to 8 as binary PNM (P5 grey, P6 colour),
// as a one-component PGX, or as a standard Sun raster (depth 8 grey or 24 colour). False when a write fails or the shape does not fit.
bool WriteJasPlainImage(CxFile* file, DWORD formatId, const opj_image_t* image);
// Writes a palette image's indices (P5) or a colour image (P6) as binary PNM straight from
// its rows, the same bytes WriteJasPlainImage gives for the image's components. False when
// a write fails.
bool WritePnmFromRows(CxFile* file, const CxRaster& image);
