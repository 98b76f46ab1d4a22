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
constexpr const char* kDimensionsOnly = "output dimensions returned";
// No file of this library is expected beyond this; it keeps a lying header from asking for
// gigabytes before a single pixel has been read.
constexpr uint64_t kMaxPixels = uint64_t{1} << 27;
// RLE runs cover at most 255 pixels per two bytes; deltas more, but no encoder relies on
// them for whole images. Compressed data must account for the pixels within this ratio.
constexpr uint64_t kRleExpansion = 256;
constexpr uint64_t kRleSlack = 65536;

DWORD Le32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

uint64_t StrideOf(uint64_t width, uint64_t bpp) { return ((width * bpp + 31) / 32) * 4; }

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
    if (c < 0) Fail("BMP: RLE data truncated");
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

void DecodeRle8(CxFile& file, CxRaster& image) {
  ByteSource in(file);
  RlePen pen(image);
  for (LONG status = in.Next(); status >= 0 && !pen.Done(); status = in.Next()) {
    if (status > 0) {
      const BYTE value = in.Need();
      for (LONG i = 0; i < status; ++i) pen.Put(value);
      continue;
    }
    const BYTE command = in.Need();
    if (command < 3) {
      if (!Escape(command, in, pen)) return;
      continue;
    }
    for (LONG i = 0; i < command; ++i) pen.Put(in.Need());
    if (command & 1) in.Next();  // word padding; a missing last pad byte is harmless
  }
}

// Pixels are addressed one by one, so a delta or a run may start on either nibble.
void DecodeRle4(CxFile& file, CxRaster& image) {
  ByteSource in(file);
  RlePen pen(image);
  for (LONG status = in.Next(); status >= 0 && !pen.Done(); status = in.Next()) {
    if (status > 0) {
      const BYTE value = in.Need();
      for (LONG i = 0; i < status; ++i) pen.Put((i & 1) ? (value & 0x0F) : (value >> 4));
      continue;
    }
    const BYTE command = in.Need();
    if (command < 3) {
      if (!Escape(command, in, pen)) return;
      continue;
    }
    BYTE value = 0;
    for (LONG i = 0; i < command; ++i) {
      if ((i & 1) == 0) value = in.Need();
      pen.Put((i & 1) ? (value & 0x0F) : (value >> 4));
    }
    if ((command + 1) & 2) in.Next();  // the run's byte count is odd: one pad byte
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
  DWORD masks[3] = {0, 0, 0};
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
      if (size != kOs2HeaderSize && h.biCompression == BI_BITFIELDS) {
        for (int i = 0; i < 3; ++i) out.masks[i] = SwapLong(Le32(raw + kInfoHeaderSize + 4 * i));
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

  if (width * height > kMaxPixels) Fail("BMP: image dimensions too large");
  const bool palette = bitCount <= 8;
  if (palette && h.biClrUsed > 256) Fail("BMP: too many palette colours");
  const int64_t paletteBytes = palette ? static_cast<int64_t>(h.biClrUsed) * (oldFormat ? 3 : 4) : 0;
  const int64_t here = file->Tell();
  if (paletteBytes > bytesAfter(here)) Fail("BMP: palette past the end of the file");
  const bool separateMasks = compression == BI_BITFIELDS && !in.masksInHeader && (bitCount == 16 || bitCount == 32);
  const int64_t dataStart = offset ? static_cast<int64_t>(start) + offset : here + paletteBytes + (separateMasks ? 12 : 0);
  const int64_t available = bytesAfter(dataStart);
  if ((total >= 0 && dataStart > total) || dataStart > INT32_MAX)
    Fail("BMP: pixel data offset past the end of the file");
  const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  if (rle) {
    if ((compression == BI_RLE8) != (bitCount == 8) || (compression == BI_RLE4) != (bitCount == 4))
      Fail("BMP: compression does not fit the bit count");
    if (width * height > static_cast<uint64_t>(std::min<int64_t>(available, INT32_MAX)) * kRleExpansion + kRleSlack)
      Fail("BMP: RLE data too short for the image dimensions");
  } else {
    // The last row may lack its padding; everything before it must be there.
    const uint64_t fileStride = StrideOf(width, bitCount);
    const uint64_t needed = fileStride * (height - 1) + (width * bitCount + 7) / 8;
    if (needed > static_cast<uint64_t>(available)) Fail("BMP: pixel data past the end of the file");
  }

  if (!Create(static_cast<DWORD>(width), static_cast<DWORD>(height), bitCount, FormatBmp)) Fail("");
  SetXDpi(DpiOf(h.biXPelsPerMeter));
  SetYDpi(DpiOf(h.biYPelsPerMeter));
  if (info.cancel) Fail("Cancelled");
  if (palette) ReadPalette(file, in);
  if (info.cancel) Fail("Cancelled");

  auto seekToData = [&]() {
    if (offset && !file->Seek(static_cast<LONG>(start + static_cast<int64_t>(offset)), SEEK_SET))
      Fail("BMP: cannot reach the pixel data");
  };
  // Rows in the file's own layout; a short last row (missing padding) is accepted.
  auto readRows = [&](BYTE* target, uint64_t stride) {
    const uint64_t full = stride * height;
    const uint64_t needed = stride * (height - 1) + (width * bitCount + 7) / 8;
    if (file->Read(target, 1, static_cast<size_t>(full)) < needed) Fail("BMP: pixel data truncated");
  };
  auto readMasks = [&](DWORD fallbackR, DWORD fallbackG, DWORD fallbackB) {
    if (compression != BI_BITFIELDS) {
      in.masks[0] = fallbackR;
      in.masks[1] = fallbackG;
      in.masks[2] = fallbackB;
      return;
    }
    if (!in.masksInHeader) {
      BYTE raw[12];
      if (file->Read(raw, 1, sizeof(raw)) != sizeof(raw)) Fail("BMP: bit field masks truncated");
      for (int i = 0; i < 3; ++i) in.masks[i] = SwapLong(Le32(raw + 4 * i));
    }
    const DWORD used = bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    if (((in.masks[0] | in.masks[1] | in.masks[2]) & used) == 0) Fail("BMP: bit field masks are empty");
  };

  switch (bitCount) {
    case 1:
    case 4:
    case 8:
      seekToData();
      if (compression == BI_RGB) {
        readRows(info.pixels, static_cast<uint64_t>(info.rowStride));
      } else if (compression == BI_RLE8) {
        DecodeRle8(*file, *this);
      } else if (compression == BI_RLE4) {
        DecodeRle4(*file, *this);
      } else {
        Fail("compression type not supported");
      }
      break;
    case 16:
      if (compression != BI_RGB && compression != BI_BITFIELDS) Fail("unknown compression");
      readMasks(0x7C00, 0x03E0, 0x001F);
      seekToData();
      // The 16-bit rows fit in the 24-bit block and expand in place from the end.
      readRows(info.pixels, StrideOf(width, 16));
      BitfieldsToRgb(info.pixels, in.masks[0], in.masks[1], in.masks[2], 16);
      break;
    case 24:
      if (compression != BI_RGB) Fail("unknown compression");
      seekToData();
      readRows(info.pixels, static_cast<uint64_t>(info.rowStride));
      break;
    case 32: {
      if (compression != BI_RGB && compression != BI_BITFIELDS) Fail("unknown compression");
      readMasks(0x00FF0000, 0x0000FF00, 0x000000FF);
      seekToData();
      std::vector<BYTE> source;
      try {
        source.resize(static_cast<size_t>(width * height * 4));
      } catch (const std::bad_alloc&) {
        Fail("can't allocate memory");
      }
      readRows(source.data(), width * 4);
      if (compression == BI_RGB) {
        if (!CreateAlphaPlane()) Fail("can't allocate memory");
        bool anyAlpha = false;
        const size_t n = static_cast<size_t>(width * height);
        for (size_t i = 0; i < n; ++i) {
          alpha[i] = source[4 * i + 3];
          anyAlpha = anyAlpha || alpha[i] != 0;
        }
        // Writers that leave the fourth byte unused write zeros: that means opaque.
        if (!anyAlpha) InvertAlphaPlane();
      }
      BitfieldsToRgb(source.data(), in.masks[0], in.masks[1], in.masks[2], 32);
      break;
    }
    default:
      break;
  }
  if (topDown) FlipRows(*this);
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
