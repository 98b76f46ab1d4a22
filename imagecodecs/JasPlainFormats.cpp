// PNM, PGX and Sun raster for the JPEG 2000 family codec. Headers come from outside: every
// number is bounded, and the bytes that follow must hold a row at least and be in proportion
// to the picture before anything is allocated; a file cut short gives the rows it holds.
#include "imagecodecs/JasPlainFormats.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imagecodecs/CodecGuards.h"
#include "imagecodecs/RgbToBgr.h"
#include "imagecore/ImageFormat.h"

namespace {

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Next byte, skipping PNM comments (from '#' to the end of the line) when asked.
int NextByte(CxFile* file, bool comments) {
  int c = file->GetC();
  while (comments && c == '#') {
    while (c != -1 && c != '\n') c = file->GetC();
    if (c == '\n') c = file->GetC();
  }
  return c;
}

// A decimal number after white space; false past the end, on another character or above
// the limit. The byte that ends the number is consumed.
bool ReadNumber(CxFile* file, bool comments, OPJ_UINT32 limit, OPJ_UINT32& value) {
  int c = NextByte(file, comments);
  while (c != -1 && IsSpace(c)) c = NextByte(file, comments);
  if (c < '0' || c > '9') return false;
  unsigned long long v = 0;
  while (c >= '0' && c <= '9') {
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > limit) return false;
    c = file->GetC();
  }
  if (c != -1 && !IsSpace(c) && c != '#') return false;
  if (c == '#') {
    while (c != -1 && c != '\n') c = file->GetC();
  }
  value = static_cast<OPJ_UINT32>(v);
  return true;
}

OPJ_UINT32 PrecisionOf(OPJ_UINT32 maxValue) {
  OPJ_UINT32 bits = 1;
  while (bits < 16 && (1u << bits) - 1 < maxValue) ++bits;
  return bits;
}

// A PAM header after "P7": lines of a keyword and a value up to ENDHDR. Every sample is a
// component: grey, grey and alpha, colour, colour and alpha.
bool ReadPamHeader(CxFile* file, JasPlainHeader& h) {
  constexpr OPJ_UINT32 kSide = 0xFFFFFF;
  OPJ_UINT32 depth = 0;
  bool haveWidth = false, haveHeight = false, haveMax = false;
  std::string word;
  for (int lines = 0; lines < 64; ++lines) {
    int c = NextByte(file, true);
    while (c != -1 && IsSpace(c)) c = NextByte(file, true);
    word.clear();
    while (c != -1 && !IsSpace(c) && word.size() < 16) {
      word += static_cast<char>(c);
      c = file->GetC();
    }
    if (c == -1) return false;
    if (word == "ENDHDR") {
      if (c != '\n') {
        while (c != -1 && c != '\n') c = file->GetC();
      }
      break;
    }
    if (word == "WIDTH") {
      haveWidth = ReadNumber(file, false, kSide, h.width);
      if (!haveWidth) return false;
    } else if (word == "HEIGHT") {
      haveHeight = ReadNumber(file, false, kSide, h.height);
      if (!haveHeight) return false;
    } else if (word == "DEPTH") {
      if (!ReadNumber(file, false, 4, depth)) return false;
    } else if (word == "MAXVAL") {
      haveMax = ReadNumber(file, false, 65535, h.maxValue) && h.maxValue > 0;
      if (!haveMax) return false;
    } else {
      // TUPLTYPE and unknown keywords: the rest of the line.
      while (c != -1 && c != '\n') c = file->GetC();
    }
    if (lines == 63) return false;
  }
  if (!haveWidth || !haveHeight || !haveMax || depth == 0) return false;
  h.fileSamples = depth;
  h.components = depth;
  return true;
}

bool Write(CxFile* file, const void* data, size_t n) { return n == 0 || file->Write(data, 1, n) == n; }

DWORD Be32(const BYTE* p) {
  return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) | (static_cast<DWORD>(p[2]) << 8) | p[3];
}

void PutBe32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (24 - 8 * i));
}

size_t SunRowBytes(OPJ_UINT32 width, OPJ_UINT32 depth) {
  return ((static_cast<size_t>(width) * depth + 15) / 16) * 2;
}

// The Sun raster header after the first two magic bytes.
// Bits a pixel of the raster the rows are read into takes (see RowTarget::Create), alpha
// plane included: the plain members hold no 32-bit samples, so a picture is measured by
// what it really costs.
unsigned RasterBitsPerPixel(const JasPlainHeader& h) {
  switch (h.components) {
    case 1: return std::min<unsigned>(h.precision, 8);
    case 2: return 16;
    case 3: return 24;
    default: return 32;
  }
}

// Refuses a picture larger than the decode budget or than the file could hold, each with
// its own reason; `needBytes` is the least the samples take in the file.
bool PictureFits(CxFile* file, const JasPlainHeader& h, unsigned long long needBytes, const char*& error) {
  if (!codecguard::WithinByteBudget(h.width, h.height, RasterBitsPerPixel(h))) {
    error = "error: cannot load image data: the picture is too large";
    return false;
  }
  if (!codecguard::CouldHoldCut(codecguard::BytesLeft(file), needBytes / h.height, needBytes)) {
    error = "error: cannot load image data: the picture does not fit in the file";
    return false;
  }
  error = nullptr;
  return true;
}

bool ReadSunHeader(CxFile* file, JasPlainHeader& h, const char*& error) {
  BYTE rest[30];
  if (file->Read(rest, 1, sizeof(rest)) != sizeof(rest) || rest[0] != 0x6A || rest[1] != 0x95) return false;
  h.formatId = FormatRas;
  h.kind = 'R';
  h.width = Be32(rest + 2);
  h.height = Be32(rest + 6);
  h.depth = Be32(rest + 10);
  h.rasterType = Be32(rest + 18);
  const DWORD mapType = Be32(rest + 22);
  const DWORD mapLength = Be32(rest + 26);
  if (h.width == 0 || h.height == 0 || h.width > 0xFFFFFF || h.height > 0xFFFFFF) return false;
  if (h.depth != 1 && h.depth != 8 && h.depth != 24 && h.depth != 32) return false;
  if (h.rasterType > 3 || mapType > 2) return false;
  const long long mapLeft = codecguard::BytesLeft(file);
  if (mapLength > static_cast<unsigned long long>(mapLeft)) return false;
  if (mapType == 1 && mapLength > 0) {
    if (mapLength % 3 != 0 || mapLength > 3 * 256) return false;
    h.colorMap.resize(mapLength);
    if (file->Read(h.colorMap.data(), 1, mapLength) != mapLength) return false;
  } else if (mapLength > 0 && !file->Seek(static_cast<LONG>(mapLength), SEEK_CUR)) {
    return false;
  }
  const bool colour = h.depth >= 24 || (h.depth == 8 && !h.colorMap.empty());
  h.components = colour ? 3 : 1;
  h.precision = h.depth == 1 ? 1 : 8;
  // A run of 256 equal bytes costs three: no file codes more than ~86 bytes per byte.
  const unsigned long long bytes = static_cast<unsigned long long>(SunRowBytes(h.width, h.depth)) * h.height;
  const unsigned long long need = h.rasterType == 2 ? bytes / 86 : bytes;
  return PictureFits(file, h, need, error);
}

// One row of a Sun raster, unpacking runs (0x80 n v: n + 1 copies of v; 0x80 0: one 0x80)
// across row ends as the format allows.
class SunRowReader {
 public:
  SunRowReader(CxFile* file, bool runs) : file_(file), runs_(runs) {}
  bool Read(BYTE* out, size_t n) {
    if (!runs_) return file_->Read(out, 1, n) == n;
    for (size_t i = 0; i < n; ++i) {
      if (pending_ == 0) {
        const int c = file_->GetC();
        if (c < 0) return false;
        value_ = static_cast<BYTE>(c);
        pending_ = 1;
        if (c == 0x80) {
          const int count = file_->GetC();
          if (count < 0) return false;
          if (count != 0) {
            const int v = file_->GetC();
            if (v < 0) return false;
            value_ = static_cast<BYTE>(v);
            pending_ = static_cast<size_t>(count) + 1;
          }
        }
      }
      out[i] = value_;
      --pending_;
    }
    return true;
  }

 private:
  CxFile* file_;
  bool runs_;
  size_t pending_ = 0;
  BYTE value_ = 0;
};

bool WriteSunImage(CxFile* file, const opj_image_t* image) {
  const OPJ_UINT32 w = image->comps[0].w;
  const OPJ_UINT32 h = image->comps[0].h;
  const OPJ_UINT32 depth = image->numcomps == 3 ? 24 : 8;
  const size_t rowBytes = SunRowBytes(w, depth);
  BYTE head[32];
  const DWORD fields[8] = {0x59A66A95u, w, h, depth, static_cast<DWORD>(rowBytes * h), 1, 0, 0};
  for (int i = 0; i < 8; ++i) PutBe32(head + 4 * i, fields[i]);
  if (!Write(file, head, sizeof(head))) return false;
  std::vector<BYTE> row(rowBytes, 0);
  for (OPJ_UINT32 y = 0; y < h; ++y) {
    for (OPJ_UINT32 x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * w + x;
      if (depth == 8) {
        row[x] = static_cast<BYTE>(image->comps[0].data[at]);
      } else {
        row[3 * x] = static_cast<BYTE>(image->comps[2].data[at]);
        row[3 * x + 1] = static_cast<BYTE>(image->comps[1].data[at]);
        row[3 * x + 2] = static_cast<BYTE>(image->comps[0].data[at]);
      }
    }
    if (!Write(file, row.data(), row.size())) return false;
  }
  return true;
}

}  // namespace

DWORD DetectJasPlainFormat(const BYTE* head, size_t count) {
  if (count >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' && IsSpace(head[2])) return FormatPnm;
  if (count >= 3 && head[0] == 'P' && head[1] == 'G' && IsSpace(head[2])) return FormatPgx;
  if (count >= 4 && head[0] == 0x59 && head[1] == 0xA6 && head[2] == 0x6A && head[3] == 0x95) return FormatRas;
  return 0;
}

bool ReadJasPlainHeader(CxFile* file, JasPlainHeader& h, const char*& error) {
  error = "error: cannot load image data";
  BYTE magic[2] = {};
  if (file->Read(magic, 1, 2) != 2) return false;
  if (magic[0] == 0x59 && magic[1] == 0xA6) return ReadSunHeader(file, h, error);
  if (magic[0] != 'P') return false;
  constexpr OPJ_UINT32 kSide = 0xFFFFFF;
  if (magic[1] == 'G') {
    h.formatId = FormatPgx;
    h.kind = 'G';
    int c = file->GetC();
    while (c != -1 && IsSpace(c)) c = file->GetC();
    const int d = file->GetC();
    if (c == 'M' && d == 'L') {
      h.bigEndian = true;
    } else if (c == 'L' && d == 'M') {
      h.bigEndian = false;
    } else {
      return false;
    }
    c = file->GetC();
    while (c != -1 && IsSpace(c)) c = file->GetC();
    if (c == '+' || c == '-') {
      h.isSigned = c == '-';
    } else if (c >= '0' && c <= '9') {
      file->Seek(-1, SEEK_CUR);
    } else {
      return false;
    }
    if (!ReadNumber(file, false, 31, h.precision) || h.precision == 0) return false;
    if (!ReadNumber(file, false, kSide, h.width) || !ReadNumber(file, false, kSide, h.height)) return false;
    h.components = 1;
  } else if (magic[1] == '7') {
    h.formatId = FormatPnm;
    h.kind = '7';
    if (!ReadPamHeader(file, h)) return false;
    h.precision = PrecisionOf(h.maxValue);
  } else {
    if (magic[1] < '1' || magic[1] > '6') return false;
    h.formatId = FormatPnm;
    h.kind = static_cast<char>(magic[1]);
    if (!ReadNumber(file, true, kSide, h.width) || !ReadNumber(file, true, kSide, h.height)) return false;
    h.maxValue = 1;
    if (h.kind != '1' && h.kind != '4') {
      if (!ReadNumber(file, true, 65535, h.maxValue) || h.maxValue == 0) return false;
    }
    h.components = (h.kind == '3' || h.kind == '6') ? 3 : 1;
    h.fileSamples = h.components;
    h.precision = PrecisionOf(h.maxValue);
  }
  const bool pamAlpha = h.kind == '7' && (h.fileSamples == 2 || h.fileSamples == 4);
  if ((h.formatId == FormatPnm && h.kind != '1' && h.kind != '4' && h.maxValue != 1 && h.maxValue != 255 &&
       h.maxValue != 65535) ||
      (pamAlpha && h.maxValue != 255)) {
    // Any other maxval is full scale too: samples become 8-bit values with maxval at 255,
    // where a shift by the bit count would leave white at 248 or 250. Alpha is kept only
    // with colour of at most 8 bits, so a PAM with alpha comes down to 8 bits as well.
    h.rescale = true;
    h.precision = 8;
  }
  if (h.width == 0 || h.height == 0) return false;
  // Bytes the samples need at the least: plain text takes two a sample, PBM bits an eighth.
  const unsigned long long samples = static_cast<unsigned long long>(h.width) * h.height * h.fileSamples;
  unsigned long long need;
  switch (h.kind) {
    case '1': need = samples; break;
    case '2':
    case '3': need = samples * 2 - 1; break;
    case '4': need = static_cast<unsigned long long>((h.width + 7) / 8) * h.height; break;
    case '5':
    case '6':
    case '7': need = samples * (h.maxValue > 255 ? 2 : 1); break;
    default: need = samples * (h.precision > 16 ? 4 : (h.precision > 8 ? 2 : 1)); break;
  }
  return PictureFits(file, h, need, error);
}

namespace {

// Bytes of rows a binary coding reads at once (a row at least): few reads, and a block that
// stays in the processor's second-level cache between the read and the rows.
constexpr size_t kReadChunkBytes = size_t{256} << 10;

enum class SampleRead { Done, End, Bad };

// Skips white space and comments before a plain-text sample; End when the file ends first.
SampleRead SkipToSample(CxFile* file, int& c) {
  c = file->GetC();
  while (c != -1 && (IsSpace(c) || c == '#')) {
    if (c == '#') {
      while (c != -1 && c != '\n') c = file->GetC();
    }
    c = file->GetC();
  }
  return c == -1 ? SampleRead::End : SampleRead::Done;
}

// Bytes per sample of the binary PNM kinds and of PGX.
size_t BinarySampleBytes(const JasPlainHeader& h) {
  return h.kind == 'G' ? (h.precision > 16 ? 4 : (h.precision > 8 ? 2 : 1)) : (h.maxValue > 255 ? 2 : 1);
}

// The value of one binary sample of `bytes` bytes at b.
OPJ_INT32 BinarySample(const BYTE* b, size_t bytes, const JasPlainHeader& h) {
  uint32_t u = 0;
  for (size_t k = 0; k < bytes; ++k) {
    const size_t at = (h.kind != 'G' || h.bigEndian) ? k : bytes - 1 - k;
    u = (u << 8) | b[at];
  }
  if (h.kind != 'G') return static_cast<OPJ_INT32>(u > h.maxValue ? h.maxValue : u);
  const uint32_t mask = h.precision >= 32 ? 0xFFFFFFFFu : ((1u << h.precision) - 1);
  u &= mask;
  if (h.isSigned && h.precision < 32 && (u >> (h.precision - 1)) & 1) {
    return static_cast<OPJ_INT32>(static_cast<long long>(u) - (1LL << h.precision));
  }
  return static_cast<OPJ_INT32>(u);
}

// One sample of a plain (text) PNM file.
SampleRead ReadSample(CxFile* file, const JasPlainHeader& h, OPJ_INT32& value) {
  int ch = 0;
  if (SkipToSample(file, ch) == SampleRead::End) return SampleRead::End;
  if (h.kind == '1') {
    if (ch != '0' && ch != '1') return SampleRead::Bad;
    value = ch == '1' ? 0 : 1;  // PBM 1 is black
    return SampleRead::Done;
  }
  file->Seek(-1, SEEK_CUR);
  OPJ_UINT32 v = 0;
  if (!ReadNumber(file, true, h.maxValue, v)) return SampleRead::Bad;
  value = static_cast<OPJ_INT32>(v);
  return SampleRead::Done;
}

// Samples of a maxval that is not full scale, brought to 8 bits (maxval at 255), by value.
std::vector<OPJ_INT32> RescaleTable(const JasPlainHeader& h) {
  std::vector<OPJ_INT32> table;
  if (!h.rescale) return table;
  table.resize(static_cast<size_t>(h.maxValue) + 1);
  for (OPJ_UINT32 v = 0; v <= h.maxValue; ++v) {
    table[v] = static_cast<OPJ_INT32>((static_cast<uint64_t>(v) * 255 + h.maxValue / 2) / h.maxValue);
  }
  return table;
}

// A colour or alpha sample at 8 bits: narrow components are stretched to full scale, wide
// ones shifted down.
inline BYTE FullScale(OPJ_INT32 v, int precision) {
  if (precision < 8) {
    const int top = (1 << precision) - 1;
    return static_cast<BYTE>(std::clamp(v, 0, top) * 255 / top);
  }
  return static_cast<BYTE>(std::clamp(v >> (precision - 8), 0, 255));
}

// 1 is black in PBM and 1-bit Sun rasters, and index 0 is black in the raster: the packed
// bits go in inverted, the bits after the last pixel left clear.
void PutInvertedBits(const BYTE* in, BYTE* out, OPJ_UINT32 width) {
  const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<BYTE>(~in[i]);
  if (width % 8) out[bytes - 1] &= static_cast<BYTE>(0xFF << (8 - width % 8));
}

// The raster the samples go to, with the codec's mapping of components onto pixels: one
// component is a grey palette image of its precision (at most 8 bits), two grey and alpha,
// three colour, four colour and alpha. Rows are counted from the top, as the files store
// them.
class RowTarget {
 public:
  enum class Layout { Index, GreyAlpha, Colour, ColourAlpha };

  RowTarget(CxRaster& image, const JasPlainHeader& h)
      : image_(image), width_(h.width), height_(h.height), precision_(static_cast<int>(h.precision)),
        signed_(h.isSigned) {
    switch (h.components) {
      case 1: layout_ = Layout::Index; break;
      case 2: layout_ = Layout::GreyAlpha; break;
      case 3: layout_ = Layout::Colour; break;
      default: layout_ = Layout::ColourAlpha; break;
    }
  }

  // Makes the image; false with its text (none of ours) when it cannot be made.
  bool Create(DWORD formatId, const char*& error) {
    const DWORD bpp = layout_ == Layout::Index ? std::min<DWORD>(static_cast<DWORD>(precision_), 8)
                                               : (layout_ == Layout::GreyAlpha ? 8 : 24);
    error = nullptr;
    if (!image_.Create(width_, height_, bpp, formatId)) return false;
    if (layout_ == Layout::Index || layout_ == Layout::GreyAlpha) image_.SetGrayPalette();
    if ((layout_ == Layout::GreyAlpha || layout_ == Layout::ColourAlpha) && !image_.CreateAlphaPlane()) {
      error = "error: cannot allocate memory";
      return false;
    }
    return true;
  }

  OPJ_UINT32 Width() const { return width_; }
  OPJ_UINT32 Height() const { return height_; }
  BYTE* Row(OPJ_UINT32 y) const { return image_.GetBits(height_ - 1 - y); }

  // A row of 8-bit samples at full scale.
  void PutBytes(const BYTE* s, OPJ_UINT32 y) const {
    BYTE* out = Row(y);
    switch (layout_) {
      case Layout::Index:
        std::memcpy(out, s, width_);
        break;
      case Layout::Colour:
        CopyRgbToBgr(s, out, width_);
        break;
      case Layout::GreyAlpha: {
        BYTE* a = Alpha(y);
        for (OPJ_UINT32 x = 0; x < width_; ++x, s += 2) {
          out[x] = s[0];
          a[x] = s[1];
        }
        break;
      }
      case Layout::ColourAlpha: {
        BYTE* a = Alpha(y);
        for (OPJ_UINT32 x = 0; x < width_; ++x, s += 4, out += 3) {
          out[0] = s[2];
          out[1] = s[1];
          out[2] = s[0];
          a[x] = s[3];
        }
        break;
      }
    }
  }

  // A row of samples of any precision, as many a pixel as there are components.
  void Put(const OPJ_INT32* s, OPJ_UINT32 y) const {
    BYTE* out = Row(y);
    const int p = precision_;
    switch (layout_) {
      case Layout::Index: {
        // Palette indices: wide samples shifted down, signed ones centred on zero.
        const int shift = p > 8 ? p - 8 : 0;
        const OPJ_INT32 offset = signed_ ? (OPJ_INT32{1} << (p - 1)) : 0;
        const LONG row = static_cast<LONG>(height_ - 1 - y);
        const bool bytes = image_.GetBpp() == 8;
        for (OPJ_UINT32 x = 0; x < width_; ++x) {
          const BYTE v = static_cast<BYTE>(std::clamp((s[x] + offset) >> shift, 0, 255));
          if (bytes) {
            out[x] = v;
          } else {
            image_.WritePixelIndex(static_cast<LONG>(x), row, v);
          }
        }
        break;
      }
      case Layout::GreyAlpha: {
        BYTE* a = Alpha(y);
        for (OPJ_UINT32 x = 0; x < width_; ++x, s += 2) {
          out[x] = FullScale(s[0], p);
          a[x] = FullScale(s[1], p);
        }
        break;
      }
      case Layout::Colour:
      case Layout::ColourAlpha: {
        const bool withAlpha = layout_ == Layout::ColourAlpha;
        BYTE* a = withAlpha ? Alpha(y) : nullptr;
        const int step = withAlpha ? 4 : 3;
        for (OPJ_UINT32 x = 0; x < width_; ++x, s += step, out += 3) {
          out[0] = FullScale(s[2], p);
          out[1] = FullScale(s[1], p);
          out[2] = FullScale(s[0], p);
          if (withAlpha) a[x] = FullScale(s[3], p);
        }
        break;
      }
    }
  }

 private:
  BYTE* Alpha(OPJ_UINT32 y) const { return image_.AlphaPointerAt(0, static_cast<LONG>(height_ - 1 - y)); }

  CxRaster& image_;
  OPJ_UINT32 width_, height_;
  int precision_;
  bool signed_;
  Layout layout_ = Layout::Index;
};

// Plain text PNM (P1 to P3): a sample at a time.
SampleRead ReadTextRows(CxFile* file, const JasPlainHeader& h, const RowTarget& out, OPJ_UINT32& rows) {
  std::vector<OPJ_INT32> samples(static_cast<size_t>(h.width) * h.fileSamples);
  const std::vector<OPJ_INT32> scale = RescaleTable(h);
  for (rows = 0; rows < h.height; ++rows) {
    for (OPJ_INT32& value : samples) {
      const SampleRead got = ReadSample(file, h, value);
      if (got != SampleRead::Done) return got;
      if (!scale.empty()) value = scale[static_cast<size_t>(value)];
    }
    out.Put(samples.data(), rows);
  }
  return SampleRead::Done;
}

// Raw PBM: packed bits straight into the 1-bit rows.
SampleRead ReadBitRows(CxFile* file, const JasPlainHeader& h, const RowTarget& out, OPJ_UINT32& rows) {
  std::vector<BYTE> packed((static_cast<size_t>(h.width) + 7) / 8);
  for (rows = 0; rows < h.height; ++rows) {
    if (file->Read(packed.data(), 1, packed.size()) != packed.size()) return SampleRead::End;
    PutInvertedBits(packed.data(), out.Row(rows), h.width);
  }
  return SampleRead::Done;
}

// Binary PNM, PAM and PGX: many rows with one read, so that a big picture costs a few hundred
// reads instead of one or two a row, and the rows just read are still in the cache when
// they are put. Full-scale 8-bit samples, by far the most common, go to the rows as they
// are (colour ones with red and blue exchanged); anything else is converted a sample at a
// time. A row the file cannot fill is never put: it stays as Create made it.
SampleRead ReadBinaryRows(CxFile* file, const JasPlainHeader& h, const RowTarget& out, OPJ_UINT32& rows) {
  const size_t bytes = BinarySampleBytes(h);
  const size_t perRow = static_cast<size_t>(h.width) * h.fileSamples;
  const size_t rowBytes = perRow * bytes;
  const bool plainBytes = h.kind != 'G' && bytes == 1 && h.maxValue == 255;
  const size_t chunkRows = std::clamp<size_t>(kReadChunkBytes / rowBytes, 1, h.height);
  std::vector<BYTE> raw(chunkRows * rowBytes);
  std::vector<OPJ_INT32> samples(plainBytes ? 0 : perRow);
  const std::vector<OPJ_INT32> scale = RescaleTable(h);
  for (rows = 0; rows < h.height;) {
    const size_t wanted = std::min<size_t>(chunkRows, h.height - rows);
    const size_t whole = file->Read(raw.data(), 1, wanted * rowBytes) / rowBytes;
    for (size_t i = 0; i < whole; ++i, ++rows) {
      const BYTE* at = raw.data() + i * rowBytes;
      if (plainBytes) {
        out.PutBytes(at, rows);
        continue;
      }
      for (OPJ_INT32& value : samples) {
        value = BinarySample(at, bytes, h);
        at += bytes;
        if (!scale.empty()) value = scale[static_cast<size_t>(value)];
      }
      out.Put(samples.data(), rows);
    }
    if (whole < wanted) return SampleRead::End;
  }
  return SampleRead::Done;
}

// Sun raster rows (runs unpacked on the way) in the file's colour order.
SampleRead ReadSunRows(CxFile* file, const JasPlainHeader& h, const RowTarget& out, OPJ_UINT32& rows) {
  std::vector<BYTE> raw(SunRowBytes(h.width, h.depth));
  SunRowReader reader(file, h.rasterType == 2);
  const size_t w = h.width;
  const size_t mapEntries = h.colorMap.size() / 3;
  const BYTE* map = h.colorMap.data();
  for (rows = 0; rows < h.height; ++rows) {
    if (!reader.Read(raw.data(), raw.size())) return SampleRead::End;
    BYTE* row = out.Row(rows);
    if (h.depth == 1) {
      PutInvertedBits(raw.data(), row, h.width);
    } else if (h.depth == 8 && mapEntries) {
      for (size_t x = 0; x < w; ++x, row += 3) {
        const size_t i = raw[x] < mapEntries ? raw[x] : 0;
        row[0] = map[2 * mapEntries + i];
        row[1] = map[mapEntries + i];
        row[2] = map[i];
      }
    } else if (h.depth == 8) {
      std::memcpy(row, raw.data(), w);
    } else {
      const size_t step = h.depth / 8;
      const bool rgb = h.rasterType == 3;
      const BYTE* p = raw.data() + (step == 4 ? 1 : 0);
      for (size_t x = 0; x < w; ++x, p += step, row += 3) {
        row[0] = rgb ? p[2] : p[0];
        row[1] = p[1];
        row[2] = rgb ? p[0] : p[2];
      }
    }
  }
  return SampleRead::Done;
}

}  // namespace

bool ReadJasPlainRows(CxFile* file, const JasPlainHeader& h, CxRaster& image, DWORD formatId, OPJ_UINT32& rows,
                      const char*& error) {
  error = "error: cannot load image data";
  rows = 0;
  if (h.components == 0 || h.components > 4 || h.precision == 0 || h.precision > 31) return false;
  RowTarget out(image, h);
  if (!out.Create(formatId, error)) return false;
  SampleRead result;
  switch (h.kind) {
    case 'R': result = ReadSunRows(file, h, out, rows); break;
    case '1': case '2': case '3': result = ReadTextRows(file, h, out, rows); break;
    case '4': result = ReadBitRows(file, h, out, rows); break;
    default: result = ReadBinaryRows(file, h, out, rows); break;
  }
  error = result == SampleRead::Bad ? "error: cannot load image data" : nullptr;
  return result != SampleRead::Bad;
}

bool WriteJasPlainImage(CxFile* file, DWORD formatId, const opj_image_t* image) {
  if (!image || (image->numcomps != 1 && image->numcomps != 3)) return false;
  if (formatId == FormatPgx && image->numcomps != 1) return false;
  if (formatId == FormatRas) return WriteSunImage(file, image);
  const OPJ_UINT32 w = image->comps[0].w;
  const OPJ_UINT32 h = image->comps[0].h;
  char head[80];
  if (formatId == FormatPgx) {
    std::snprintf(head, sizeof(head), "PG ML + 8 %u %u\n", w, h);
  } else {
    std::snprintf(head, sizeof(head), "P%c\n%u %u\n255\n", image->numcomps == 3 ? '6' : '5', w, h);
  }
  if (!Write(file, head, std::strlen(head))) return false;
  std::string row(static_cast<size_t>(w) * image->numcomps, '\0');
  for (OPJ_UINT32 y = 0; y < h; ++y) {
    for (OPJ_UINT32 x = 0; x < w; ++x) {
      for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
        row[static_cast<size_t>(x) * image->numcomps + c] =
            static_cast<char>(image->comps[c].data[static_cast<size_t>(y) * w + x]);
      }
    }
    if (!Write(file, row.data(), row.size())) return false;
  }
  return true;
}

bool WritePnmFromRows(CxFile* file, const CxRaster& image) {
  const LONG w = image.GetWidth();
  const LONG h = image.GetHeight();
  const bool grey = image.IsPaletteImage();
  char head[80];
  std::snprintf(head, sizeof(head), "P%c\n%ld %ld\n255\n", grey ? '5' : '6', static_cast<long>(w),
                static_cast<long>(h));
  if (!Write(file, head, std::strlen(head))) return false;
  const size_t width = static_cast<size_t>(w);
  std::vector<BYTE> row(width * (grey ? 1 : 3));
  // The file's rows run from the top, the image's stored rows from the bottom.
  for (LONG y = h - 1; y >= 0; --y) {
    const BYTE* in = image.GetRowUnchecked(y);
    if (!grey) {
      CopyRgbToBgr(in, row.data(), width);
    } else if (image.GetBpp() == 8) {
      std::memcpy(row.data(), in, width);
    } else {
      for (LONG x = 0; x < w; ++x) row[static_cast<size_t>(x)] = image.ReadPixelIndex(x, y);
    }
    if (!Write(file, row.data(), row.size())) return false;
  }
  return true;
}
