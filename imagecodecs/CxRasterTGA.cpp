#include "imagecodecs/CxRasterTGA.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imagecodecs/CodecGuards.h"

namespace {

constexpr int kTgaHeaderSize = 18;

// A 5-bit field widened to eight bits by repeating its top bits: 31 becomes 255.
BYTE Widen5(unsigned v) { return static_cast<BYTE>((v << 3) | (v >> 2)); }

struct TgaHeader {
  BYTE idLength, mapType, imageType;
  WORD mapFirst, mapLength;
  BYTE mapEntryBits;
  WORD xOrigin, yOrigin, width, height;
  BYTE depth, descriptor;
};

TgaHeader ParseHeader(const BYTE* b) {
  TgaHeader h;
  h.idLength = b[0];
  h.mapType = b[1];
  h.imageType = b[2];
  h.mapFirst = codecguard::Le16(b + 3);
  h.mapLength = codecguard::Le16(b + 5);
  h.mapEntryBits = b[7];
  h.xOrigin = codecguard::Le16(b + 8);
  h.yOrigin = codecguard::Le16(b + 10);
  h.width = codecguard::Le16(b + 12);
  h.height = codecguard::Le16(b + 14);
  h.depth = b[16];
  h.descriptor = b[17];
  return h;
}

// One file pixel as blue, green, red, alpha (index in blue for 8 bits).
RGBQUAD Expand(const BYTE* p, int depth) {
  switch (depth) {
    case 8: return RGBQUAD{p[0], p[0], p[0], 255};
    case 15:
    case 16: {
      const unsigned v = p[0] | (p[1] << 8);
      return RGBQUAD{Widen5(v & 0x1F), Widen5((v >> 5) & 0x1F), Widen5((v >> 10) & 0x1F), 255};
    }
    case 24: return RGBQUAD{p[0], p[1], p[2], 255};
    default: return RGBQUAD{p[0], p[1], p[2], p[3]};
  }
}

// Pulls pixels from the file a row at a time, raw or run-length, through a buffer of its
// own: a read per pixel (a call through the file interface and the C library's lock for one
// to four bytes) cost several times the rest of the decode on a large picture. A run or
// literal packet may cross row ends: its state simply carries over to the next row.
class PixelSource {
 public:
  PixelSource(CxFile* file, int depth, bool rle) : file(file), bytes((depth + 7) / 8), rle(rle) {}

  // Fills `out` with up to `count` file pixels; the number of whole pixels read before the
  // data ended.
  LONG Pixels(BYTE* out, LONG count) {
    const size_t size = static_cast<size_t>(bytes);
    if (!rle) return static_cast<LONG>(Take(out, static_cast<size_t>(count) * size) / size);
    LONG done = 0;
    while (done < count) {
      if (left == 0) {
        const int h = Byte();
        if (h < 0) return done;
        repeat = (h & 0x80) != 0;
        left = (h & 0x7F) + 1;
        if (repeat && Take(value, size) != size) return done;
      }
      const LONG n = std::min(left, count - done);
      BYTE* at = out + static_cast<size_t>(done) * size;
      if (repeat) {
        for (LONG i = 0; i < n; ++i) std::memcpy(at + static_cast<size_t>(i) * size, value, size);
        left -= n;
        done += n;
        continue;
      }
      const LONG got = static_cast<LONG>(Take(at, static_cast<size_t>(n) * size) / size);
      left -= got;
      done += got;
      if (got < n) return done;
    }
    return done;
  }

 private:
  bool Refill() {
    length = file->Read(buffer.data(), 1, buffer.size());
    position = 0;
    return length > 0;
  }

  int Byte() {
    if (position == length && !Refill()) return -1;
    return buffer[position++];
  }

  // Copies up to n bytes; the number copied.
  size_t Take(BYTE* out, size_t n) {
    size_t copied = 0;
    while (copied < n) {
      if (position == length && !Refill()) break;
      const size_t step = std::min(n - copied, length - position);
      std::memcpy(out + copied, buffer.data() + position, step);
      position += step;
      copied += step;
    }
    return copied;
  }

  CxFile* file;
  int bytes;
  bool rle;
  bool repeat = false;
  LONG left = 0;
  BYTE value[4] = {};
  std::vector<BYTE> buffer = std::vector<BYTE>(size_t{64} << 10);
  size_t length = 0;
  size_t position = 0;
};

}  // namespace

bool CxRasterTGA::Decode(CxFile* file) {
  if (!file) return false;
  try {
    BYTE raw[kTgaHeaderSize];
    if (file->Read(raw, 1, kTgaHeaderSize) != kTgaHeaderSize) throw "Not a TGA";
    const TgaHeader h = ParseHeader(raw);
    const int kind = h.imageType & 7;
    if ((h.imageType != 1 && h.imageType != 2 && h.imageType != 3 && h.imageType != 9 &&
         h.imageType != 10 && h.imageType != 11))
      throw "Unknown TGA image type";
    const bool rle = h.imageType >= 9;
    if (h.width == 0 || h.height == 0 || h.depth == 0 || h.mapLength > 256) throw "bad TGA header";
    if (h.depth != 8 && h.depth != 15 && h.depth != 16 && h.depth != 24 && h.depth != 32)
      throw "bad TGA header";
    // Colour-mapped and grey pictures index with one byte a pixel.
    if ((kind == 1 || kind == 3) && h.depth != 8) throw "bad TGA header";
    if (kind == 1 && h.mapType != 1) throw "bad TGA header: colour-mapped image without a colour map";
    if (info.cancel == static_cast<DWORD>(-1)) {
      header.biWidth = h.width;
      header.biHeight = h.height;
      info.type = FormatTga;
      return true;
    }
    if (!file->Seek(h.idLength, SEEK_CUR)) throw "corrupted TGA";
    const int mapBits = h.mapEntryBits == 15 || h.mapEntryBits == 16 || h.mapEntryBits == 32 ? h.mapEntryBits : 24;
    const int mapBytes = (mapBits + 7) / 8;
    const long long mapSize = h.mapType == 1 ? static_cast<long long>(h.mapLength) * mapBytes : 0;
    // A run-length packet of two to five bytes yields up to 128 pixels; raw data must hold
    // one row at least, and a cut file its share of the rest.
    const long long dataBytes = std::max(0LL, codecguard::BytesLeft(file) - mapSize);
    const unsigned long long pixels = static_cast<unsigned long long>(h.width) * h.height;
    const unsigned long long pixelBytes = (h.depth + 7) / 8;
    const unsigned long long have = static_cast<unsigned long long>(dataBytes);
    if (!codecguard::WithinByteBudget(h.width, h.height, h.depth == 32 ? 32 : 24))
      throw "corrupted TGA: the file is shorter than its picture";
    if (rle ? pixels > have * 64 + 64
            : !codecguard::CouldHoldCut(dataBytes, h.width * pixelBytes, pixels * pixelBytes))
      throw "corrupted TGA: the file is shorter than its picture";
    const int bpp = h.depth == 8 ? 8 : 24;
    if (!Create(h.width, h.height, static_cast<DWORD>(bpp), FormatTga)) throw "TGA Create failed";
    if (h.depth == 32 && !CreateAlphaPlane()) throw "TGA Create failed";
    if (info.cancel) throw "Cancelled";
    if (h.mapType == 1) {
      std::vector<BYTE> map(static_cast<size_t>(mapSize));
      if (file->Read(map.data(), 1, map.size()) != map.size()) throw "corrupted TGA";
      // A map of true-colour pixels describes palette entries only for a mapped picture.
      // The map's first entry stands for the pixel value the header names, not for 0.
      for (DWORD i = 0; kind == 1 && i < h.mapLength && h.mapFirst + i < 256; ++i) {
        RGBQUAD c = Expand(map.data() + i * mapBytes, mapBits);
        c.rgbReserved = 0;
        SetPaletteColor(h.mapFirst + i, c);
      }
    }
    if (kind == 3 || (kind == 2 && h.depth == 8)) SetGrayPalette();
    const bool topDown = (h.descriptor & 0x20) != 0;
    PixelSource source(file, h.depth, rle);
    const size_t pixelSize = static_cast<size_t>(pixelBytes);
    // 8- and 24-bit pixels are stored as the file holds them; others go through a row of
    // file pixels.
    const bool direct = h.depth == 8 || h.depth == 24;
    std::vector<BYTE> filePixels(direct ? 0 : static_cast<size_t>(h.width) * pixelSize);
    LONG rows = h.height;
    for (LONG fy = 0; fy < h.height && rows == h.height; ++fy) {
      if (info.cancel) throw "Cancelled";
      info.progress = 100 * fy / h.height;
      const LONG y = topDown ? h.height - 1 - fy : fy;
      BYTE* row = GetRowUnchecked(y);
      BYTE* in = direct ? row : filePixels.data();
      if (source.Pixels(in, h.width) < h.width) {
        // The data ends inside this row: it goes back to what Create left, like the rest.
        std::memset(row, 0, static_cast<size_t>(GetRowStride()));
        if (HasAlphaPlane()) std::memset(AlphaPointerAt(0, y), 0, h.width);
        rows = fy;
        break;
      }
      if (direct) continue;
      BYTE* alphaRow = h.depth == 32 ? AlphaPointerAt(0, y) : nullptr;
      for (LONG x = 0; x < h.width; ++x) {
        const RGBQUAD c = Expand(in + static_cast<size_t>(x) * pixelSize, h.depth);
        row[3 * x] = c.rgbBlue;
        row[3 * x + 1] = c.rgbGreen;
        row[3 * x + 2] = c.rgbRed;
        if (alphaRow) alphaRow[x] = c.rgbReserved;
      }
    }
    if (rows == 0) throw "corrupted TGA";
    if (h.descriptor & 0x10) MirrorHorizontal();
    if (rows < h.height) SetLastError(codecguard::TruncatedText("TGA", static_cast<unsigned long long>(rows), h.height).c_str());
    return true;
  } catch (const char* text) {
    if (text && *text) SetLastError(text);
  }
  return false;
}

bool CxRasterTGA::Encode(CxFile* file) {
  if (CheckEncodeTarget(file)) return false;
  try {
    if (GetBpp() < 8) throw "Bit depth must be 8 or 24";
    if (GetWidth() > 0xFFFF || GetHeight() > 0xFFFF) throw "TGA image too large";
    const bool palette = GetBpp() == 8;
    const bool withAlpha = !palette && HasAlphaPlane();
    BYTE raw[kTgaHeaderSize] = {};
    raw[1] = palette ? 1 : 0;
    raw[2] = palette ? 1 : 2;
    codecguard::PutLe16(raw + 5, palette ? 256 : 0);
    raw[7] = palette ? 24 : 0;
    codecguard::PutLe16(raw + 12, static_cast<unsigned>(GetWidth()));
    codecguard::PutLe16(raw + 14, static_cast<unsigned>(GetHeight()));
    raw[16] = static_cast<BYTE>(withAlpha ? 32 : GetBpp());
    // The descriptor's low bits count the alpha bits of a pixel; readers that follow them
    // (GDAL among them) take a fourth byte declared as 0 bits for padding and drop it.
    raw[17] = withAlpha ? 8 : 0;
    if (file->Write(raw, 1, sizeof(raw)) != sizeof(raw)) throw "TGA: write error";
    if (palette) {
      BYTE map[768] = {};
      for (DWORD i = 0; i < 256 && i < GetColorCount(); ++i) {
        const RGBQUAD c = GetPaletteColor(i);
        map[3 * i] = c.rgbBlue;
        map[3 * i + 1] = c.rgbGreen;
        map[3 * i + 2] = c.rgbRed;
      }
      if (file->Write(map, 1, sizeof(map)) != sizeof(map)) throw "TGA: write error";
    }
    const LONG width = GetWidth();
    std::vector<BYTE> row(static_cast<size_t>(width) * 4);
    for (LONG y = 0; y < GetHeight(); ++y) {
      const BYTE* src = GetRowUnchecked(y);
      size_t n = static_cast<size_t>(width) * (palette ? 1 : 3);
      if (withAlpha) {
        for (LONG x = 0; x < width; ++x) {
          std::memcpy(&row[4 * x], src + 3 * x, 3);
          row[4 * x + 3] = GetAlphaAtFast(x, y);
        }
        n = static_cast<size_t>(width) * 4;
        src = row.data();
      }
      if (file->Write(src, 1, n) != n) throw "TGA: write error";
    }
    return true;
  } catch (const char* text) {
    if (text && *text) SetLastError(text);
  }
  return false;
}
