// TIFF reader: one page of a file, by RGBA reader for colour pages and by strips or tiles
// with a conversion of its own for the others. Files come from outside: sizes are checked
// before anything is allocated, every buffer carries the padding its readers need, and a
// page libtiff cannot read ends as false with libtiff's reason.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "imagecodecs/CodecGuards.h"
#include "imagecodecs/CxRasterTIF.h"
#include "imagecodecs/tif_stream.h"

namespace {

struct TiffFailure {
  const char* text;
};

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Padding behind every sample buffer: the unpackers read four bytes from the current one.
constexpr size_t kPad = 8;

// Pixels a file of n bytes may claim: even the best coding spends some bits per row (a
// blank fax page) or per run (LZW, Deflate, JPEG on a flat picture), so a few hundred
// bytes cannot describe a giant picture. Bilevel pages compress furthest.
constexpr unsigned long long kPixelsPerFileByteBilevel = 65536;
constexpr unsigned long long kPixelsPerFileByte = 4096;

template <class T>
void Allocate(std::vector<T>& buffer, size_t count, const char* text) {
  try {
    buffer.assign(count, T{});
  } catch (const std::bad_alloc&) {
    throw TiffFailure{text};
  }
}

bool IsRgbaPhotometric(DWORD photometric) {
  return photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_SEPARATED ||
         photometric == PHOTOMETRIC_YCBCR || photometric == PHOTOMETRIC_LOGL ||
         photometric == PHOTOMETRIC_LOGLUV;
}

DWORD Read32(const BYTE* p) {
  return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) |
         (static_cast<DWORD>(p[2]) << 8) | p[3];
}

// A colour multiplied by its alpha back to the straight colour: truncated, as ImageMagick and
// Pillow divide, and left as it is where alpha is 0 (nothing to divide by).
BYTE Unpremultiply8(unsigned c, unsigned a) {
  if (a == 0 || a == 255) return static_cast<BYTE>(c);
  return static_cast<BYTE>(std::min(255u, c * 255 / a));
}

uint16_t Unpremultiply16(unsigned c, unsigned a) {
  if (a == 0 || a == 65535) return static_cast<uint16_t>(c);
  return static_cast<uint16_t>(std::min(65535u, c * 65535u / a));
}

uint64_t ReadUnsigned(const BYTE* p, unsigned bytes, bool bigEndian) {
  uint64_t v = 0;
  for (unsigned i = 0; i < bytes; ++i) v = (v << 8) | p[bigEndian ? i : bytes - 1 - i];
  return v;
}

// The layout of the file's directories (classic or big TIFF) and numbers read at file
// positions, each only where the file holds all its bytes.
struct DirectoryReader {
  DirectoryReader(TIFF* tif, CxFile* in)
      : file(in),
        big(TIFFIsBigTIFF(tif) != 0),
        bigEndian(TIFFIsBigEndian(tif) != 0),
        countBytes(big ? 8 : 2),
        entryBytes(big ? 20 : 12),
        linkBytes(big ? 8 : 4) {
    const LONG fileSize = file->Size();
    size = fileSize > 0 ? static_cast<uint64_t>(fileSize) : 0;
  }

  bool ReadAt(uint64_t at, unsigned bytes, uint64_t& value) const {
    BYTE buffer[8];
    if (at > size || size - at < bytes) return false;
    if (!file->Seek(static_cast<LONG>(at), SEEK_SET) || file->Read(buffer, 1, bytes) != bytes) return false;
    value = ReadUnsigned(buffer, bytes, bigEndian);
    return true;
  }

  // The entry count of the directory at `at`; false when it is not in the file or names
  // more entries than the file could hold.
  bool EntriesAt(uint64_t at, uint64_t& entries) const {
    return ReadAt(at, countBytes, entries) && entries <= size / entryBytes;
  }

  CxFile* file;
  bool big;
  bool bigEndian;
  unsigned countBytes;
  unsigned entryBytes;
  unsigned linkBytes;
  uint64_t size = 0;
};

// Whether the file ends inside the directory at `offset`, before the link to the next
// directory that closes every directory: libtiff reads the entries it holds and takes the
// missing link for the end of the chain.
bool DirectoryLinkCut(TIFF* tif, CxFile* file, uint64_t offset) {
  const DirectoryReader d(tif, file);
  uint64_t entries = 0;
  if (!d.EntriesAt(offset, entries)) return false;
  return d.size - offset - d.countBytes < entries * d.entryBytes + d.linkBytes;
}

// Whether the directory at `offset` links to a next directory whose bytes run past the end of
// the file: a multi-page file cut short after its last whole directory. libtiff counts the
// pages it can read and says nothing of the one it could not. A link to a whole directory
// (a loop libtiff refused) is not a cut.
bool NextDirectoryCutOff(TIFF* tif, CxFile* file, uint64_t offset) {
  const DirectoryReader d(tif, file);
  uint64_t entries = 0;
  uint64_t next = 0;
  if (!d.EntriesAt(offset, entries)) return false;
  if (!d.ReadAt(offset + d.countBytes + entries * d.entryBytes, d.linkBytes, next) || next == 0) return false;
  uint64_t nextEntries = 0;
  if (!d.ReadAt(next, d.countBytes, nextEntries)) return true;
  const uint64_t room = d.size - next - d.countBytes;
  return nextEntries > room / d.entryBytes || room - nextEntries * d.entryBytes < d.linkBytes;
}

// Bytes of one value of a TIFF field type; 0 for a type not known here.
unsigned FieldTypeBytes(uint64_t type) {
  switch (type) {
    case TIFF_BYTE: case TIFF_ASCII: case TIFF_SBYTE: case TIFF_UNDEFINED: return 1;
    case TIFF_SHORT: case TIFF_SSHORT: return 2;
    case TIFF_LONG: case TIFF_SLONG: case TIFF_FLOAT: case TIFF_IFD: return 4;
    case TIFF_RATIONAL: case TIFF_SRATIONAL: case TIFF_DOUBLE: case TIFF_LONG8: case TIFF_SLONG8: case TIFF_IFD8: return 8;
    default: return 0;
  }
}

// Whether the values of directory `page` (counted from 0 along the chain of links) that lie
// outside its entries start inside the file, or right at its end, and run past it: a file
// cut short just after that directory's entries, whose page libtiff counts but cannot read.
// Values that merely point far past the end belong to a corrupt file, not a cut one.
bool DirectoryValuesCut(TIFF* tif, CxFile* file, tdir_t page) {
  const DirectoryReader d(tif, file);
  uint64_t offset = 0;
  if (!d.ReadAt(d.big ? 8 : 4, d.linkBytes, offset)) return false;
  uint64_t entries = 0;
  for (tdir_t i = 0;; ++i) {
    if (!d.EntriesAt(offset, entries)) return false;
    if (i == page) break;
    if (!d.ReadAt(offset + d.countBytes + entries * d.entryBytes, d.linkBytes, offset) || offset == 0) return false;
  }
  const unsigned countBytes = d.big ? 8 : 4;
  for (uint64_t e = 0; e < entries; ++e) {
    const uint64_t entry = offset + d.countBytes + e * d.entryBytes;
    uint64_t type = 0, count = 0, at = 0;
    if (!d.ReadAt(entry + 2, 2, type) || !d.ReadAt(entry + 4, countBytes, count)) return false;
    const unsigned bytes = FieldTypeBytes(type);
    if (bytes == 0 || count > d.size / bytes || count * bytes <= countBytes) continue;
    if (!d.ReadAt(entry + 4 + countBytes, countBytes, at)) return false;
    if (at <= d.size && d.size - at < count * bytes) return true;
  }
  return false;
}

// Whether libtiff's RGBA reader takes this kind of page at all; its reason in `reason` when
// it does not. A sound page of a kind it lacks is then refused as such, not called corrupt.
bool RgbaReaderTakes(TIFF* tif, char (&reason)[1024]) {
  reason[0] = '\0';
  if (!TIFFRGBAImageOK(tif, reason)) return false;
  TIFFRGBAImage image;
  if (!TIFFRGBAImageBegin(&image, tif, 1, reason)) return false;  // it ends itself on failure
  TIFFRGBAImageEnd(&image);
  return true;
}

// Where the data of a page ends against the end of the file: the rows, from the top, whose
// strips or tiles (those of every plane, when the samples are stored in separate planes) lie
// wholly inside it, and whether the file is cut short inside the page (a strip or tile starts
// inside the file or right at its end and runs past it). A page whose data merely points far
// past the end is corrupt, not cut. libtiff's RGBA reader answers success on a page of
// separate planes whose later planes it could not read, so the extent is checked here.
struct PageExtent {
  uint32_t rows = 0;
  bool cut = false;
};

PageExtent ExtentInsideFile(TIFF* tif, uint64_t fileBytes, uint32_t width, uint32_t height) {
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t samples = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const uint32_t planes = planar == PLANARCONFIG_SEPARATE ? std::max<uint32_t>(samples, 1) : 1;
  const bool tiled = TIFFIsTiled(tif) != 0;
  uint32_t bandRows = 0;
  uint32_t across = 1;
  if (tiled) {
    uint32_t tileWidth = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &bandRows);
    if (tileWidth == 0) return {};
    across = (width + tileWidth - 1) / tileWidth;
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &bandRows);
  }
  // Every strip or tile has its offset and byte count stored in the file: a count beyond the
  // file's bytes is a broken directory, not one to walk.
  const uint64_t blocks = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (bandRows == 0 || across == 0 || blocks > fileBytes || blocks > 0xFFFFFFFFu) return {};
  const auto inside = [&](uint32_t strile) {
    const uint64_t offset = TIFFGetStrileOffset(tif, strile);
    return offset <= fileBytes && TIFFGetStrileByteCount(tif, strile) <= fileBytes - offset;
  };
  const uint64_t perPlane = blocks / planes;
  PageExtent extent;
  bool whole = true;
  for (uint64_t first = 0; whole && extent.rows < height; first += across) {
    for (uint32_t plane = 0; plane < planes && whole; ++plane) {
      for (uint32_t c = 0; c < across && whole; ++c) {
        whole = first + c < perPlane && inside(static_cast<uint32_t>(plane * perPlane + first + c));
      }
    }
    if (whole) extent.rows = static_cast<uint32_t>(std::min<uint64_t>(height, uint64_t{extent.rows} + bandRows));
  }
  if (extent.rows == height) return extent;
  for (uint32_t strile = 0; strile < blocks && !extent.cut; ++strile) {
    const uint64_t offset = TIFFGetStrileOffset(tif, strile);
    extent.cut = offset <= fileBytes && !inside(strile);
  }
  return extent;
}

// Whether the data of the current page runs past the end of the file.
bool PageCutShort(TIFF* tif, CxFile* file) {
  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  const LONG size = file->Size();
  return ExtentInsideFile(tif, size > 0 ? static_cast<uint64_t>(size) : 0, width, height).cut;
}

int LeadingZeros8(unsigned v) {
  int n = 0;
  for (unsigned mask = 0x80; mask && !(v & mask); mask >>= 1) ++n;
  return n;
}

}  // namespace

struct CxRasterTIF::DecodeState {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t samples = 1;
  uint16_t bits = 1;
  uint32_t rowsPerStrip = 0xFFFFFFFFu;
  uint16_t photometric = 0;
  uint16_t orientation = 1;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t sampleFormat = SAMPLEFORMAT_UINT;
  bool bigPalette = false;
  bool tiled = false;
  bool direct = false;            // 8- or 16-bit RGB(A) or CMYK(A) read by strips, samples kept as stored
  bool cmyk = false;              // ... and the page is CMYK
  bool cmykAlpha = false;         // ... with an alpha sample after its four inks
  uint32_t rowsDecoded = 0;       // rows of the file read before its data ran out
  uint64_t fileBytes = 0;         // size of the file, where a page cut short ends
  int alphaKind = -1;             // EXTRASAMPLE_* of the first extra sample, -1 without one
  LONG depth = 8;
  std::vector<RGBQUAD> palette;   // working palette (2^bits entries when big)
  std::vector<BYTE> shifts;       // per stored row, 16-bit strips only
  std::vector<BYTE> row8;         // one 16-bit row brought to 8 bits
  size_t line = 0;                // bytes of one row as libtiff delivers it
};

bool CxRasterTIF::Decode(CxFile* file) {
  try {
    if (!file) throw TiffFailure{"null file handler"};
    ClearTiffStreamMessage();
    TiffHandle tif(TIFFOpenCxFile(file, "r"));
    if (!tif) throw TiffFailure{"Error encountered while opening TIFF file"};
    const tdir_t pages = TIFFNumberOfDirectories(tif.get());
    info.frameCount = static_cast<WORD>(pages);
    // Pages the file names but does not hold are not dropped without a word.
    const bool pagesCutOff = pages > 0 && TIFFSetDirectory(tif.get(), pages - 1) &&
                             NextDirectoryCutOff(tif.get(), file, TIFFCurrentDirOffset(tif.get()));
    // libtiff counts no page at all when the first directory's link is cut, yet reads it.
    const tdir_t lastPage = pages > 0 ? pages - 1 : 0;
    const bool linkCut = !pagesCutOff && TIFFSetDirectory(tif.get(), lastPage) &&
                         DirectoryLinkCut(tif.get(), file, TIFFCurrentDirOffset(tif.get()));
    if (linkCut) info.frameCount = static_cast<WORD>(lastPage + 1);
    const bool laterPage = pages > 1 && static_cast<tdir_t>(info.frameIndex) != pages - 1;
    const bool lastPageCut = !pagesCutOff && laterPage && TIFFSetDirectory(tif.get(), pages - 1) &&
                             PageCutShort(tif.get(), file);
    // libtiff counts a last page whose directory is whole but whose values after it are cut
    // off, then cannot read it, nor find the pages its link names.
    const bool lastValuesCut = !pagesCutOff && !linkCut && !lastPageCut && laterPage &&
                               !TIFFSetDirectory(tif.get(), pages - 1) && DirectoryValuesCut(tif.get(), file, pages - 1);
    if (!TIFFSetDirectory(tif.get(), static_cast<WORD>(info.frameIndex))) {
      throw TiffFailure{"Error: page not present in TIFF file"};
    }
    DecodeState state;
    const long long fileBytes = file->Size();
    state.fileBytes = fileBytes > 0 ? static_cast<uint64_t>(fileBytes) : 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &state.width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &state.height);
    TIFFGetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &state.samples);
    TIFFGetField(tif.get(), TIFFTAG_BITSPERSAMPLE, &state.bits);
    TIFFGetField(tif.get(), TIFFTAG_ROWSPERSTRIP, &state.rowsPerStrip);
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &state.photometric);
    TIFFGetField(tif.get(), TIFFTAG_ORIENTATION, &state.orientation);
    TIFFGetField(tif.get(), TIFFTAG_PLANARCONFIG, &state.planar);
    TIFFGetField(tif.get(), TIFFTAG_SAMPLEFORMAT, &state.sampleFormat);

    const unsigned long long pixels =
        static_cast<unsigned long long>(state.width) * state.height;
    // The decoded picture, with the 32-bit words the RGBA reader works in for colour pages.
    const unsigned budgetBits = IsRgbaPhotometric(state.photometric)
                                    ? 32u
                                    : static_cast<unsigned>(std::clamp<unsigned long>(
                                          static_cast<unsigned long>(state.samples) * state.bits, 1, 32));
    if (!codecguard::WithinByteBudget(state.width, state.height, budgetBits) ||
        pixels > static_cast<unsigned long long>(std::max(fileBytes, 1LL)) *
                     (state.bits == 1 && state.samples == 1 ? kPixelsPerFileByteBilevel
                                                            : kPixelsPerFileByte)) {
      throw TiffFailure{"Invalid TIFF image dimensions"};
    }

    if (TiffStreamColorMapDropped()) throw TiffFailure{"Corrupted TIFF file! The colour map is cut short"};
    if (info.cancel == static_cast<DWORD>(-1)) {
      header.biWidth = static_cast<LONG>(state.width);
      header.biHeight = static_cast<LONG>(state.height);
      SetType(FormatTif);
      throw TiffFailure{"output dimensions returned"};
    }
    DecodePage(tif.get(), state);
    if (state.rowsDecoded < state.height) {
      const std::string text = codecguard::TruncatedText("TIFF", state.rowsDecoded, state.height);
      std::snprintf(info.lastError, kLastErrorSize, "%s", text.c_str());
    } else if (linkCut || lastValuesCut) {
      std::snprintf(info.lastError, kLastErrorSize, "TIFF: file truncated: the directory of page %u is cut short",
                    static_cast<unsigned>(lastPage + 1));
    } else if (pagesCutOff) {
      std::snprintf(info.lastError, kLastErrorSize, "TIFF: file truncated: the page after page %u is cut off",
                    static_cast<unsigned>(pages));
    } else if (lastPageCut) {
      std::snprintf(info.lastError, kLastErrorSize, "TIFF: file truncated: page %u is cut short",
                    static_cast<unsigned>(pages));
    }
    return true;
  } catch (const TiffFailure& failure) {
    if (failure.text && *failure.text) std::snprintf(info.lastError, kLastErrorSize, "%s", failure.text);
    return info.cancel == static_cast<DWORD>(-1) && GetType() == FormatTif;
  }
}

void CxRasterTIF::DecodePage(TIFF* tif, DecodeState& state) {
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  float value = 0;
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &value)) {
    if (unit == RESUNIT_CENTIMETER) value = value * 2.54f + 0.5f;
    if (std::isfinite(value) && std::fabs(value) < 1e9f) SetXDpi(static_cast<LONG>(value));
  }
  if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &value)) {
    if (unit == RESUNIT_CENTIMETER) value = value * 2.54f + 0.5f;
    if (std::isfinite(value) && std::fabs(value) < 1e9f) SetYDpi(static_cast<LONG>(value));
  }
  if (TIFFGetField(tif, TIFFTAG_XPOSITION, &value) && std::isfinite(value) && std::fabs(value) < 1e9f) {
    info.xOffset = static_cast<LONG>(value);
  }
  if (TIFFGetField(tif, TIFFTAG_YPOSITION, &value) && std::isfinite(value) && std::fabs(value) < 1e9f) {
    info.yOffset = static_cast<LONG>(value);
  }
  info.backgroundIndex = -1;
  if (state.rowsPerStrip > state.height) {
    state.rowsPerStrip = state.height;
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, state.rowsPerStrip);
  }

  // Floating-point and complex samples have no conversion here: refused rather than shown
  // as noise.
  if (state.sampleFormat == SAMPLEFORMAT_IEEEFP || state.sampleFormat == SAMPLEFORMAT_COMPLEXINT ||
      state.sampleFormat == SAMPLEFORMAT_COMPLEXIEEEFP) {
    throw TiffFailure{"Unsupported TIFF sample format (floating-point or complex samples)"};
  }
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 && extra) {
    state.alphaKind = extra[0];
  }
  // 8- and 16-bit RGB pages are read as stored: the RGBA reader would multiply colours by an
  // unassociated alpha and lose them where alpha is low, and it cannot stop at a cut strip.
  // CMYK pages of 8 and 16 bits too: the RGBA reader drops their alpha and has no 16-bit CMYK.
  uint16_t inkSet = INKSET_CMYK;
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
  // Samples in separate planes are gathered into pixels here too: libtiff's RGBA reader
  // fails on uncompressed tiled planes of a file it cannot map, as every file of this codec.
  const bool byteSamples = (state.bits == 8 || state.bits == 16) &&
                           (state.planar == PLANARCONFIG_CONTIG || state.planar == PLANARCONFIG_SEPARATE);
  state.cmyk = byteSamples && state.photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK &&
               state.samples >= 4 && state.samples <= 16;
  // The sample after the inks is alpha, whatever its label, as the one after red, green and
  // blue is.
  state.cmykAlpha = state.cmyk && state.samples > 4;
  state.direct = state.cmyk || (byteSamples && state.photometric == PHOTOMETRIC_RGB &&
                                (state.samples == 3 || state.samples == 4));
  const bool rgba = IsRgbaPhotometric(state.photometric) && !state.direct;
  if (rgba || state.direct) {
    state.depth = 24;
  } else if (state.bits == 1 && (state.photometric <= PHOTOMETRIC_MINISBLACK ||
                                 state.photometric == PHOTOMETRIC_PALETTE)) {
    state.depth = 1;
  } else if (state.bits == 4) {
    state.depth = 4;
  } else if (state.photometric == PHOTOMETRIC_PALETTE && state.bits > 8) {
    state.bigPalette = true;
    state.depth = 24;
  } else {
    state.depth = 8;
  }
  if (info.cancel) throw TiffFailure{"Cancelled"};
  if (!rgba) {
    // Only what the conversions below understand goes on; anything else is a malformed
    // or exotic page, refused before a byte is allocated.
    if (state.bits == 0 || state.bits > 32) throw TiffFailure{"Unsupported TIFF bits per sample"};
    if (state.samples == 0 || state.samples > 16) throw TiffFailure{"Unsupported TIFF samples per pixel"};
    if (state.planar != PLANARCONFIG_CONTIG && state.samples > 1 && !state.direct) {
      throw TiffFailure{"Unsupported TIFF planar configuration"};
    }
    if (state.bigPalette && state.bits > 24) throw TiffFailure{"Too big palette to handle"};
  }

  if (!Create(state.width, state.height, static_cast<DWORD>(state.depth), FormatTif)) {
    throw TiffFailure{"CxRasterTIF can't create image"};
  }
  if (state.samples == 4 || (state.samples == 2 && state.bits == 8) || state.cmykAlpha) CreateAlphaPlane();
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  SetCodecOption(compression, FormatTif);

  if (rgba) {
    ReadRgbaPage(tif, state);
  } else if (state.direct) {
    if (state.planar == PLANARCONFIG_SEPARATE) {
      ReadSeparatePlanes(tif, state);
    } else {
      ReadStripPage(tif, state);
    }
    // As the RGBA reader does for colour pages: flips and mirrors, no quarter turns.
    const DWORD o = state.orientation;
    ApplyOrientation(o >= 5 && o <= 8 ? o - 4 : o);
  } else {
    ReadStripPage(tif, state);
    ApplyOrientation(state.orientation);
  }
}

void CxRasterTIF::ReadRgbaPage(TIFF* tif, DecodeState& state) {
  char reason[1024];
  if (!RgbaReaderTakes(tif, reason)) {
    SetLastError((std::string("Unsupported TIFF page (") + reason + ")").c_str());
    throw TiffFailure{""};
  }
  const PageExtent extent = ExtentInsideFile(tif, state.fileBytes, state.width, state.height);
  const uint32_t inside = extent.cut ? extent.rows : state.height;
  if (inside == 0) FailCutShort(state);
  std::vector<uint32_t> raster;
  Allocate(raster, static_cast<size_t>(state.width) * state.height, "No space for raster buffer");
  if (inside == state.height && TIFFReadRGBAImage(tif, state.width, state.height, raster.data(), 1)) {
    // The raster's rows run from the bottom, as the image stores them.
    for (uint32_t y = 0; y < state.height; ++y) {
      if (info.cancel) throw TiffFailure{"Cancelled"};
      StoreRgbaRow(state, raster.data() + static_cast<size_t>(y) * state.width, state.width, 0, y);
    }
    state.rowsDecoded = state.height;
    return;
  }
  // The whole page could not be read: a page whose data ends early gives the strips (or rows
  // of tiles) it holds, read again one by one from the top. Pages stored in another
  // orientation, and pages of which not one strip reads, fail.
  if (state.orientation != ORIENTATION_TOPLEFT) throw TiffFailure{"Corrupted TIFF file!"};
  state.rowsDecoded = TIFFIsTiled(tif) ? ReadRgbaTiles(tif, state) : ReadRgbaStrips(tif, state);
  if (state.rowsDecoded == 0) throw TiffFailure{"Corrupted TIFF file!"};
  // The RGBA reader fills the rows of a later plane it could not read with whatever it had:
  // the rows past the file's end go back to what Create left.
  for (uint32_t y = inside; y < state.rowsDecoded; ++y) {
    const uint32_t storedRow = state.height - 1 - y;
    std::memset(GetBits(storedRow), 0, 3 * static_cast<size_t>(state.width));
    if (HasAlphaPlane()) std::memset(AlphaPointerAt(0, static_cast<LONG>(storedRow)), 255, state.width);
  }
  state.rowsDecoded = std::min(state.rowsDecoded, inside);
}

// A page whose data runs past the end of the file before one whole strip (or row of tiles):
// refused with the truncation text, libtiff's read error would call it corrupt.
void CxRasterTIF::FailCutShort(const DecodeState& state) {
  const std::string text = codecguard::TruncatedText("TIFF", 0, state.height);
  std::snprintf(info.lastError, kLastErrorSize, "%s", text.c_str());
  throw TiffFailure{""};
}

// Strips from the top until one fails; the rows of the strips read.
uint32_t CxRasterTIF::ReadRgbaStrips(TIFF* tif, DecodeState& state) {
  const uint32_t rows = std::max<uint32_t>(1, std::min(state.rowsPerStrip, state.height));
  std::vector<uint32_t> strip;
  Allocate(strip, static_cast<size_t>(state.width) * rows, "No space for raster buffer");
  uint32_t done = 0;
  while (done < state.height) {
    if (info.cancel) throw TiffFailure{"Cancelled"};
    if (!TIFFReadRGBAStrip(tif, done, strip.data())) break;
    // Each strip comes bottom row first.
    const uint32_t nrow = std::min(rows, state.height - done);
    for (uint32_t j = 0; j < nrow; ++j) {
      StoreRgbaRow(state, strip.data() + static_cast<size_t>(nrow - 1 - j) * state.width, state.width, 0,
                   state.height - 1 - (done + j));
    }
    done += nrow;
  }
  return done;
}

// Rows of tiles from the top until a tile fails; the rows of the tile rows read whole.
uint32_t CxRasterTIF::ReadRgbaTiles(TIFF* tif, DecodeState& state) {
  uint32_t tileWidth = 0, tileLength = 0;
  TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
  if (tileWidth == 0 || tileLength == 0 || static_cast<uint64_t>(tileWidth) * tileLength > (1ULL << 28)) return 0;
  std::vector<uint32_t> tile;
  Allocate(tile, static_cast<size_t>(tileWidth) * tileLength, "No space for raster buffer");
  uint32_t done = 0;
  while (done < state.height) {
    const uint32_t nrow = std::min(tileLength, state.height - done);
    for (uint32_t col = 0; col < state.width; col += tileWidth) {
      if (info.cancel) throw TiffFailure{"Cancelled"};
      // A failed tile ends the picture at the row of tiles above it: the tiles of its row
      // already stored go back to what Create left, like the rows below.
      if (!TIFFReadRGBATile(tif, col, done, tile.data())) {
        for (uint32_t j = 0; j < nrow; ++j) {
          const uint32_t storedRow = state.height - 1 - (done + j);
          std::memset(GetBits(storedRow), 0, 3 * static_cast<size_t>(state.width));
          if (HasAlphaPlane()) std::memset(AlphaPointerAt(0, static_cast<LONG>(storedRow)), 255, state.width);
        }
        return done;
      }
      // Each tile comes bottom row first, a partial tile in its top-left corner.
      const uint32_t columns = std::min(tileWidth, state.width - col);
      for (uint32_t j = 0; j < nrow; ++j) {
        StoreRgbaRow(state, tile.data() + static_cast<size_t>(tileLength - 1 - j) * tileWidth, columns, col,
                     state.height - 1 - (done + j));
      }
    }
    done += nrow;
  }
  return done;
}

// `count` RGBA words into stored row `storedRow` from column `x0`. libtiff hands colours back
// multiplied by the alpha of either kind; the image holds straight alpha. An unassociated
// alpha is undone with the rounding libtiff multiplied with; an associated one as ImageMagick
// and Pillow divide it.
void CxRasterTIF::StoreRgbaRow(const DecodeState& state, const uint32_t* in, uint32_t count, uint32_t x0,
                               uint32_t storedRow) {
  const bool withAlpha = state.samples == 4 && HasAlphaPlane();
  const bool unassociated = withAlpha && state.alphaKind == EXTRASAMPLE_UNASSALPHA;
  const bool associated = withAlpha && state.alphaKind == EXTRASAMPLE_ASSOCALPHA;
  BYTE* out = GetBits(storedRow) + 3 * static_cast<size_t>(x0);
  for (uint32_t x = 0; x < count; ++x) {
    const uint32_t w = in[x];
    BYTE r = static_cast<BYTE>(TIFFGetR(w));
    BYTE g = static_cast<BYTE>(TIFFGetG(w));
    BYTE b = static_cast<BYTE>(TIFFGetB(w));
    const BYTE a = static_cast<BYTE>(TIFFGetA(w));
    if (unassociated && a != 0 && a != 255) {
      r = static_cast<BYTE>(std::min(255, (r * 255 + a / 2) / a));
      g = static_cast<BYTE>(std::min(255, (g * 255 + a / 2) / a));
      b = static_cast<BYTE>(std::min(255, (b * 255 + a / 2) / a));
    } else if (associated) {
      r = Unpremultiply8(r, a);
      g = Unpremultiply8(g, a);
      b = Unpremultiply8(b, a);
    }
    out[3 * x] = b;
    out[3 * x + 1] = g;
    out[3 * x + 2] = r;
    if (withAlpha) SetAlphaAt(static_cast<LONG>(x0 + x), static_cast<LONG>(storedRow), a);
  }
}

void CxRasterTIF::BuildPalette(TIFF* tif, DecodeState& state) {
  const LONG d = std::min<LONG>(state.bits, 8);
  const size_t entries = state.bigPalette ? (size_t{1} << state.bits) : 256;
  Allocate(state.palette, entries, "Unable to allocate TIFF palette");
  const LONG ramp = 1L << d;
  RGBQUAD* pal = state.palette.data();
  if (state.photometric <= PHOTOMETRIC_MINISBLACK && state.bits == 1) {
    const BYTE first = state.photometric == PHOTOMETRIC_MINISBLACK ? 0 : 255;
    pal[0] = RGBQUAD{first, first, first, 0};
    pal[1] = RGBQUAD{static_cast<BYTE>(255 - first), static_cast<BYTE>(255 - first),
                     static_cast<BYTE>(255 - first), 0};
  } else if (state.photometric <= PHOTOMETRIC_MINISBLACK) {
    const LONG step = 255 / (ramp - 1);
    for (LONG i = 0; i < ramp; ++i) {
      LONG v = i * step;
      if (state.photometric == PHOTOMETRIC_MINISWHITE) v = 255 - v;
      pal[i] = RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(v), static_cast<BYTE>(v), 0};
    }
  } else if (state.photometric == PHOTOMETRIC_PALETTE) {
    uint16_t* red = nullptr;
    uint16_t* green = nullptr;
    uint16_t* blue = nullptr;
    // libtiff holds 2^bits entries of each map; without a map the page is broken.
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) {
      throw TiffFailure{"Corrupted TIFF file!"};
    }
    const size_t last = state.bigPalette ? entries - 1 : static_cast<size_t>(ramp - 1);
    bool wide = state.bigPalette;
    for (LONG i = 0; i < ramp && !wide; ++i) {
      wide = red[i] >= 256 || green[i] >= 256 || blue[i] >= 256;
    }
    for (size_t i = last + 1; i-- > 0;) {
      if (wide) {
        pal[i] = RGBQUAD{static_cast<BYTE>(blue[i] * 255 / 65535), static_cast<BYTE>(green[i] * 255 / 65535),
                         static_cast<BYTE>(red[i] * 255 / 65535), 0};
      } else {
        pal[i] = RGBQUAD{static_cast<BYTE>(blue[i]), static_cast<BYTE>(green[i]),
                         static_cast<BYTE>(red[i]), 0};
      }
    }
  }
  if (!state.bigPalette && GetBpp() <= 8) SetPaletteFromQuads(pal, static_cast<DWORD>(ramp));
}

void CxRasterTIF::ReadStripPage(TIFF* tif, DecodeState& state) {
  BuildPalette(tif, state);
  const uint64_t scanline = TIFFScanlineSize64(tif);
  const uint64_t line = (static_cast<uint64_t>(state.samples) * state.bits * state.width + 7) / 8;
  if (scanline == 0 || scanline < line) throw TiffFailure{"Corrupted TIFF file!"};
  state.line = static_cast<size_t>(line);
  state.tiled = TIFFIsTiled(tif) != 0;
  uint32_t tileWidth = 0;
  uint32_t tileLength = 0;
  std::vector<BYTE> tile;
  size_t tileRow = 0;
  if (state.tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    const uint64_t tileSize = TIFFTileSize64(tif);
    tileRow = static_cast<size_t>(TIFFTileRowSize64(tif));
    if (tileWidth == 0 || tileLength == 0 || tileSize == 0 || tileRow == 0 ||
        static_cast<uint64_t>(tileRow) * tileLength > tileSize || tileSize > (1ULL << 30)) {
      throw TiffFailure{"Corrupted tiled TIFF file!"};
    }
    state.rowsPerStrip = std::min(tileLength, state.height);
    Allocate(tile, static_cast<size_t>(tileSize) + kPad, "CxRasterTIF can't allocate memory");
  }
  if (state.rowsPerStrip == 0) state.rowsPerStrip = state.height;
  const uint32_t rows = std::min(state.rowsPerStrip, state.height);
  const uint64_t stripBytes = static_cast<uint64_t>(rows) * scanline;
  if (stripBytes > (1ULL << 31)) throw TiffFailure{"CxRasterTIF can't allocate memory"};
  std::vector<BYTE> strip;
  Allocate(strip, static_cast<size_t>(stripBytes) + kPad, "CxRasterTIF can't allocate memory");
  const bool sixteen = state.bits == 16 && !state.bigPalette && !state.direct;
  if (sixteen) {
    Allocate(state.row8, static_cast<size_t>(state.samples) * state.width + kPad,
             "CxRasterTIF can't allocate memory");
    Allocate(state.shifts, state.height, "CxRasterTIF can't allocate memory");
    std::fill(state.shifts.begin(), state.shifts.end(), BYTE{8});
  }

  const size_t rowBytes = static_cast<size_t>(scanline);
  // Data that ends early (a cut file) ends the reading: the rows read so far are the picture,
  // the others stay as Create left them, and the decode reports how many were read.
  bool cut = false;
  for (uint32_t ys = 0; ys < state.height && !cut; ys += rows) {
    if (info.cancel) throw TiffFailure{"Cancelled"};
    const uint32_t nrow = std::min(rows, state.height - ys);
    if (state.tiled) {
      size_t cb = 0;
      for (uint32_t col = 0; col < state.width && cb < rowBytes; col += tileWidth) {
        if (TIFFReadTile(tif, tile.data(), col, ys, 0, 0) < 0) {
          cut = true;
          break;
        }
        const size_t take = std::min(tileRow, rowBytes - cb);
        const uint32_t tileRows = std::min(nrow, tileLength);
        CopyTileRows(strip.data() + cb, tile.data(), tileRows, static_cast<DWORD>(take),
                     static_cast<LONG>(rowBytes - take), static_cast<LONG>(tileRow - take));
        cb += tileRow;
      }
    } else {
      const tmsize_t want = static_cast<tmsize_t>(static_cast<uint64_t>(nrow) * rowBytes);
      if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, ys, 0), strip.data(), want) < 0) cut = true;
    }
    if (cut) break;
    state.rowsDecoded = ys + nrow;
    for (uint32_t j = 0; j < nrow; ++j) {
      ConvertRow(state, strip.data() + static_cast<size_t>(j) * rowBytes,
                 static_cast<LONG>(state.height - 1 - ys - j));
    }
  }

  if (cut && state.rowsDecoded == 0) {
    // Not one row could be read: there is no picture to hand back.
    if (ExtentInsideFile(tif, state.fileBytes, state.width, state.height).cut) FailCutShort(state);
    if (state.tiled) throw TiffFailure{"Corrupted tiled TIFF file!"};
    char text[kLastErrorSize];
    std::snprintf(text, sizeof(text), "Corrupted TIFF file! %s", TiffStreamLastMessage());
    std::snprintf(info.lastError, kLastErrorSize, "%s", text);
    throw TiffFailure{""};
  }
  if (sixteen && state.samples == 1) {
    BYTE least = 8;
    for (BYTE s : state.shifts) least = std::min(least, s);
    for (uint32_t y = 0; y < state.height; ++y) {
      const int by = state.shifts[y] - least;
      if (by <= 0) continue;
      BYTE* row = GetBits(y);
      for (uint32_t x = 0; x < state.width && x < static_cast<uint32_t>(GetRowStride()); ++x) {
        row[x] = static_cast<BYTE>(row[x] >> by);
      }
    }
  }
}

// An 8- or 16-bit colour page whose samples lie in separate planes: each band of rows is read
// plane by plane (strips, or tiles across) and its samples woven into pixels as a page of
// contiguous samples holds them, then stored as such. A plane that cannot be read ends the
// picture at the band above it, as a strip does on a page of contiguous samples.
void CxRasterTIF::ReadSeparatePlanes(TIFF* tif, DecodeState& state) {
  const size_t sampleBytes = state.bits / 8;
  state.line = static_cast<size_t>(state.samples) * sampleBytes * state.width;
  state.tiled = TIFFIsTiled(tif) != 0;
  uint64_t planeBytes = 0;
  if (state.tiled) {
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    planeBytes = TIFFTileSize64(tif);
    if (tileWidth == 0 || tileLength == 0 || planeBytes < uint64_t{tileWidth} * tileLength * sampleBytes ||
        planeBytes > (1ULL << 30)) {
      throw TiffFailure{"Corrupted tiled TIFF file!"};
    }
    state.rowsPerStrip = tileLength;
  } else {
    if (state.rowsPerStrip == 0) state.rowsPerStrip = state.height;
    planeBytes = uint64_t{std::min(state.rowsPerStrip, state.height)} * sampleBytes * state.width;
  }
  const uint32_t rows = std::min(state.rowsPerStrip, state.height);
  const uint64_t bandBytes = uint64_t{rows} * state.line;
  if (bandBytes > (1ULL << 31) || planeBytes > (1ULL << 31)) throw TiffFailure{"CxRasterTIF can't allocate memory"};
  std::vector<BYTE> plane;
  std::vector<BYTE> band;
  Allocate(plane, static_cast<size_t>(planeBytes) + kPad, "CxRasterTIF can't allocate memory");
  Allocate(band, static_cast<size_t>(bandBytes) + kPad, "CxRasterTIF can't allocate memory");
  for (uint32_t ys = 0; ys < state.height; ys += rows) {
    if (info.cancel) throw TiffFailure{"Cancelled"};
    const uint32_t nrow = std::min(rows, state.height - ys);
    if (!ReadPlaneBand(tif, state, ys, nrow, plane, band)) break;
    state.rowsDecoded = ys + nrow;
    for (uint32_t j = 0; j < nrow; ++j) {
      ConvertRow(state, band.data() + static_cast<size_t>(j) * state.line,
                 static_cast<LONG>(state.height - 1 - ys - j));
    }
  }
  if (state.rowsDecoded > 0) return;
  if (ExtentInsideFile(tif, state.fileBytes, state.width, state.height).cut) FailCutShort(state);
  throw TiffFailure{state.tiled ? "Corrupted tiled TIFF file!" : "Corrupted TIFF file!"};
}

// The nrow rows from row ys of every plane woven into `band`; false when a strip or tile of
// any plane cannot be read.
bool CxRasterTIF::ReadPlaneBand(TIFF* tif, const DecodeState& state, uint32_t ys, uint32_t nrow,
                                std::vector<BYTE>& plane, std::vector<BYTE>& band) {
  const size_t sampleBytes = state.bits / 8;
  const size_t pixelBytes = state.samples * sampleBytes;
  // Copies `columns` samples of each of the nrow rows, `stride` samples apart in `plane`,
  // to the pixels from column x0 on.
  const auto weave = [&](uint16_t sample, uint32_t x0, uint32_t columns, size_t stride) {
    for (uint32_t j = 0; j < nrow; ++j) {
      const BYTE* in = plane.data() + j * stride * sampleBytes;
      BYTE* out = band.data() + j * state.line + x0 * pixelBytes + sample * sampleBytes;
      for (uint32_t x = 0; x < columns; ++x) std::memcpy(out + x * pixelBytes, in + x * sampleBytes, sampleBytes);
    }
  };
  for (uint16_t sample = 0; sample < state.samples; ++sample) {
    if (!state.tiled) {
      const tmsize_t want = static_cast<tmsize_t>(uint64_t{nrow} * state.width * sampleBytes);
      if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, ys, sample), plane.data(), want) < 0) return false;
      weave(sample, 0, state.width, state.width);
      continue;
    }
    uint32_t tileWidth = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    for (uint32_t col = 0; col < state.width; col += tileWidth) {
      if (TIFFReadTile(tif, plane.data(), col, ys, 0, sample) < 0) return false;
      weave(sample, col, std::min(tileWidth, state.width - col), tileWidth);
    }
  }
  return true;
}

// One row as libtiff delivered it (state.line bytes, padded) into stored row storedRow.
void CxRasterTIF::ConvertRow(DecodeState& state, const BYTE* source, LONG storedRow) {
  const LONG width = static_cast<LONG>(state.width);
  size_t line = state.line;
  if (state.cmyk) {
    StoreDirectCmykRow(state, source, storedRow);
    return;
  }
  if (state.direct) {
    StoreDirectRgbRow(state, source, storedRow);
    return;
  }
  if (state.bits == 16 && !state.bigPalette) {
    const size_t count = static_cast<size_t>(state.samples) * state.width;
    BYTE* row8 = state.row8.data();
    // Strips and tiles alike: each row at the scale of its largest value, the whole page
    // brought to one scale once every row is read.
    {
      unsigned m = 0;
      for (size_t i = 0; i < count; ++i) {
        uint16_t v;
        std::memcpy(&v, source + 2 * i, 2);
        m = std::max<unsigned>(m, v >> 8);
      }
      const int shift = m == 0 ? 8 : LeadingZeros8(m);
      state.shifts[static_cast<size_t>(storedRow)] = static_cast<BYTE>(shift);
      for (size_t i = 0; i < count; ++i) {
        uint16_t v;
        std::memcpy(&v, source + 2 * i, 2);
        row8[i] = static_cast<BYTE>(v >> (8 - shift));
      }
    }
    source = row8;
    line = count;
  }
  BYTE* out = GetBits(static_cast<DWORD>(storedRow));
  if (!out) return;
  const size_t stride = static_cast<size_t>(GetRowStride());
  if (state.samples == 1) {
    if (state.bigPalette) {
      ExpandPaletteSamples(out, source, width, state.bits, state.palette.data());
    } else if (state.bits == GetBpp() || state.bits == 16) {
      std::memcpy(out, source, std::min(line, stride));
    } else {
      UnpackSamplesToBytes(out, source, width, state.bits);
    }
    return;
  }
  if (state.samples == 2) {
    if (!HasAlphaPlane()) CreateAlphaPlane();
    // A grey level multiplied by its alpha is divided back, as colour pages are; a palette
    // index is never multiplied.
    const bool associated = state.alphaKind == EXTRASAMPLE_ASSOCALPHA && state.bits == 8 &&
                            state.photometric <= PHOTOMETRIC_MINISBLACK;
    LONG x = 0;
    LONG y = storedRow;
    for (size_t i = 0; i + 1 < line; i += 2) {
      SetPixelIndex(x, y, associated ? Unpremultiply8(source[i], source[i + 1]) : source[i]);
      SetAlphaAt(x, y, source[i + 1]);
      if (++x >= width) {
        x = 0;
        --y;
      }
    }
    return;
  }
  // Three or more samples on a page the RGBA reader does not take: CIE L*a*b*.
  if (GetBpp() != 24) {
    if (!Create(state.width, state.height, 24, FormatTif)) return;
    if (state.samples == 4) CreateAlphaPlane();
  }
  const size_t samples = state.samples;
  for (LONG x = 0; x < width; ++x) {
    const size_t at = samples * static_cast<size_t>(x);
    if (at + 2 >= line) break;
    const double lum = source[at];
    const double a = source[at + 1] > 127 ? source[at + 1] - 256.0 : source[at + 1];
    const double bb = source[at + 2] > 127 ? source[at + 2] - 256.0 : source[at + 2];
    const double p = (lum / 2.55 + 16) / 116;
    const double cx = 0.95047 * std::pow(p + 0.002 * a, 3);
    const double cy = std::pow(p, 3);
    const double cz = 1.0883 * std::pow(p - 0.005 * bb, 3);
    double rgb[3] = {3.240479 * cx - 1.53715 * cy - 0.498535 * cz,
                     -0.969256 * cx + 1.875992 * cy + 0.041556 * cz,
                     0.055648 * cx - 0.204043 * cy + 1.057311 * cz};
    BYTE bytes[3];
    for (int k = 0; k < 3; ++k) {
      double v = rgb[k] > 0.00304 ? 1.055 * std::pow(rgb[k], 0.41667) - 0.055 : 12.92 * rgb[k];
      v = std::trunc(v * 255);
      bytes[k] = static_cast<BYTE>(std::clamp(v, 0.0, 255.0));
    }
    RGBQUAD c{bytes[2], bytes[1], bytes[0], 0};
    SetPixelColor(x, storedRow, c, false);
    if (samples == 4 && at + 3 < line) SetAlphaAt(x, storedRow, source[at + 3]);
  }
}

// One RGB(A) row as stored: 16-bit samples (in the machine's order, as libtiff delivers them)
// come down to their high byte, as libtiff's RGBA reader brings them, and an associated alpha
// is divided out at the samples' own precision.
void CxRasterTIF::StoreDirectRgbRow(const DecodeState& state, const BYTE* source, LONG storedRow) {
  BYTE* out = GetBits(static_cast<DWORD>(storedRow));
  if (!out) return;
  const size_t samples = state.samples;
  BYTE* alphaRow = samples == 4 && HasAlphaPlane() ? AlphaPointerAt(0, storedRow) : nullptr;
  const bool associated = alphaRow && state.alphaKind == EXTRASAMPLE_ASSOCALPHA;
  const size_t width = state.width;
  if (state.bits == 8) {
    for (size_t x = 0; x < width; ++x) {
      const BYTE* p = source + samples * x;
      if (associated) {
        out[3 * x] = Unpremultiply8(p[2], p[3]);
        out[3 * x + 1] = Unpremultiply8(p[1], p[3]);
        out[3 * x + 2] = Unpremultiply8(p[0], p[3]);
      } else {
        out[3 * x] = p[2];
        out[3 * x + 1] = p[1];
        out[3 * x + 2] = p[0];
      }
      if (alphaRow) alphaRow[x] = p[3];
    }
    return;
  }
  for (size_t x = 0; x < width; ++x) {
    uint16_t p[4];
    std::memcpy(p, source + 2 * samples * x, 2 * samples);
    if (associated) {
      for (int k = 0; k < 3; ++k) p[k] = Unpremultiply16(p[k], p[3]);
    }
    out[3 * x] = static_cast<BYTE>(p[2] >> 8);
    out[3 * x + 1] = static_cast<BYTE>(p[1] >> 8);
    out[3 * x + 2] = static_cast<BYTE>(p[0] >> 8);
    if (alphaRow) alphaRow[x] = static_cast<BYTE>(p[3] >> 8);
  }
}

// One CMYK(A) row as stored, to colour as libtiff's RGBA reader mixes inks: each colour is
// white less its ink, scaled by white less the black ink, truncated; at 16 bits that is done
// at full precision and the high byte kept. An alpha sample after the inks goes to the alpha
// plane, an associated one divided out of the inks first.
void CxRasterTIF::StoreDirectCmykRow(const DecodeState& state, const BYTE* source, LONG storedRow) {
  BYTE* out = GetBits(static_cast<DWORD>(storedRow));
  if (!out) return;
  const size_t samples = state.samples;
  BYTE* alphaRow = state.cmykAlpha && HasAlphaPlane() ? AlphaPointerAt(0, storedRow) : nullptr;
  const bool associated = alphaRow && state.alphaKind == EXTRASAMPLE_ASSOCALPHA;
  const size_t width = state.width;
  if (state.bits == 8) {
    for (size_t x = 0; x < width; ++x) {
      const BYTE* p = source + samples * x;
      unsigned ink[4] = {p[0], p[1], p[2], p[3]};
      if (associated) {
        for (unsigned& v : ink) v = Unpremultiply8(v, p[4]);
      }
      const unsigned white = 255 - ink[3];
      out[3 * x] = static_cast<BYTE>(white * (255 - ink[2]) / 255);
      out[3 * x + 1] = static_cast<BYTE>(white * (255 - ink[1]) / 255);
      out[3 * x + 2] = static_cast<BYTE>(white * (255 - ink[0]) / 255);
      if (alphaRow) alphaRow[x] = p[4];
    }
    return;
  }
  for (size_t x = 0; x < width; ++x) {
    uint16_t p[5] = {0, 0, 0, 0, 0};
    std::memcpy(p, source + 2 * samples * x, 2 * std::min<size_t>(samples, 5));
    uint32_t ink[4] = {p[0], p[1], p[2], p[3]};
    if (associated) {
      for (uint32_t& v : ink) v = Unpremultiply16(v, p[4]);
    }
    const uint32_t white = 65535 - ink[3];
    out[3 * x] = static_cast<BYTE>(white * (65535 - ink[2]) / 65535 >> 8);
    out[3 * x + 1] = static_cast<BYTE>(white * (65535 - ink[1]) / 65535 >> 8);
    out[3 * x + 2] = static_cast<BYTE>(white * (65535 - ink[0]) / 65535 >> 8);
    if (alphaRow) alphaRow[x] = static_cast<BYTE>(p[4] >> 8);
  }
}

void CxRasterTIF::ApplyOrientation(DWORD orientation) {
  switch (orientation) {
    case 2: MirrorHorizontal(); break;
    case 3: FlipVertical(); MirrorHorizontal(); break;
    case 4: FlipVertical(); break;
    case 5: RotateClockwise90(); MirrorHorizontal(); break;
    case 6: RotateClockwise90(); break;
    case 7: RotateCounterclockwise90(); MirrorHorizontal(); break;
    case 8: RotateCounterclockwise90(); break;
    default: break;
  }
}

void CxRasterTIF::CopyTileRows(BYTE* out, const BYTE* in, DWORD rows, DWORD columnBytes,
                               LONG outSkew, LONG inSkew) {
  for (DWORD r = 0; r < rows; ++r) {
    std::memcpy(out, in, columnBytes);
    out += columnBytes + outSkew;
    in += columnBytes + inSkew;
  }
}

void CxRasterTIF::UnpackSamplesToBytes(BYTE* destination, const BYTE* source, LONG count, LONG bits) {
  LONG o = 0;
  if (bits <= 8) {
    const unsigned mask = (1u << bits) - 1;
    for (LONG i = 0; i < count; ++i) {
      unsigned v;
      if (o + bits > 8) {
        const unsigned pair = (static_cast<unsigned>(source[0]) << 8) | source[1];
        v = pair >> (16 - o - bits);
      } else {
        v = static_cast<unsigned>(source[0]) >> (8 - o - bits);
      }
      destination[i] = static_cast<BYTE>(v & mask);
      o += bits;
      if (o >= 8) {
        o -= 8;
        ++source;
      }
    }
    return;
  }
  if (bits >= 32) {
    for (LONG i = 0; i < count; ++i) destination[i] = source[4 * static_cast<size_t>(i) + 3];
    return;
  }
  for (LONG i = 0; i < count; ++i) {
    const DWORD d = Read32(source);
    // The top eight bits of the sample, whatever its width.
    destination[i] = static_cast<BYTE>((d >> (24 - o)) & 255);
    o += bits;
    source += o / 8;
    o %= 8;
  }
}

void CxRasterTIF::ExpandPaletteSamples(BYTE* destination, const BYTE* source, LONG count, LONG bits,
                                       const RGBQUAD* palette) {
  LONG o = 0;
  const DWORD entries = 1u << bits;
  for (LONG i = 0; i < count; ++i) {
    const DWORD d = Read32(source);
    DWORD v = (d >> (32 - o - bits)) & (entries - 1);
    // 16-bit samples arrive in the machine's byte order, not packed from the top.
    if (bits == 16) v = ((v & 0xFFu) << 8) | (v >> 8);
    const RGBQUAD c = palette[v];
    destination[3 * i] = c.rgbBlue;
    destination[3 * i + 1] = c.rgbGreen;
    destination[3 * i + 2] = c.rgbRed;
    o += bits;
    source += o / 8;
    o %= 8;
  }
}
