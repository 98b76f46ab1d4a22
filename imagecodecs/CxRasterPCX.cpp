#include "imagecodecs/CxRasterPCX.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imagecodecs/CodecGuards.h"

namespace {

constexpr int kPcxHeaderSize = 128;
constexpr BYTE kPaletteMark = 12;

// Run-length codes one line of bytes onto `out`: runs of at most 63, and any single byte that
// could be mistaken for a count byte is written as a run of one.
void PackLine(std::vector<BYTE>& out, const BYTE* data, size_t n) {
  size_t i = 0;
  while (i < n) {
    const BYTE c = data[i];
    size_t run = 1;
    while (i + run < n && run < 63 && data[i + run] == c) ++run;
    if (run > 1 || c >= 0xC0) out.push_back(static_cast<BYTE>(0xC0 | run));
    out.push_back(c);
    i += run;
  }
}

// The coded lines' bytes read through a buffer of its own: a call through the file interface
// and the C library's lock for every byte cost more than the rest of the decode. Give()
// hands the bytes read ahead back to the file, which then stands right after the last byte
// taken, where the colour map follows.
class ByteSource {
 public:
  explicit ByteSource(CxFile* source) : file(source) {}
  LONG Next() {
    if (position == length) {
      length = file->Read(buffer.data(), 1, buffer.size());
      position = 0;
      if (length == 0) return -1;
    }
    return buffer[position++];
  }
  void Give() {
    if (position < length) file->Seek(-static_cast<LONG>(length - position), SEEK_CUR);
    position = length = 0;
  }

 private:
  CxFile* file;
  std::vector<BYTE> buffer = std::vector<BYTE>(size_t{64} << 10);
  size_t length = 0;
  size_t position = 0;
};

}  // namespace

bool CxRasterPCX::Decode(CxFile* file) {
  if (!file) return false;
  try {
    BYTE h[kPcxHeaderSize];
    if (file->Read(h, 1, kPcxHeaderSize) != kPcxHeaderSize) throw "Can't read PCX image";
    if (h[0] != 10) throw "Error: Not a PCX file";
    if (h[2] != 1) throw "PCX file has unknown encoding scheme";
    const int bits = h[3];
    const int planes = h[65];
    const LONG xMin = codecguard::Le16(h + 4), yMin = codecguard::Le16(h + 6);
    const LONG xMax = codecguard::Le16(h + 8), yMax = codecguard::Le16(h + 10);
    const DWORD lineBytes = codecguard::Le16(h + 66);
    if (xMax < xMin || yMax < yMin) throw "Error: bad PCX picture window";
    const LONG width = xMax - xMin + 1, height = yMax - yMin + 1;
    info.xDpi = codecguard::Le16(h + 12);
    info.yDpi = codecguard::Le16(h + 14);
    if (info.cancel == static_cast<DWORD>(-1)) {
      header.biWidth = width;
      header.biHeight = height;
      info.type = FormatPcx;
      return true;
    }
    if (planes > 4) throw "Can't handle image with more than 4 planes";
    const bool packed = planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
    const bool planar = bits == 1 && planes >= 2;
    const bool colour = bits == 8 && planes >= 3;
    if (!packed && !planar && !colour) throw "PCX: unsupported combination of bits and planes";
    if (static_cast<unsigned long long>(lineBytes) * 8 < static_cast<unsigned long long>(width) * bits)
      throw "PCX: bytes per line too small for the width";
    const unsigned long long total = static_cast<unsigned long long>(lineBytes) * planes * height;
    DWORD bpp = colour ? 24 : (planar && planes == 4 ? 4 : (planar ? 4 : static_cast<DWORD>(bits)));
    if (bpp == 2) bpp = 4;
    // A run of 63 bytes costs two: the coded lines cannot be more than 32 times the file.
    if (!codecguard::WithinByteBudget(static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                                      colour && planes == 4 ? 32 : bpp) ||
        total > static_cast<unsigned long long>(codecguard::BytesLeft(file)) * 32 + 64)
      throw "corrupted PCX: the file is shorter than its picture";
    if (!Create(static_cast<DWORD>(width), static_cast<DWORD>(height), bpp, FormatPcx)) throw "PCX Create failed";
    if (colour && planes == 4 && !CreateAlphaPlane()) throw "PCX Create failed";
    if (info.cancel) throw "Cancelled";

    std::vector<BYTE> data(static_cast<size_t>(total));
    size_t got = 0;
    bool cut = false;
    ByteSource source(file);
    while (got < total && !cut) {
      LONG c = source.Next();
      if (c < 0) {
        cut = true;
        break;
      }
      size_t count = 1;
      if (c >= 0xC0) {
        count = static_cast<size_t>(c & 0x3F);
        c = source.Next();
        if (c < 0) {
          cut = true;
          break;
        }
        if (count > total - got) throw "repeat count spans end of image";
      }
      std::memset(&data[got], static_cast<int>(c), count);
      got += count;
    }
    source.Give();
    // A file that ends early keeps the lines it has whole; one without a single line, or
    // whose colour map (stored after the lines) is gone with the end, holds no picture.
    const size_t fileLine = static_cast<size_t>(lineBytes) * static_cast<size_t>(planes);
    const LONG rows = cut ? static_cast<LONG>(got / fileLine) : height;
    if (rows == 0) throw "corrupted PCX";
    if (cut && bits == 8 && planes == 1) throw "bad color map signature";

    BYTE map[768] = {};
    std::memcpy(map, h + 16, 48);
    if (bits == 8 && planes == 1) {
      if (file->GetC() != kPaletteMark) throw "bad color map signature";
      if (file->Read(map, 1, 768) != 768) throw "corrupted PCX";
    } else if (bits == 1 && planes == 1) {
      std::memset(map, 0, 3);
      std::memset(map + 3, 255, 3);
    }
    if (!colour) SetPaletteFromTriples(map, GetColorCount());

    const size_t planeStride = lineBytes;
    for (LONG fy = 0; fy < rows; ++fy) {
      if (info.cancel) throw "Cancelled";
      info.progress = 100 * fy / height;
      const BYTE* line = &data[static_cast<size_t>(fy) * planes * planeStride];
      const LONG y = height - 1 - fy;
      BYTE* row = GetRowUnchecked(y);
      if (packed && bits == 8) {
        std::memcpy(row, line, static_cast<size_t>(width));
        continue;
      }
      for (LONG x = 0; x < width; ++x) {
        if (colour) {
          row[3 * x + 2] = line[x];
          row[3 * x + 1] = line[planeStride + x];
          row[3 * x] = line[2 * planeStride + x];
          if (planes == 4) SetAlphaAt(x, y, line[3 * planeStride + x]);
          continue;
        }
        BYTE index = 0;
        if (packed) {
          const LONG bit = x * bits;
          index = static_cast<BYTE>((line[bit >> 3] >> (8 - bits - (bit & 7))) & ((1 << bits) - 1));
        } else {
          for (int p = 0; p < planes; ++p)
            index |= static_cast<BYTE>(((line[p * planeStride + (x >> 3)] >> (7 - (x & 7))) & 1) << p);
        }
        WritePixelIndex(x, y, index);
      }
    }
    if (rows < height) SetLastError(codecguard::TruncatedText("PCX", static_cast<unsigned long long>(rows), static_cast<unsigned long long>(height)).c_str());
    return true;
  } catch (const char* text) {
    if (text && *text) SetLastError(text);
  }
  return false;
}

bool CxRasterPCX::Encode(CxFile* file) {
  if (CheckEncodeTarget(file)) return false;
  try {
    if (GetWidth() > 0xFFFF || GetHeight() > 0xFFFF) throw "PCX image too large";
    const LONG width = GetWidth(), height = GetHeight();
    const LONG bpp = GetBpp();
    BYTE h[kPcxHeaderSize] = {};
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    codecguard::PutLe16(h + 8, static_cast<unsigned>(width - 1));
    codecguard::PutLe16(h + 10, static_cast<unsigned>(height - 1));
    codecguard::PutLe16(h + 12, static_cast<unsigned>(GetXDpi()));
    codecguard::PutLe16(h + 14, static_cast<unsigned>(GetYDpi()));
    codecguard::PutLe16(h + 68, IsPaletteImage() ? 0 : 1);
    int planes;
    DWORD lineBytes;
    bool invert = false;
    if (bpp >= 8) {
      h[3] = 8;
      planes = IsPaletteImage() ? 1 : (HasAlphaPlane() ? 4 : 3);
      lineBytes = static_cast<DWORD>(width);
    } else {
      h[3] = 1;
      planes = bpp == 4 ? 4 : 1;
      lineBytes = static_cast<DWORD>(width + 7) / 8;
      if (planes == 1) {
        std::memset(h + 19, 255, 3);
        invert = GrayOf(GetPaletteColor(0)) > GrayOf(GetPaletteColor(1));
      } else {
        for (DWORD i = 0; i < 16; ++i) {
          const RGBQUAD c = GetPaletteColor(i);
          h[16 + 3 * i] = c.rgbRed;
          h[17 + 3 * i] = c.rgbGreen;
          h[18 + 3 * i] = c.rgbBlue;
        }
      }
    }
    lineBytes += lineBytes & 1;
    h[65] = static_cast<BYTE>(planes);
    codecguard::PutLe16(h + 66, lineBytes);
    if (file->Write(h, 1, kPcxHeaderSize) != kPcxHeaderSize) throw "cannot write PCX header";

    // Each row goes to the file as soon as it is coded: the whole coded picture held in
    // memory first doubled the peak of a large colour picture. The planes of 8- and 24-bit
    // rows are taken from the stored row in one pass.
    std::vector<BYTE> line(lineBytes);
    std::vector<BYTE> coded;
    coded.reserve(static_cast<size_t>(lineBytes) * static_cast<size_t>(planes) * 2 + 2);
    for (LONG y = height - 1; y >= 0; --y) {
      coded.clear();
      const BYTE* row = GetRowUnchecked(y);
      const BYTE* alphaRow = bpp == 24 && planes == 4 ? AlphaPointerAt(0, y) : nullptr;
      for (int p = 0; p < planes; ++p) {
        std::fill(line.begin(), line.end(), 0);
        if (bpp == 24) {
          if (p == 3) {
            std::memcpy(line.data(), alphaRow, static_cast<size_t>(width));
          } else {
            const BYTE* in = row + (2 - p);  // red, green, blue from blue-green-red pixels
            for (LONG x = 0; x < width; ++x) line[x] = in[3 * x];
          }
        } else if (bpp == 8) {
          std::memcpy(line.data(), row, static_cast<size_t>(width));
        } else {
          for (LONG x = 0; x < width; ++x) {
            BYTE index = ReadPixelIndex(x, y);
            if (invert) index ^= 1;
            if ((index >> p) & 1) line[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
          }
        }
        PackLine(coded, line.data(), line.size());
      }
      if (file->Write(coded.data(), 1, coded.size()) != coded.size()) throw "PCX: write error";
    }
    if (bpp == 8) {
      BYTE map[769];
      map[0] = kPaletteMark;
      for (DWORD i = 0; i < 256; ++i) {
        const RGBQUAD c = i < GetColorCount() ? GetPaletteColor(i) : RGBQUAD{0, 0, 0, 0};
        map[1 + 3 * i] = c.rgbRed;
        map[2 + 3 * i] = c.rgbGreen;
        map[3 + 3 * i] = c.rgbBlue;
      }
      if (file->Write(map, 1, sizeof(map)) != sizeof(map)) throw "PCX: write error";
    }
    return true;
  } catch (const char* text) {
    if (text && *text) SetLastError(text);
  }
  return false;
}
