#pragma once
// JPEG codec (format id 3) over libjpeg, with its own data source and destination over
// CxFile and its own error exit: libjpeg's failures become the image's last-error text and
// the operation answers false; nothing is printed and the process never exits. EXIF files
// give resolution and orientation (see JpegExifReader), and an image decoded from an EXIF
// file keeps its EXIF section when this codec object writes it again.
#include <memory>
#include <string>

#include "imagecodecs/ExifRecord.h"
#include "imagecodecs/JpegExifReader.h"
#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"

class CxRasterJPG : public CxRaster {
 public:
  CxRasterJPG();
  ~CxRasterJPG() override;
  CxRasterJPG(const CxRasterJPG&) = delete;
  CxRasterJPG& operator=(const CxRasterJPG&) = delete;

  // Reads one JPEG from the file's position: grey, colour and CMYK files; 8 bits with a
  // palette for grey or colour-quantised output, else 24 bits. ImageInfo::cancel = -1 stores
  // only the dimensions and the type (result true). A file that ends early keeps the rows
  // decoded before its data ran out, succeeds, and says so in the last-error text; a
  // progressive file cut short shows the whole picture as far as its scans refined it, and
  // its text names the scans it held whole and the one cut short.
  bool Decode(CxFile* file);
  // Writes a 24-bit or grey-palette image; quality from the image's JPEG quality.
  bool Encode(CxFile* file);
  // Reads the file's sections into this image's ExifRecord and returns to where it was;
  // true when the file holds EXIF data.
  bool ReadExif(CxFile* file);
  // Saves the EXIF thumbnail of the JPEG at sourcePath, turned upright, as a JPEG file.
  bool SaveExifThumbnail(const char* sourcePath, const char* targetPath);

  ExifRecord* GetExif() { return ExifRecordOf(info); }
  JpegExifReader* GetExifReader() const { return exifReader.get(); }

  struct DecodeState;
  struct EncodeState;

 private:
  bool DecodeBody(DecodeState& state);
  void SetResolutionFromFile(DecodeState& state, bool isExif);
  // Rows read before the data ran out (all of them for a whole file).
  unsigned ReadScanLines(DecodeState& state);
  void ReadAllScans(DecodeState& state);
  unsigned RowsOfWholeScans(const DecodeState& state) const;
  std::string ScansReadText(const DecodeState& state) const;
  bool KeepRowsRead(DecodeState& state);
  bool EncodeBody(EncodeState& state);
  bool RewriteWithExif(CxFile* file, LONG start);

  std::unique_ptr<JpegExifReader> exifReader;
  int predictor = 0;
  int pointTransform = 0;
  int smoothing = 0;
  int quantize = 0;
  int dither = 2;  // Floyd-Steinberg, libjpeg's own default
};
