// Device-independent bitmaps inside metafile records.
#include <algorithm>

#include "imagecodecs/CodecGuards.h"
#include "imagecodecs/CxRasterWMFPlayer.h"

namespace {

// The most pixels one record's picture may unpack to (a 4000 x 4000 picture).
constexpr unsigned long long kMaxDibPixels = 16ULL * 1000 * 1000;

// Position and width of a channel mask's bits.
struct Channel {
  // Bit offset of the mask's lowest set bit, and the length of the run of set bits that starts
  // there. Both stay 0 for a zero mask, and Get then returns 0.
  int shift = 0;
  int bits = 0;
  explicit Channel(DWORD mask) {
    if (!mask) return;
    while (!((mask >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1)) ++bits;
  }
  BYTE Get(DWORD v) const {
    if (bits == 0) return 0;
    const DWORD raw = (v >> shift) & ((bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1));
    // Channels of 8 bits or more keep their top 8 bits. Narrower ones are stretched to 0..255:
    // with 6 bits, a raw 63 gives 63*255/63 = 255 and a raw 32 gives 129.
    if (bits >= 8) return static_cast<BYTE>(raw >> (bits - 8));
    return static_cast<BYTE>(raw * 255 / ((1u << bits) - 1));
  }
};

// Run-length coded rows (8 or 4 bits a pixel), stored from the bottom: palette indices of
// the picture from its top row; pixels the code skips keep index 0.
std::vector<BYTE> UnpackRle(const BYTE* bits, size_t bytes, long long width, long long height, bool nibbles) {
  // Every pixel starts at index 0, so rows that end early or are skipped by a delta show palette
  // entry 0.
  std::vector<BYTE> out(static_cast<size_t>(width * height), 0);
  long long x = 0, row = 0;  // row counted from the bottom
  const auto put = [&](BYTE index) {
    // Pixels past the right edge or above the top are dropped but still advance x. A run longer
    // than the row therefore never spills into the next row.
    if (x < width && row < height) out[static_cast<size_t>((height - 1 - row) * width + x)] = index;
    ++x;
  };
  size_t i = 0;
  // Each step reads a pair. A non-zero first byte repeats the second byte that many times. A zero
  // first byte makes the second an escape: 0 ends the line, 1 ends the picture, 2 is a delta, and
  // a larger value starts a literal run of that many pixels.
  while (i + 1 < bytes && row < height) {
    const BYTE count = bits[i], value = bits[i + 1];
    i += 2;
    if (count > 0) {
      // In 4-bit coding the value holds two indices used in turn, high nibble first. For example,
      // count 3 with value 0x12 gives 1, 2, 1.
      for (unsigned k = 0; k < count && x < width; ++k) put(nibbles ? static_cast<BYTE>(k % 2 ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      // A delta needs two more bytes, a step right and a step up. If they are missing, decoding
      // ends.
      if (i + 1 >= bytes) break;
      x += bits[i];
      row += bits[i + 1];
      i += 2;
    } else {
      // A literal run of n pixels takes n bytes, or (n+1)/2 bytes for nibbles. A run that would
      // read past the data ends decoding.
      const size_t stored = nibbles ? (value + 1) / 2 : value;
      if (stored > bytes - i) break;
      for (unsigned k = 0; k < value; ++k) {
        const BYTE b = bits[i + (nibbles ? k / 2 : k)];
        put(nibbles ? static_cast<BYTE>(k % 2 ? b & 0x0F : b >> 4) : b);
      }
      // For example, a 3-pixel 8-bit run stores 3 bytes but advances i by 4.
      i += (stored + 1) & ~size_t{1};  // runs end on a 16-bit boundary
    }
  }
  return out;
}

}  // namespace

// Reduces a picture to the mean of its red, green and blue channels. The divisor is at least 1, so
// an empty picture gives black.
COLORREF AverageColour(const GdiBitmap& pattern) {
  unsigned long long sum[3] = {0, 0, 0};
  for (COLORREF c : pattern.pixels) {
    sum[0] += GetRValue(c);
    sum[1] += GetGValue(c);
    sum[2] += GetBValue(c);
  }
  const size_t n = std::max<size_t>(1, pattern.pixels.size());
  return RGB(static_cast<BYTE>(sum[0] / n), static_cast<BYTE>(sum[1] / n), static_cast<BYTE>(sum[2] / n));
}

// Unpacks a header, colour table and bits into top-down COLORREF pixels in out, and sets bottomUp
// from the sign of the stored height. Every false return happens before out is touched; the sizes,
// depths and compressions it does not take all return false.
bool ReadMetafileDib(const BYTE* info, size_t infoBytes, const BYTE* bits, size_t bitsBytes, DWORD usage,
                     const std::vector<COLORREF>& palette, GdiBitmap& out, bool& bottomUp) {
  if (!info || infoBytes < 12) return false;
  const DWORD headerSize = codecguard::Le32(info);
  long long width = 0, height = 0;
  unsigned depth = 0;
  DWORD compression = 0, used = 0;
  size_t tableAt = headerSize, entryBytes = 4;
  // A 12-byte header holds 16-bit sizes and 3-byte colour entries. It has no compression or
  // colours-used fields, so both stay 0.
  if (headerSize == 12) {
    width = codecguard::Le16(info + 4);
    height = codecguard::Le16(info + 6);
    depth = codecguard::Le16(info + 10);
    entryBytes = 3;
  } else {
    if (headerSize < 40 || headerSize > infoBytes) return false;
    width = static_cast<LONG>(codecguard::Le32(info + 4));
    height = static_cast<LONG>(codecguard::Le32(info + 8));
    depth = codecguard::Le16(info + 14);
    compression = codecguard::Le32(info + 16);
    used = codecguard::Le32(info + 32);
  }
  // A positive height marks rows stored bottom-up. A negative one means top-down and is made
  // positive for the size checks.
  bottomUp = height > 0;
  height = height < 0 ? -height : height;
  // The product is taken in 64 bits, so two large sides cannot wrap before the comparison.
  if (width <= 0 || height <= 0 || static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) > kMaxDibPixels)
    return false;
  // The default masks are 5-5-5 for 16 bits and 8-8-8 for 32 bits; compression 3 replaces them.
  DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (depth == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
  }
  if (compression == 3 && (depth == 16 || depth == 32)) {
    // The masks follow a plain header, or sit inside a longer one.
    if (headerSize < 52 && headerSize != 40) return false;
    if (52 > infoBytes) return false;
    for (int i = 0; i < 3; ++i) masks[i] = codecguard::Le32(info + 40 + 4 * i);
    if (headerSize == 40) tableAt = 52;
  } else if (compression != 0 && !(compression == 1 && depth == 8) && !(compression == 2 && depth == 4)) {
    return false;  // embedded JPEG/PNG pictures are not unpacked here
  }
  std::vector<COLORREF> colours;
  if (depth <= 8) {
    if (depth != 1 && depth != 4 && depth != 8) return false;
    // Colours-used limits the table, and the table is cut again to what the info block holds. For
    // example, used 0 at 4 bits gives 16 entries.
    size_t count = used ? std::min<size_t>(used, 1u << depth) : (1u << depth);
    // With usage 1, each entry is a 16-bit index into the player's palette, and an index past its
    // end gives black. Otherwise entries are stored blue, green, red.
    const size_t each = usage == 1 ? 2 : entryBytes;
    if (tableAt > infoBytes) return false;
    count = std::min(count, (infoBytes - tableAt) / each);
    for (size_t i = 0; i < count; ++i) {
      const BYTE* q = info + tableAt + i * each;
      if (usage == 1) {
        const size_t index = codecguard::Le16(q);
        colours.push_back(index < palette.size() ? palette[index] : RGB(0, 0, 0));
      } else {
        colours.push_back(RGB(q[2], q[1], q[0]));
      }
    }
    // Padding the table to 2^depth entries with black lets every index the bits can hold be looked
    // up without a bounds check.
    colours.resize(1u << depth, RGB(0, 0, 0));
  } else if (depth != 16 && depth != 24 && depth != 32) {
    return false;
  }
  if (compression == 1 || compression == 2) {
    // Run-length pictures are taken only when they have bits and are stored bottom-up.
    if (!bits || !bottomUp) return false;
    const std::vector<BYTE> indices = UnpackRle(bits, bitsBytes, width, height, compression == 2);
    out.width = static_cast<LONG>(width);
    out.height = static_cast<LONG>(height);
    out.pixels.resize(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) out.pixels[i] = colours[indices[i] & ((1u << depth) - 1)];
    return true;
  }
  // Rows are padded to whole 32-bit words: 3 pixels at 24 bits take 9 bytes, padded to 12.
  const unsigned long long stride = ((static_cast<unsigned long long>(width) * depth + 31) / 32) * 4;
  if (!bits || stride * static_cast<unsigned long long>(height) > bitsBytes) return false;
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  out.width = static_cast<LONG>(width);
  out.height = static_cast<LONG>(height);
  out.pixels.assign(static_cast<size_t>(width * height), 0);
  // A 32-bit picture without masks keeps its fourth byte as alpha, for blending records.
  const bool keepAlpha = depth == 32 && compression == 0;
  if (keepAlpha) out.alpha.assign(out.pixels.size(), 0);
  for (long long row = 0; row < height; ++row) {
    const BYTE* line = bits + static_cast<size_t>(row) * stride;
    // Stored rows are placed so that out.pixels always runs top-down.
    const long long y = bottomUp ? height - 1 - row : row;
    COLORREF* dst = &out.pixels[static_cast<size_t>(y * width)];
    for (long long x = 0; x < width; ++x) {
      switch (depth) {
        // 1-bit rows keep the leftmost pixel in the high bit, and 4-bit rows keep it in the high
        // nibble.
        case 1: dst[x] = colours[(line[x / 8] >> (7 - x % 8)) & 1]; break;
        case 4: dst[x] = colours[(line[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F]; break;
        case 8: dst[x] = colours[line[x]]; break;
        case 16: {
          const DWORD v = codecguard::Le16(line + 2 * x);
          dst[x] = RGB(red.Get(v), green.Get(v), blue.Get(v));
          break;
        }
        case 24: dst[x] = RGB(line[3 * x + 2], line[3 * x + 1], line[3 * x]); break;
        default: {
          const DWORD v = codecguard::Le32(line + 4 * x);
          dst[x] = RGB(red.Get(v), green.Get(v), blue.Get(v));
          if (keepAlpha) out.alpha[static_cast<size_t>(y * width + x)] = static_cast<BYTE>(v >> 24);
          break;
        }
      }
    }
  }
  return true;
}
