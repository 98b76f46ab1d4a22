#pragma once
// Writes small placeable WMF and EMF files record by record for the metafile tests.
#include <cstring>
#include <initializer_list>
#include <string>

#include "tests/imagecodecs/OwnCodecFixtures.h"

namespace mfbuild {

inline void Put16(Bytes& b, long long v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}
inline void Put32(Bytes& b, long long v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}
inline void Put32s(Bytes& b, std::initializer_list<long long> values) {
  for (long long v : values) Put32(b, v);
}
// The bits of a float, for transform records.
inline long long F(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// A bottom-up BITMAPINFOHEADER, palette (COLORREFs) and rows given from the top as
// COLORREF (24 and 32 bits, alpha in the top byte) or palette indices (depth 1, 4, 8).
struct Dib {
  Bytes info, bits;
  Dib(int width, int height, int depth, const std::vector<unsigned>& palette, const std::vector<unsigned>& topDown) {
    Put32(info, 40);
    Put32(info, width);
    Put32(info, height);
    Put16(info, 1);
    Put16(info, depth);
    for (int i = 0; i < 6; ++i) Put32(info, i == 4 ? static_cast<long long>(palette.size()) : 0);
    for (unsigned c : palette) {
      info.push_back(static_cast<BYTE>(c >> 16));
      info.push_back(static_cast<BYTE>(c >> 8));
      info.push_back(static_cast<BYTE>(c));
      info.push_back(0);
    }
    const size_t stride = ((static_cast<size_t>(width) * depth + 31) / 32) * 4;
    for (int y = height - 1; y >= 0; --y) {
      Bytes row(stride, 0);
      for (int x = 0; x < width; ++x) {
        const unsigned v = topDown[static_cast<size_t>(y * width + x)];
        if (depth == 32) {  // COLORREF with the alpha in the top byte
          row[4 * x] = static_cast<BYTE>(v >> 16);
          row[4 * x + 1] = static_cast<BYTE>(v >> 8);
          row[4 * x + 2] = static_cast<BYTE>(v);
          row[4 * x + 3] = static_cast<BYTE>(v >> 24);
        } else if (depth == 24) {
          row[3 * x] = static_cast<BYTE>(v >> 16);
          row[3 * x + 1] = static_cast<BYTE>(v >> 8);
          row[3 * x + 2] = static_cast<BYTE>(v);
        } else if (depth == 8) {
          row[x] = static_cast<BYTE>(v);
        } else if (depth == 4) {
          row[x / 2] |= static_cast<BYTE>(v << (x % 2 ? 0 : 4));
        } else {
          row[x / 8] |= static_cast<BYTE>((v & 1) << (7 - x % 8));
        }
      }
      bits.insert(bits.end(), row.begin(), row.end());
    }
  }
};

// Enhanced metafile: header with bounds (0, 0, width, height) in pixels of a 96 dpi
// reference device, records, end-of-file record.
class Emf {
 public:
  Emf(int width, int height) {
    Put32(b, 1);
    Put32(b, 88);
    for (long long v : {0, 0, width, height}) Put32(b, v);
    for (long long v : {0LL, 0LL, width * 2540LL / 96, height * 2540LL / 96}) Put32(b, v);
    Put32(b, 0x464D4520);
    Put32(b, 0x10000);
    Put32(b, 0);  // bytes, set by Finish
    Put32(b, 0);  // records
    Put16(b, 64);
    Put16(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    for (long long v : {960, 960, 254, 254}) Put32(b, v);  // device pixels and millimetres
    records = 1;
  }
  // A record of 32-bit fields.
  Emf& R(DWORD type, std::initializer_list<long long> fields) {
    Bytes payload;
    for (long long v : fields) Put32(payload, v);
    return Raw(type, payload);
  }
  Emf& Raw(DWORD type, Bytes payload) {
    while (payload.size() % 4) payload.push_back(0);
    Put32(b, type);
    Put32(b, 8 + static_cast<long long>(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    ++records;
    return *this;
  }
  // A brush (handle, colour) and a pen (handle, colour, null when width < 0), selected.
  Emf& Brush(DWORD handle, unsigned color, bool null = false) {
    R(39, {handle, null ? 1 : 0, color, 0});
    return R(37, {handle});
  }
  Emf& Pen(DWORD handle, unsigned color, int width = 1, bool null = false) {
    R(38, {handle, null ? 5 : 0, width, 0, color});
    return R(37, {handle});
  }
  Emf& NoPen() { return R(37, {0x80000008LL}); }
  Emf& Rect(int l, int t, int r, int bottom) { return R(43, {l, t, r, bottom}); }
  // EMR_STRETCHDIBITS into (x, y, w, h) from the whole picture.
  Emf& StretchDib(int x, int y, int w, int h, const Dib& dib, int srcW, int srcH, unsigned usage = 0) {
    Bytes p;
    for (long long v : {0, 0, 0, 0}) Put32(p, v);  // bounds
    for (long long v : {x, y, 0, 0, srcW, srcH}) Put32(p, v);
    const long long offBmi = 80, offBits = offBmi + static_cast<long long>(dib.info.size());
    for (long long v : {offBmi, static_cast<long long>(dib.info.size()), offBits, static_cast<long long>(dib.bits.size()),
                        static_cast<long long>(usage), 0xCC0020LL, static_cast<long long>(w), static_cast<long long>(h)})
      Put32(p, v);
    p.insert(p.end(), dib.info.begin(), dib.info.end());
    p.insert(p.end(), dib.bits.begin(), dib.bits.end());
    return Raw(81, p);
  }
  // EMR_ALPHABLEND of the whole picture into (x, y, w, h) with a BLENDFUNCTION.
  Emf& AlphaBlend(int x, int y, int w, int h, const Dib& dib, int srcW, int srcH, unsigned blend) {
    Bytes p;
    for (long long v : {0, 0, 0, 0, x, y, w, h}) Put32(p, v);
    Put32(p, blend);
    for (long long v : {0, 0}) Put32(p, v);
    for (long long v : {F(1), F(0), F(0), F(1), F(0), F(0)}) Put32(p, v);
    const long long offBmi = 108, offBits = offBmi + static_cast<long long>(dib.info.size());
    for (long long v : {0LL, 0LL, offBmi, static_cast<long long>(dib.info.size()), offBits,
                        static_cast<long long>(dib.bits.size()), static_cast<long long>(srcW), static_cast<long long>(srcH)})
      Put32(p, v);
    p.insert(p.end(), dib.info.begin(), dib.info.end());
    p.insert(p.end(), dib.bits.begin(), dib.bits.end());
    return Raw(114, p);
  }
  // EMR_EXTCREATEFONTINDIRECTW, selected.
  Emf& Font(DWORD handle, int height, int escapement = 0, const std::string& face = "Arial") {
    Bytes p;
    for (long long v : {static_cast<long long>(handle), static_cast<long long>(height), 0LL,
                        static_cast<long long>(escapement), 0LL, 400LL})
      Put32(p, v);
    Put32(p, 0);  // italic, underline, strikeout, charset
    Put32(p, 0);
    for (size_t i = 0; i < 32; ++i) Put16(p, i < face.size() ? face[i] : 0);
    Raw(82, p);
    return R(37, {handle});
  }
  // EMR_EXTTEXTOUTW at (x, y), no options, no advances.
  Emf& Text(int x, int y, const std::string& text) {
    Bytes p;
    for (long long v : {0, 0, 0, 0, 1}) Put32(p, v);
    Put32(p, F(1));
    Put32(p, F(1));
    Put32(p, x);
    Put32(p, y);
    Put32(p, static_cast<long long>(text.size()));
    Put32(p, 76);  // string right after the fixed part
    Put32(p, 0);
    for (int i = 0; i < 4; ++i) Put32(p, 0);
    Put32(p, 0);  // no advances
    for (char c : text) Put16(p, static_cast<unsigned char>(c));
    return Raw(84, p);
  }
  // The end-of-file record may carry the picture's palette (COLORREFs).
  Bytes Finish(const std::vector<unsigned>& palette = {}) {
    Bytes out = b;
    Put32(out, 14);
    Put32(out, 20 + 4 * static_cast<long long>(palette.size()));
    Put32(out, static_cast<long long>(palette.size()));
    Put32(out, 16);
    for (unsigned c : palette) Put32(out, c);
    Put32(out, 20 + 4 * static_cast<long long>(palette.size()));
    for (int i = 0; i < 4; ++i) out[48 + static_cast<size_t>(i)] = static_cast<BYTE>(out.size() >> (8 * i));
    for (int i = 0; i < 4; ++i) out[52 + static_cast<size_t>(i)] = static_cast<BYTE>((records + 1) >> (8 * i));
    return out;
  }

 private:
  Bytes b;
  unsigned records = 0;
};

// Placeable WMF of box (0, 0, width, height) at 96 units an inch: one unit is one pixel.
class Wmf {
 public:
  Wmf(int width, int height) : w(width), h(height) {}
  // A record of 16-bit parameters, in file order.
  Wmf& R(int function, std::initializer_list<long long> params) {
    Bytes payload;
    for (long long v : params) Put16(payload, v);
    return Raw(function, payload);
  }
  Wmf& Raw(int function, Bytes payload) {
    if (payload.size() % 2) payload.push_back(0);
    Put32(records, 3 + static_cast<long long>(payload.size() / 2));
    Put16(records, function);
    records.insert(records.end(), payload.begin(), payload.end());
    return *this;
  }
  Bytes Finish() const {
    Bytes b;
    Put32(b, 0x9AC6CDD7);
    for (long long v : {0, 0, 0, w, h, 96}) Put16(b, v);
    Put32(b, 0);
    WORD sum = 0;
    for (int i = 0; i < 10; ++i) sum ^= static_cast<WORD>(b[2 * i] | (b[2 * i + 1] << 8));
    Put16(b, sum);
    Bytes body = records;
    Put32(body, 3);
    Put16(body, 0);
    Put16(b, 1);
    Put16(b, 9);
    Put16(b, 0x300);
    Put32(b, static_cast<long long>((18 + body.size()) / 2));
    Put16(b, 16);
    Put32(b, 64);
    Put16(b, 0);
    b.insert(b.end(), body.begin(), body.end());
    return b;
  }

 private:
  int w, h;
  Bytes records;
};

}  // namespace mfbuild
