#pragma once
// TIFF codec (format id 6) over libtiff: writes one page or several pages into one file and
// reads any page back. 8- and 16-bit RGB and CMYK pages, their samples together or in separate
// planes, are read by strips or tiles with their samples as stored; other colour pages
// (separated, YCbCr, LogL, LogLuv, other depths) come through libtiff's RGBA reader as 24 bits; every other page through the strip and tile readers,
// converted here to 1, 4, 8 or 24 bits. Alpha comes out straight (premultiplied colours are
// divided back). Every file is a CxFile reached through the stream adapter
// (imagecodecs/tif_stream.h), so libtiff never prints anything.
#include <tiffio.h>

#include <vector>

#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"

class CxRasterTIF : public CxRaster {
 public:
  CxRasterTIF() : CxRaster(FormatTif) {}
  ~CxRasterTIF() override;
  CxRasterTIF(const CxRasterTIF&) = delete;
  CxRasterTIF& operator=(const CxRasterTIF&) = delete;

  // Writes this image as the next page. With append the handle stays open for further
  // pages (each appended page is a page of a multi-page file); without it the file is
  // completed. Compression: the TIFF codec option when nonzero, else CCITT G4 for 1 bit,
  // LZW for 4 and 8 bits, JPEG for 24 bits.
  bool Encode(CxFile* file, bool append = false);
  // Multi-page file of the given images, all checked before anything is written.
  bool Encode(CxFile* file, CxRaster** images, LONG count);
  // Fields and scan lines of one page.
  bool EncodeBody(TIFF* tif, bool multiPage, LONG page, LONG pageCount);
  // Reads page ImageInfo::frameIndex. ImageInfo::frameCount tells the pages of the file,
  // also when the page asked for is missing. With ImageInfo::cancel = -1 only width,
  // height and type are stored ("output dimensions returned", result true).
  bool Decode(CxFile* file);

  // For each of rows: copies columnBytes bytes, then advances out by outSkew and in by
  // inSkew beyond the bytes copied.
  static void CopyTileRows(BYTE* out, const BYTE* in, DWORD rows, DWORD columnBytes,
                           LONG outSkew, LONG inSkew);
  // count samples of bits bits, packed from the most significant bit, one byte each (the
  // top eight bits of wider samples). The source must have 4 readable bytes past the last
  // sample's first byte.
  static void UnpackSamplesToBytes(BYTE* destination, const BYTE* source, LONG count, LONG bits);
  // count packed samples to blue, green, red triples through a palette of 2^bits entries
  // (bits up to 24). Same source padding as above.
  static void ExpandPaletteSamples(BYTE* destination, const BYTE* source, LONG count, LONG bits,
                                   const RGBQUAD* palette);

 private:
  struct DecodeState;
  void CloseHandle();
  void DecodePage(TIFF* tif, DecodeState& state);
  void ReadRgbaPage(TIFF* tif, DecodeState& state);
  [[noreturn]] void FailCutShort(const DecodeState& state);
  uint32_t ReadRgbaStrips(TIFF* tif, DecodeState& state);
  uint32_t ReadRgbaTiles(TIFF* tif, DecodeState& state);
  void StoreRgbaRow(const DecodeState& state, const uint32_t* in, uint32_t count, uint32_t x0,
                    uint32_t storedRow);
  void ReadStripPage(TIFF* tif, DecodeState& state);
  void ReadSeparatePlanes(TIFF* tif, DecodeState& state);
  bool ReadPlaneBand(TIFF* tif, const DecodeState& state, uint32_t ys, uint32_t nrow, std::vector<BYTE>& plane,
                     std::vector<BYTE>& band);
  void BuildPalette(TIFF* tif, DecodeState& state);
  void ConvertRow(DecodeState& state, const BYTE* source, LONG storedRow);
  void StoreDirectRgbRow(const DecodeState& state, const BYTE* source, LONG storedRow);
  void StoreDirectCmykRow(const DecodeState& state, const BYTE* source, LONG storedRow);
  void ApplyOrientation(DWORD orientation);
  void WriteScanLines(TIFF* tif, LONG samples);

  TIFF* handle = nullptr;
  bool multiPage = false;
  LONG pagesWritten = 0;
};
