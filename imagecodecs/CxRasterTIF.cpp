// TIFF writer: one page per call, several pages through the append mode or the image list.
#include "imagecodecs/CxRasterTIF.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imagecodecs/CxMemFile.h"
#include "imagecodecs/tif_stream.h"

namespace {

// A text raised inside an operation and caught at its end.
struct TiffFailure {
  const char* text;
};

void CopyErrorText(char* out, const char* text) {
  if (!text || !*text) return;
  std::snprintf(out, kLastErrorSize, "%s", text);
}

// Whether the palette is the grey ramp a black-is-zero page of the image's depth is read
// as (entry i = i x 255 / (2^bits - 1)), so that the page needs no colour map: the identity
// for 8 bits, steps of 17 for 4. A 4-bit palette of the levels 0 to 15 is no such ramp; as
// black-is-zero it would come back (and show in every reader) 17 times as bright.
bool IsBlackIsZeroRamp(const CxRaster& image) {
  const RGBQUAD* pal = image.GetPalette();
  const DWORD bpp = image.GetBpp();
  if (!pal || (bpp != 4 && bpp != 8)) return false;
  const DWORD n = image.GetColorCount();
  const DWORD step = 255 / ((1u << bpp) - 1);
  for (DWORD i = 0; i < n; ++i) {
    const DWORD level = i * step;
    if (pal[i].rgbRed != level || pal[i].rgbGreen != level || pal[i].rgbBlue != level) return false;
  }
  return n != 0;
}

}  // namespace

CxRasterTIF::~CxRasterTIF() {
  CloseHandle();
  DestroyFrames();
  Destroy();
}

void CxRasterTIF::CloseHandle() {
  if (handle) TIFFClose(handle);
  handle = nullptr;
  multiPage = false;
  pagesWritten = 0;
}

bool CxRasterTIF::Encode(CxFile* file, bool append) {
  try {
    if (CheckEncodeTarget(file)) throw TiffFailure{""};
    if (!handle) {
      handle = TIFFOpenCxFile(file, "a");
      if (!handle) throw TiffFailure{"initialization fail"};
    }
    if (append || pagesWritten > 0) multiPage = true;
    const LONG page = ++pagesWritten;
    if (!EncodeBody(handle, multiPage, page, page)) throw TiffFailure{"Error saving TIFF file"};
    // The directory is written here in both modes, so that a failing write is reported
    // (closing the handle would write it too, but without telling anyone).
    if (!TIFFWriteDirectory(handle)) throw TiffFailure{"Error saving TIFF directory"};
    if (!append) {
      TIFFClose(handle);
      handle = nullptr;
      multiPage = false;
      pagesWritten = 0;
    }
    return true;
  } catch (const TiffFailure& failure) {
    CopyErrorText(info.lastError, failure.text);
    CloseHandle();
    return false;
  }
}

bool CxRasterTIF::Encode(CxFile* file, CxRaster** images, LONG count) {
  try {
    if (!file) throw TiffFailure{"invalid file pointer"};
    if (!images || count <= 0) throw TiffFailure{"multipage TIFF, no images!"};
    for (LONG i = 0; i < count; ++i) {
      if (!images[i]) throw TiffFailure{"Bad image pointer"};
      if (!images[i]->IsValid()) throw TiffFailure{"Empty image"};
    }
    // libtiff reads back each directory it links to the next one, which a write-only
    // stream cannot give: the pages are built in memory and the file written in one go.
    CxMemFile pages;
    if (!pages.Open()) throw TiffFailure{"Error saving TIFF file"};
    CxRasterTIF writer;
    for (LONG i = 0; i < count; ++i) {
      writer.ShareBuffersOf(images[i]);
      if (!writer.Encode(&pages, true)) throw TiffFailure{"Error saving TIFF file"};
    }
    writer.CloseHandle();  // every directory is written already
    const size_t size = static_cast<size_t>(pages.Size());
    if (file->Write(pages.GetBuffer(false), 1, size) != size) throw TiffFailure{"Error saving TIFF file"};
    return true;
  } catch (const TiffFailure& failure) {
    CopyErrorText(info.lastError, failure.text);
    return false;
  }
}

bool CxRasterTIF::EncodeBody(TIFF* tif, bool multi, LONG page, LONG pageCount) {
  if (!tif || !IsValid()) return false;
  const LONG bpp = GetBpp();
  LONG samples = 1;
  LONG bits = bpp;
  int photometric = PHOTOMETRIC_MINISWHITE;
  bool withAlpha = false;
  switch (bpp) {
    case 1: photometric = PHOTOMETRIC_MINISWHITE; break;
    case 4:
    case 8:
      photometric = IsBlackIsZeroRamp(*this) ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_PALETTE;
      if (bpp == 8 && HasAlphaPlane()) {
        samples = 2;
        withAlpha = true;
      }
      break;
    case 24:
      photometric = PHOTOMETRIC_RGB;
      samples = HasAlphaPlane() ? 4 : 3;
      withAlpha = HasAlphaPlane();
      bits = 8;
      break;
    default: return true;  // no other depth exists to be written
  }

  DWORD compression = GetCodecOption(FormatTif);
  if (compression == 0) {
    compression = bpp == 1 ? COMPRESSION_CCITTFAX4
                           : (bpp == 24 ? COMPRESSION_JPEG : COMPRESSION_LZW);
  }

  const LONG width = GetWidth();
  const LONG height = GetHeight();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(samples));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bits));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(photometric));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_CONTIG));
  TIFFSetField(tif, TIFFTAG_ORIENTATION, static_cast<uint16_t>(ORIENTATION_TOPLEFT));
  if (withAlpha) {
    // The alpha plane is straight alpha: labelled as such, readers that follow the label
    // (Pillow) keep it as alpha and none multiplies it into the colours.
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(1), extra);
  }
  if (!TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<uint16_t>(compression))) return false;
  if (compression == COMPRESSION_LZW && bpp > 7) {
    TIFFSetField(tif, TIFFTAG_PREDICTOR, static_cast<uint16_t>(PREDICTOR_HORIZONTAL));
  }
  if (compression == COMPRESSION_JPEG) {
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, static_cast<int>(GetJpegQuality()));
  }
  uint32_t rowsPerStrip = TIFFDefaultStripSize(tif, 0);
  if (compression == COMPRESSION_JPEG) rowsPerStrip = (rowsPerStrip + 7) / 8 * 8;
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, static_cast<uint16_t>(RESUNIT_INCH));
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(info.xDpi));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(info.yDpi));
  if (multi) {
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, static_cast<uint32_t>(FILETYPE_PAGE));
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(page),
                 static_cast<uint16_t>(pageCount));
    char name[32];
    std::snprintf(name, sizeof(name), "Page %d", static_cast<int>(page));
    TIFFSetField(tif, TIFFTAG_PAGENAME, name);
  } else {
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, static_cast<uint32_t>(0));
  }
  if (photometric == PHOTOMETRIC_PALETTE) {
    std::vector<uint16_t> red(256, 0), green(256, 0), blue(256, 0);
    const RGBQUAD* pal = GetPalette();
    const DWORD n = GetColorCount() < 256 ? GetColorCount() : 256;
    for (DWORD i = 0; pal && i < n; ++i) {
      red[i] = static_cast<uint16_t>(pal[i].rgbRed * 257);
      green[i] = static_cast<uint16_t>(pal[i].rgbGreen * 257);
      blue[i] = static_cast<uint16_t>(pal[i].rgbBlue * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  try {
    WriteScanLines(tif, samples);
  } catch (const TiffFailure&) {
    return false;
  }
  return true;
}

// Scan lines top row first. The caller's pixels are never changed: a 1-bit image whose
// first entry is the darker one gets its bits inverted in the written copy only.
void CxRasterTIF::WriteScanLines(TIFF* tif, LONG samples) {
  const LONG width = GetWidth();
  const LONG height = GetHeight();
  const LONG bpp = GetBpp();
  const size_t lineBytes = static_cast<size_t>(TIFFScanlineSize64(tif));
  std::vector<BYTE> line(std::max<size_t>(lineBytes, static_cast<size_t>(GetRowStride())) + 4, 0);
  bool invert = false;
  if (bpp == 1) {
    const RGBQUAD* pal = GetPalette();
    invert = pal && ComparePaletteBrightness(&pal[0], &pal[1]) < 0;
  }
  for (LONG k = 0; k < height; ++k) {
    const LONG y = height - 1 - k;
    const BYTE* row = GetBits(static_cast<DWORD>(y));
    BYTE* out = line.data();
    if (samples == 1) {
      std::memcpy(out, row, static_cast<size_t>(GetRowStride()));
      if (invert) {
        for (LONG i = 0; i < GetRowStride(); ++i) out[i] = static_cast<BYTE>(~out[i]);
      }
    } else if (samples == 2) {
      for (LONG x = 0; x < width; ++x) {
        out[2 * x] = row[x];
        out[2 * x + 1] = GetAlphaAtFast(x, y);
      }
    } else if (samples == 3) {
      for (LONG x = 0; x < width; ++x) {
        out[3 * x] = row[3 * x + 2];
        out[3 * x + 1] = row[3 * x + 1];
        out[3 * x + 2] = row[3 * x];
      }
    } else {
      for (LONG x = 0; x < width; ++x) {
        out[4 * x] = row[3 * x + 2];
        out[4 * x + 1] = row[3 * x + 1];
        out[4 * x + 2] = row[3 * x];
        out[4 * x + 3] = GetAlphaAtFast(x, y);
      }
    }
    if (TIFFWriteScanline(tif, out, static_cast<uint32_t>(k), 0) < 0) throw TiffFailure{""};
  }
}
