#pragma once
// JPEG 2000 family codec (format ids 11 to 15): JP2 files (11) and raw JPEG 2000 code
// streams (12) through OpenJPEG; PGX (13), PNM (14) and Sun raster (15) through the
// codec's own plain reader and writer (imagecodecs/JasPlainFormats.h), since OpenJPEG's
// library has none. The codec finds the member format of a file itself; the decoded
// image's type tells which one it was. OpenJPEG's messages never reach the console: the
// last error it raised is kept for the last-error text.
#include <openjpeg.h>

#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"

class CxRasterJAS : public CxRaster {
 public:
  CxRasterJAS() : CxRaster(FormatJp2) {}
  ~CxRasterJAS() override {
    DestroyFrames();
    Destroy();
  }
  CxRasterJAS(const CxRasterJAS&) = delete;
  CxRasterJAS& operator=(const CxRasterJAS&) = delete;

  // Three components of at most 8 bits (or of one precision) become a 24-bit image, as do
  // four or more of at most 8 bits, the fourth an alpha plane; components smaller than
  // the first (subsampled chroma) are spread over its pixels. A PAM of grey and alpha is
  // an 8-bit grey image with an alpha plane. Any other set of components is a set of grey
  // frames, of which ImageInfo::frameIndex is decoded (the
  // component count goes to ImageInfo::frameCount). Precision above 8 is shifted down to
  // 8 bits. With ImageInfo::cancel = -1 only width, height and type are stored. A file
  // that ends early still succeeds, with the last-error text "<format>: file truncated: N of
  // M rows decoded": plain files give their complete rows (the rest as Create leaves it);
  // JPEG 2000 gives what its data holds and counts the rows of tiles that arrived whole (a
  // file cut inside its headers, with no row, fails with that text too).
  bool Decode(CxFile* file, DWORD formatId);
  // 24-bit images as three sRGB components, grey-ramp palette images as one grey
  // component, precision 8. The JPEG quality picks the coding: 100 keeps every bit
  // (reversible wavelet, no truncation); lower values use the irreversible wavelet and a
  // compression ratio that grows as the quality falls.
  bool Encode(CxFile* file, DWORD formatId);

 private:
  struct Session;
  void DecodeBody(Session& session, CxFile* file);
  void ReadJpeg2000(Session& session, CxFile* file);
  void ReadPlain(Session& session, CxFile* file);
  // Dimensions-only decoding: stores them and the type, then ends the decode.
  void StoreDimensions(DWORD formatId, DWORD width, DWORD height);
  bool SayCutInHeaders(CxFile* file, LONG start, bool jp2);
  // The truncation text of a code stream decoded though cut short, with the rows of its
  // tiles that arrived whole; false (a failed decode) when not one row did.
  bool SayRowsOfCutStream(CxFile* file, LONG start, bool jp2);
  // Ends a decode the file's size cannot account for: as cut short when it ends inside its
  // headers or its first tile part, else with `text`.
  [[noreturn]] void RefuseShortOf(CxFile* file, LONG start, bool jp2, const char* text);
  // The first `rows` rows from the top are written; the rest stay as Create leaves them.
  void PutColour(const opj_image_t& image, DWORD formatId, bool withAlpha, OPJ_UINT32 rows);
  void EncodeBody(Session& session, CxFile* file, DWORD formatId);
};
