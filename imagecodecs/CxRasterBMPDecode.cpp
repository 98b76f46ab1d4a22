// BMP decoder. Every file is untrusted: sizes, counts and offsets are checked against the
// bytes the file really has before any allocation, RLE streams are clipped to the image,
// and every refusal ends as a last-error text with a false result.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "imagecodecs/CodecGuards.h"
#include "imagecodecs/CxRasterBMP.h"
#include "imagecodecs/CxRowCursor.h"

namespace {

// Raised inside the decoder and caught at its end; an empty text keeps the text already set.
struct BmpFailure {
  const char* text;
};

[[noreturn]] void Fail(const char* text) { throw BmpFailure{text}; }

constexpr WORD kSignature = 0x4D42;  // "BM"
constexpr DWORD kCoreHeaderSize = 12;
constexpr DWORD kInfoHeaderSize = 40;
constexpr DWORD kOs2HeaderSize = 64;
constexpr DWORD kLargestKnownHeader = 124;
constexpr DWORD kAlphaBitfields = 6;  // bit fields with an alpha mask
constexpr const char* kDimensionsOnly = "output dimensions returned";
// RLE runs cover at most 255 pixels per two bytes; deltas more, but no encoder relies on
// them for whole images. Compressed data must account for the pixels within this ratio.
constexpr uint64_t kRleExpansion = 256;
constexpr uint64_t kRleSlack = 65536;

DWORD Le32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

uint64_t StrideOf(uint64_t width, uint64_t bpp) { return ((width * bpp + 31) / 32) * 4; }

// Thrown when an RLE stream ends inside a command: the file was cut short.
struct RleEnd {};

// Buffered bytes of an RLE stream.
class ByteSource {
 public:
  explicit ByteSource(CxFile& source) : file(source) {}
  LONG Next() {
    if (pos == len) {
      len = file.Read(buf, 1, sizeof(buf));
      pos = 0;
      if (len == 0) return -1;
    }
    return buf[pos++];
  }
  // A byte that a command needs: the stream may not end here.
  BYTE Need() {
    const LONG c = Next();
    if (c < 0) throw RleEnd{};
    return static_cast<BYTE>(c);
  }

 private:
  CxFile& file;
  BYTE buf[4096];
  size_t len = 0;
  size_t pos = 0;
};

// Pixel position of an RLE stream; writes outside the image are dropped, and positions are
// clamped so that no amount of input can overflow them.
class RlePen {
 public:
  RlePen(CxRaster& target) : image(target), width(target.GetWidth()), height(target.GetHeight()) {}
  bool Done() const { return y >= height; }
  // Rows finished so far (the current one is not).
  LONG Rows() const { return std::min(y, height); }
  void Put(BYTE index) {
    if (x < width && y >= 0) image.WritePixelIndex(x, y, index);
    Advance(1);
  }
  void Advance(LONG dx) { x = std::min<LONG>(x + dx, width); }
  void NextLine() {
    x = 0;
    y = std::min<LONG>(y + 1, height);
  }
  void Delta(BYTE dx, BYTE dy) {
    Advance(dx);
    y = std::min<LONG>(y + dy, height);
  }

 private:
  CxRaster& image;
  LONG width;
  LONG height;
  LONG x = 0;
  LONG y = 0;
};

// Escape commands shared by both RLE forms; false at the end of the bitmap.
bool Escape(BYTE command, ByteSource& in, RlePen& pen) {
  switch (command) {
    case 0: pen.NextLine(); return true;
    case 1: return false;
    case 2: {
      const BYTE dx = in.Need();
      const BYTE dy = in.Need();
      pen.Delta(dx, dy);
      return true;
    }
    default: return true;
  }
}

// Decodes an RLE stream command by command with `step` (false at the end of the bitmap) and
// answers the rows finished: all of them when the stream ended with its end-of-bitmap command
// or filled the image, fewer when the data stopped first.
LONG DecodeRle(CxFile& file, CxRaster& image, bool (*step)(BYTE, ByteSource&, RlePen&)) {
  ByteSource in(file);
  RlePen pen(image);
  try {
    for (LONG status = in.Next(); !pen.Done(); status = in.Next()) {
      if (status < 0) return pen.Rows();
      if (!step(static_cast<BYTE>(status), in, pen)) return image.GetHeight();
    }
  } catch (const RleEnd&) {
    return pen.Rows();
  }
  return image.GetHeight();
}

// One command of an RLE8 stream; false at the end of the bitmap.
bool Rle8Step(BYTE status, ByteSource& in, RlePen& pen) {
  if (status > 0) {
    const BYTE value = in.Need();
    for (LONG i = 0; i < status; ++i) pen.Put(value);
    return true;
  }
  const BYTE command = in.Need();
  if (command < 3) return Escape(command, in, pen);
  for (LONG i = 0; i < command; ++i) pen.Put(in.Need());
  if (command & 1) in.Next();  // word padding; a missing last pad byte is harmless
  return true;
}

// Pixels are addressed one by one, so a delta or a run may start on either nibble.
bool Rle4Step(BYTE status, ByteSource& in, RlePen& pen) {
  if (status > 0) {
    const BYTE value = in.Need();
    for (LONG i = 0; i < status; ++i) pen.Put((i & 1) ? (value & 0x0F) : (value >> 4));
    return true;
  }
  const BYTE command = in.Need();
  if (command < 3) return Escape(command, in, pen);
  BYTE value = 0;
  for (LONG i = 0; i < command; ++i) {
    if ((i & 1) == 0) value = in.Need();
    pen.Put((i & 1) ? (value & 0x0F) : (value >> 4));
  }
  if ((command + 1) & 2) in.Next();  // the run's byte count is odd: one pad byte
  return true;
}

// Bit-field masks of a 16- or 32-bit pixel; alpha is 0 when the file gives none.
struct Masks {
  DWORD red, green, blue, alpha;
};

// A field of `width` bits widened to eight by repeating its bits, so that full scale is 255
// (as other readers widen 5- and 6-bit fields); wider fields keep their top eight bits.
BYTE ScaleField(DWORD value, int width) {
  if (width >= 8) return static_cast<BYTE>(value >> (width - 8));
  DWORD out = 0;
  int bits = 0;
  for (; bits < 8; bits += width) out = (out << width) | value;
  return static_cast<BYTE>(out >> (bits - 8));
}

struct Field {
  DWORD mask = 0;
  int shift = 0;
  int width = 0;
  explicit Field(DWORD m) : mask(m) {
    if (!m) return;
    shift = __builtin_ctz(m);
    // A mask with holes counts up to its highest bit.
    width = 32 - __builtin_clz(m) - shift;
  }
  BYTE Of(DWORD pixel) const { return width ? ScaleField((pixel & mask) >> shift, width) : 0; }
};

// Expands `rows` rows of packed 16- or 32-bit pixels into the 24-bit image (and its alpha
// plane when there is one).
void ExpandBitfields(CxRaster& image, const BYTE* source, size_t stride, LONG rows, int bpp, const Masks& m) {
  const Field r(m.red), g(m.green), b(m.blue), a(m.alpha);
  const LONG width = image.GetWidth();
  const bool withAlpha = image.HasAlphaPlane() && m.alpha != 0;
  for (LONG y = 0; y < rows; ++y) {
    const BYTE* src = source + static_cast<size_t>(y) * stride;
    BYTE* dst = image.GetRowUnchecked(y);
    for (LONG x = 0; x < width; ++x) {
      const BYTE* p = src + static_cast<size_t>(x) * (bpp / 8);
      DWORD w = static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8);
      if (bpp == 32) w |= (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
      dst[3 * x] = b.Of(w);
      dst[3 * x + 1] = g.Of(w);
      dst[3 * x + 2] = r.Of(w);
      if (withAlpha) image.SetAlphaAt(x, y, a.Of(w));
    }
  }
}

void FlipRows(CxRaster& image) {
  const LONG height = image.GetHeight();
  const size_t stride = static_cast<size_t>(image.GetRowStride());
  std::vector<BYTE> swap(stride);
  for (LONG top = height - 1, bottom = 0; bottom < top; --top, ++bottom) {
    BYTE* a = image.GetRowUnchecked(bottom);
    BYTE* b = image.GetRowUnchecked(top);
    std::memcpy(swap.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, swap.data(), stride);
  }
  image.FlipAlphaPlane();
}

LONG DpiOf(LONG pixelsPerMetre) {
  const double dpi = std::floor(pixelsPerMetre * 254.0 / 10000.0 + 0.5);
  if (!(dpi > 0.0)) return 0;  // 0 becomes the default resolution
  return dpi >= 2147483647.0 ? 2147483647 : static_cast<LONG>(dpi);
}

}  // namespace

struct CxRasterBMP::InfoHeader {
  BITMAPINFOHEADER h{};
  DWORD masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool masksInHeader = false;  // the header is long enough to carry the bit-field masks
};

bool CxRasterBMP::ReadInfoHeader(CxFile* file, BITMAPINFOHEADER* info) {
  if (!file || !info) return false;
  InfoHeader in;
  if (!ReadInfoHeader(file, in)) return false;
  *info = in.h;
  return true;
}

bool CxRasterBMP::ReadInfoHeader(CxFile* file, InfoHeader& out) {
  BYTE raw[kLargestKnownHeader];
  if (file->Read(raw, 1, 4) != 4) return false;
  DWORD size;
  std::memcpy(&size, raw, 4);
  size = SwapLong(size);
  BITMAPINFOHEADER& h = out.h;
  h = BITMAPINFOHEADER{};
  if (size == kCoreHeaderSize) {
    if (file->Read(raw + 4, 1, 8) != 8) return false;
    WORD core[4];
    std::memcpy(core, raw + 4, sizeof(core));
    h.biSize = kCoreHeaderSize;
    h.biWidth = SwapShort(core[0]);
    h.biHeight = SwapShort(core[1]);
    h.biPlanes = SwapShort(core[2]);
    h.biBitCount = SwapShort(core[3]);
  } else {
    if (size < kInfoHeaderSize) return false;
    if (file->Read(raw + 4, 1, kInfoHeaderSize - 4) != kInfoHeaderSize - 4) return false;
    std::memcpy(&h, raw, sizeof(h));
    SwapBitmapHeader(&h);
    const DWORD extra = size - kInfoHeaderSize;
    if (size == kOs2HeaderSize || size == 52 || size == 56 || size == 108 || size == kLargestKnownHeader) {
      // Known longer headers: the Windows ones carry the bit-field masks in their first
      // twelve extra bytes.
      if (file->Read(raw + kInfoHeaderSize, 1, extra) != extra) return false;
      if (size != kOs2HeaderSize && (h.biCompression == BI_BITFIELDS || h.biCompression == kAlphaBitfields)) {
        for (int i = 0; i < 3; ++i) out.masks[i] = SwapLong(Le32(raw + kInfoHeaderSize + 4 * i));
        // Headers from 56 bytes on carry the alpha mask as well.
        if (size >= 56) out.masks[3] = SwapLong(Le32(raw + kInfoHeaderSize + 12));
        out.masksInHeader = true;
      }
    } else if (size > kInfoHeaderSize) {
      const uint64_t height = static_cast<uint64_t>(std::llabs(static_cast<long long>(h.biHeight)));
      const uint64_t width = static_cast<uint64_t>(std::llabs(static_cast<long long>(h.biWidth)));
      const uint64_t stride = StrideOf(width, h.biBitCount);
      if ((stride != 0 && height > h.biSizeImage / stride) || h.biPlanes != 1 || h.biClrUsed != 0)
        return false;
      // The header cannot run past the end of the file (or the 32-bit offsets).
      const LONG here = file->Tell();
      const LONG total = file->Size();
      if (extra > static_cast<DWORD>(INT32_MAX) ||
          (total >= 0 && here >= 0 && static_cast<int64_t>(extra) > static_cast<int64_t>(total) - here))
        return false;
      // Bit fields are read right after the first 40 bytes.
      if (h.biCompression == BI_RGB && !file->Seek(static_cast<LONG>(extra), SEEK_CUR)) return false;
    }
  }
  if (h.biSizeImage == 0) {
    const uint64_t height = static_cast<uint64_t>(std::llabs(static_cast<long long>(h.biHeight)));
    const uint64_t width = static_cast<uint64_t>(std::llabs(static_cast<long long>(h.biWidth)));
    h.biSizeImage = static_cast<DWORD>(StrideOf(width, h.biBitCount) * height);
  }
  if (h.biClrUsed == 0 && h.biBitCount <= 8) h.biClrUsed = 1u << h.biBitCount;
  return true;
}

bool CxRasterBMP::Decode(CxFile* file) {
  if (!file) {
    SetLastError("null file handler");
    return false;
  }
  try {
    DecodeBody(file);
    return true;
  } catch (const BmpFailure& failure) {
    if (failure.text && *failure.text) SetLastError(failure.text);
    return failure.text == kDimensionsOnly;
  } catch (const std::bad_alloc&) {
    SetLastError("BMP: can't allocate memory");
    return false;
  }
}

void CxRasterBMP::DecodeBody(CxFile* file) {
  const LONG start = file->Tell();
  const LONG total = file->Size();
  // Bytes from a position to the end of the file; unknown sizes leave only the pixel cap.
  auto bytesAfter = [&](int64_t position) -> int64_t {
    if (total < 0) return INT64_MAX;
    return std::max<int64_t>(0, static_cast<int64_t>(total) - position);
  };

  BYTE fileHeader[14];
  if (file->Read(fileHeader, 1, sizeof(fileHeader)) != sizeof(fileHeader)) Fail("Not a BMP");
  WORD signature;
  DWORD offset;
  std::memcpy(&signature, fileHeader, 2);
  std::memcpy(&offset, fileHeader + 10, 4);
  signature = SwapShort(signature);
  offset = SwapLong(offset);
  if (signature != kSignature) {
    // A bare information header, as in a clipboard DIB: pixels follow the palette.
    offset = 0;
    if (!file->Seek(start, SEEK_SET)) Fail("Not a BMP");
  }

  InfoHeader in;
  if (!ReadInfoHeader(file, in)) Fail("Error reading BMP info");
  BITMAPINFOHEADER& h = in.h;
  const DWORD compression = h.biCompression;
  const WORD bitCount = h.biBitCount;
  const bool oldFormat = h.biSize == kCoreHeaderSize;
  const bool topDown = h.biHeight < 0;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) Fail("BMP: invalid image dimensions");
  if (topDown) h.biHeight = -h.biHeight;
  const uint64_t width = static_cast<uint64_t>(h.biWidth);
  const uint64_t height = static_cast<uint64_t>(h.biHeight);
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    Fail("BMP: unsupported bit count");

  if (info.cancel == static_cast<DWORD>(-1)) {
    header.biWidth = h.biWidth;
    header.biHeight = h.biHeight;
    SetType(FormatBmp);
    Fail(kDimensionsOnly);
  }

  const bool bitfields = compression == BI_BITFIELDS || compression == kAlphaBitfields;
  const unsigned budgetBits = bitCount <= 8 ? bitCount : 32;  // deep pixels pass through a buffer
  if (!codecguard::WithinByteBudget(width, height, budgetBits)) Fail("BMP: image dimensions too large");
  const bool palette = bitCount <= 8;
  if (palette && h.biClrUsed > 256) Fail("BMP: too many palette colours");
  const int64_t paletteBytes = palette ? static_cast<int64_t>(h.biClrUsed) * (oldFormat ? 3 : 4) : 0;
  const int64_t here = file->Tell();
  if (paletteBytes > bytesAfter(here)) Fail("BMP: palette past the end of the file");
  const int maskCount = compression == kAlphaBitfields ? 4 : 3;
  const bool separateMasks = bitfields && !in.masksInHeader && (bitCount == 16 || bitCount == 32);
  const int64_t dataStart =
      offset ? static_cast<int64_t>(start) + offset : here + paletteBytes + (separateMasks ? 4 * maskCount : 0);
  const int64_t available = bytesAfter(dataStart);
  if ((total >= 0 && dataStart > total) || dataStart > INT32_MAX)
    Fail("BMP: pixel data offset past the end of the file");
  const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  const uint64_t fileStride = StrideOf(width, bitCount);
  if (rle) {
    if ((compression == BI_RLE8) != (bitCount == 8) || (compression == BI_RLE4) != (bitCount == 4))
      Fail("BMP: compression does not fit the bit count");
    if (width * height > static_cast<uint64_t>(std::min<int64_t>(available, INT32_MAX)) * kRleExpansion + kRleSlack)
      Fail("BMP: RLE data too short for the image dimensions");
  } else {
    // A file cut short decodes the rows it has, but it must hold one row at least, and a
    // few bytes may not claim a picture out of all proportion to them.
    const uint64_t firstRow = (width * bitCount + 7) / 8;
    const uint64_t declared = fileStride * height;
    if (!codecguard::CouldHoldCut(std::min<int64_t>(available, INT32_MAX), firstRow, declared))
      Fail("BMP: pixel data past the end of the file");
  }

  if (!Create(static_cast<DWORD>(width), static_cast<DWORD>(height), bitCount <= 8 ? bitCount : 24, FormatBmp)) Fail("");
  SetXDpi(DpiOf(h.biXPelsPerMeter));
  SetYDpi(DpiOf(h.biYPelsPerMeter));
  if (info.cancel) Fail("Cancelled");
  if (palette) ReadPalette(file, in);
  if (info.cancel) Fail("Cancelled");

  auto seekToData = [&]() {
    if (offset && !file->Seek(static_cast<LONG>(start + static_cast<int64_t>(offset)), SEEK_SET))
      Fail("BMP: cannot reach the pixel data");
  };
  // Rows in the file's own layout; a short last row (missing padding) still counts. Answers
  // the rows read whole.
  auto readRows = [&](BYTE* target, uint64_t stride) -> LONG {
    const uint64_t got = file->Read(target, 1, static_cast<size_t>(stride * height));
    const uint64_t rowBytes = (width * bitCount + 7) / 8;
    uint64_t rows = got / stride;
    if (rows < height && got - rows * stride >= rowBytes) ++rows;
    rows = std::min<uint64_t>(rows, height);
    // A row cut inside stays as Create left it, like the rows after it.
    if (rows < height) std::memset(target + rows * stride, 0, static_cast<size_t>((height - rows) * stride));
    return static_cast<LONG>(rows);
  };
  auto readMasks = [&](DWORD fallbackR, DWORD fallbackG, DWORD fallbackB) {
    if (!bitfields) {
      in.masks[0] = fallbackR;
      in.masks[1] = fallbackG;
      in.masks[2] = fallbackB;
      in.masks[3] = 0;
      return;
    }
    if (!in.masksInHeader) {
      BYTE raw[16];
      const size_t n = 4 * static_cast<size_t>(maskCount);
      if (file->Read(raw, 1, n) != n) Fail("BMP: bit field masks truncated");
      for (int i = 0; i < maskCount; ++i) in.masks[i] = SwapLong(Le32(raw + 4 * i));
    }
    const DWORD used = bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    for (DWORD& m : in.masks) m &= used;
    if ((in.masks[0] | in.masks[1] | in.masks[2]) == 0) Fail("BMP: bit field masks are empty");
  };

  LONG rows = static_cast<LONG>(height);
  switch (bitCount) {
    case 1:
    case 4:
    case 8:
      seekToData();
      if (compression == BI_RGB) {
        rows = readRows(info.pixels, static_cast<uint64_t>(info.rowStride));
      } else if (compression == BI_RLE8) {
        rows = DecodeRle(*file, *this, Rle8Step);
      } else if (compression == BI_RLE4) {
        rows = DecodeRle(*file, *this, Rle4Step);
      } else {
        Fail("compression type not supported");
      }
      break;
    case 16:
    case 32: {
      if (compression != BI_RGB && !bitfields) Fail("unknown compression");
      if (bitCount == 16) {
        readMasks(0x7C00, 0x03E0, 0x001F);
      } else {
        readMasks(0x00FF0000, 0x0000FF00, 0x000000FF);
      }
      seekToData();
      std::vector<BYTE> source;
      try {
        source.resize(static_cast<size_t>(fileStride * height));
      } catch (const std::bad_alloc&) {
        Fail("can't allocate memory");
      }
      rows = readRows(source.data(), fileStride);
      // Without a file's alpha mask the fourth byte of a 32-bit pixel is alpha.
      Masks masks{in.masks[0], in.masks[1], in.masks[2], in.masks[3]};
      if (bitCount == 32 && !bitfields) masks.alpha = 0xFF000000u;
      if (masks.alpha != 0) {
        if (!CreateAlphaPlane()) Fail("can't allocate memory");
        FillAlphaPlane(255);
      }
      ExpandBitfields(*this, source.data(), static_cast<size_t>(fileStride), rows, bitCount, masks);
      if (masks.alpha != 0) {
        // Writers that leave the alpha bits unused write zeros: that means opaque.
        bool anyAlpha = false;
        for (LONG y = 0; y < rows && !anyAlpha; ++y)
          for (LONG x = 0; x < static_cast<LONG>(width) && !anyAlpha; ++x) anyAlpha = GetAlphaAtFast(x, y) != 0;
        if (!anyAlpha) FillAlphaPlane(255);
      }
      break;
    }
    case 24:
      if (compression != BI_RGB) Fail("unknown compression");
      seekToData();
      rows = readRows(info.pixels, static_cast<uint64_t>(info.rowStride));
      break;
    default:
      break;
  }
  if (topDown) FlipRows(*this);
  if (rows < static_cast<LONG>(height)) SetLastError(codecguard::TruncatedText("BMP", static_cast<unsigned long long>(rows), height).c_str());
}

void CxRasterBMP::ReadPalette(CxFile* file, const InfoHeader& in) {
  const DWORD count = in.h.biClrUsed;
  const bool oldFormat = in.h.biSize == kCoreHeaderSize;
  const size_t entryBytes = oldFormat ? 3 : 4;
  std::vector<BYTE> raw(count * entryBytes);
  if (!raw.empty() && file->Read(raw.data(), 1, raw.size()) != raw.size()) Fail("BMP: palette truncated");
  RGBQUAD* pal = GetPalette();
  const DWORD stored = std::min(count, GetColorCount());
  for (DWORD i = 0; i < stored; ++i) {
    const BYTE* e = raw.data() + i * entryBytes;
    pal[i] = RGBQUAD{e[0], e[1], e[2], 0};
  }
}
