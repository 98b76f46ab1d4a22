// A big picture has tens of millions of pixels to turn round, a byte at a time about three
// times slower than sixteen pixels to a few byte shuffles where the processor has them.
#include "imagecodecs/RgbToBgr.h"

#if defined(__x86_64__)
#include <tmmintrin.h>
#define QF_RGB_TO_BGR_SHUFFLE 1
#endif

namespace {

void CopyScalar(const BYTE* in, BYTE* out, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i, in += 3, out += 3) {
    const BYTE red = in[0], green = in[1], blue = in[2];  // all read first: in may be out
    out[0] = blue;
    out[1] = green;
    out[2] = red;
  }
}

#ifdef QF_RGB_TO_BGR_SHUFFLE

// Sixteen pixels are three 16-byte vectors in and out. masks[k][v] picks, for each byte of
// output vector k, the byte of input vector v it takes (-128: none, a zero to be or'ed).
struct ShuffleMasks {
  alignas(16) signed char masks[3][3][16];
};

constexpr ShuffleMasks MakeShuffleMasks() {
  ShuffleMasks m{};
  for (int k = 0; k < 3; ++k) {
    for (int v = 0; v < 3; ++v) {
      for (int j = 0; j < 16; ++j) {
        const int out = 16 * k + j;
        const int in = out - out % 3 + 2 - out % 3;  // the same pixel's byte, red and blue exchanged
        m.masks[k][v][j] = static_cast<signed char>(in / 16 == v ? in % 16 : -128);
      }
    }
  }
  return m;
}

constexpr ShuffleMasks kShuffle = MakeShuffleMasks();

__m128i Mask(int k, int v) { return _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffle.masks[k][v])); }

__attribute__((target("ssse3"))) void CopyShuffled(const BYTE* in, BYTE* out, size_t pixels) {
  size_t i = 0;
  for (; i + 16 <= pixels; i += 16, in += 48, out += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
    const __m128i first = _mm_or_si128(_mm_shuffle_epi8(a, Mask(0, 0)), _mm_shuffle_epi8(b, Mask(0, 1)));
    const __m128i second = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, Mask(1, 0)), _mm_shuffle_epi8(b, Mask(1, 1))),
                                        _mm_shuffle_epi8(c, Mask(1, 2)));
    const __m128i third = _mm_or_si128(_mm_shuffle_epi8(b, Mask(2, 1)), _mm_shuffle_epi8(c, Mask(2, 2)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), third);
  }
  CopyScalar(in, out, pixels - i);
}

bool HasShuffle() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

#endif

}  // namespace

void CopyRgbToBgr(const BYTE* in, BYTE* out, size_t pixels) {
#ifdef QF_RGB_TO_BGR_SHUFFLE
  if (HasShuffle()) {
    CopyShuffled(in, out, pixels);
    return;
  }
#endif
  CopyScalar(in, out, pixels);
}
