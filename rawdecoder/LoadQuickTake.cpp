// Apple QuickTake 100: green values coded as 4-bit steps from a weighted neighbour mean, red
// and blue as 2-bit steps whose size follows the local contrast, then a horizontal sharpen
// and a 10-bit output curve.
#include "rawdecoder/BitReader.h"
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/rawd_loaders2.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace rawd_loader;

namespace {
// Room for a 480 x 640 frame plus a two-sample border on every side.
enum { kRows = 484, kCols = 644 };

// The work array with a two-sample border; positions outside it read and write a scratch
// cell so that an image larger than the camera's cannot reach past it.
class WorkArray {
 public:
  // Cells start at 0x80, so the border and any cell not yet decoded read as mid-level.
  WorkArray() : cells_(size_t(kRows) * kCols, 0x80) {}
  // Out-of-range reads see 0x80 and out-of-range writes are lost, because the scratch cell is
  // reset on every such call.
  unsigned char& operator()(int row, int col) {
    if (row < 0 || col < 0 || row >= kRows || col >= kCols) {
      scratch_ = 0x80;
      return scratch_;
    }
    return cells_[size_t(row) * kCols + col];
  }

 private:
  std::vector<unsigned char> cells_;
  unsigned char scratch_ = 0x80;
};

unsigned char Clip(int v) { return static_cast<unsigned char>(std::min(255, std::max(0, v))); }

// Maps each 8-bit work value to the 10-bit output range, from 0 at index 0 to 1023 at index 255.
const short kCurve[256] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   11,  12,  13,  14,  15,  16,  17,  18,
    19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  32,  33,  34,  35,  36,  37,
    38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  53,  54,  55,  56,
    57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  74,  75,
    76,  77,  78,  79,  80,  81,  82,  83,  84,  86,  88,  90,  92,  94,  97,  99,  101, 103,
    105, 107, 110, 112, 114, 116, 118, 120, 123, 125, 127, 129, 131, 134, 136, 138, 140, 142,
    144, 147, 149, 151, 153, 155, 158, 160, 162, 164, 166, 168, 171, 173, 175, 177, 179, 181,
    184, 186, 188, 190, 192, 195, 197, 199, 201, 203, 205, 208, 210, 212, 214, 216, 218, 221,
    223, 226, 230, 235, 239, 244, 248, 252, 257, 261, 265, 270, 274, 278, 283, 287, 291, 296,
    300, 305, 309, 313, 318, 322, 326, 331, 335, 339, 344, 348, 352, 357, 361, 365, 370, 374,
    379, 383, 387, 392, 396, 400, 405, 409, 413, 418, 422, 426, 431, 435, 440, 444, 448, 453,
    457, 461, 466, 470, 474, 479, 483, 487, 492, 496, 500, 508, 519, 531, 542, 553, 564, 575,
    587, 598, 609, 620, 631, 643, 654, 665, 676, 687, 698, 710, 721, 732, 743, 754, 766, 777,
    788, 799, 810, 822, 833, 844, 855, 866, 878, 889, 900, 911, 922, 933, 945, 956, 967, 978,
    989, 1001, 1012, 1023};
}  // namespace

void rawd_quicktake_loader(rawd_context* ctx) {
  static const short kGreenStep[16] = {-89, -60, -44, -32, -22, -15, -8, -2,
                                       2,   8,   15,  22,  32,  44,  60, 89};
  static const short kRbStep[6][4] = {{-3, -1, 1, 3},   {-5, -1, 1, 5},   {-8, -2, 2, 8},
                                      {-13, -3, 3, 13}, {-19, -4, 4, 19}, {-28, -6, 6, 28}};
  // The camera's frame is 640 x 480; a larger size in the header cannot come from it.
  if (ctx->height > kRows - 4 || ctx->width > kCols - 4) rawd_report_corrupt_data(ctx);
  // The header size is reported as corrupt when too large, then clamped so every index stays
  // inside the work array.
  const int height = std::min<int>(ctx->height, kRows - 4);
  const int width = std::min<int>(ctx->width, kCols - 4);
  WorkArray p;
  rawd_get_bits(ctx, -1);
  // Green pass. Even rows hold green at even columns from 2, and odd rows at odd columns from 3.
  // Each value is the quarter-weighted up-left, twice up-right and two-left neighbours plus a
  // 4-bit step. Neighbours of 128 with code 15 give 128 + 89 = 217.
  for (int row = 2; row < height + 2; ++row) {
    int col = 2 + (row & 1);
    int v = 0;
    for (; col < width + 2; col += 2) {
      v = ((p(row - 1, col - 1) + 2 * p(row - 1, col + 1) + p(row, col - 2)) >> 2) +
          kGreenStep[rawd_get_bits(ctx, 4)];
      const unsigned char g = Clip(v);
      p(row, col) = g;
      v = g;
      // Near the left edge, the value is copied into border cells so that later rows find left and
      // up-left neighbours.
      if (col < 4) p(row, col - 2) = p(row + 1, 1 - (row & 1)) = g;
      // The first row copies its greens into row 1, giving row 3 its up-left and up-right
      // neighbours.
      if (row == 2) p(row - 1, col + 1) = p(row - 1, col + 3) = g;
    }
    // After the loop, col is one step past the last green. Storing the last value there gives the
    // next row's final up-right neighbour.
    p(row, col) = static_cast<unsigned char>(v);
  }
  // Red/blue pass. rb 0 fills even rows and rb 1 fills odd rows, each at the non-green columns.
  // The prediction is the mean of the same-colour samples two up and two left.
  for (int rb = 0; rb < 2; ++rb)
    for (int row = 2 + rb; row < height + 2; row += 2)
      for (int col = 3 - (row & 1); col < width + 2; col += 2) {
        const int a = p(row - 2, col), b = p(row, col - 2), c = p(row - 2, col - 2);
        int sharp = 2;
        if (row >= 4 && col >= 4) {
          const int s = std::abs(a - b) + std::abs(a - c) + std::abs(b - c);
          // The contrast between the three same-colour neighbours picks the step row. For a = 100,
          // b = 110, c = 105, s = 10 + 5 + 5 = 20, which gives row 3 with steps ±3 and ±13. Within
          // two samples of the top or left edge, row 2 is used.
          sharp = s < 4 ? 0 : s < 8 ? 1 : s < 16 ? 2 : s < 32 ? 3 : s < 48 ? 4 : 5;
        }
        const unsigned char v = Clip(((a + b) >> 1) + kRbStep[sharp][rawd_get_bits(ctx, 2)]);
        p(row, col) = v;
        // Edge values are also copied into the border, where the next same-colour sample looks for
        // its neighbours.
        if (row < 4) p(row - 2, col + 2) = v;
        if (col < 4) p(row + 2, col - 2) = v;
      }
  // Horizontal sharpen of the non-green cells: (left + 4*self + right) / 2 - 256. A flat 128 gives
  // (128 + 512 + 128) / 2 - 256 = 128, so it is unchanged.
  for (int row = 2; row < height + 2; ++row)
    for (int col = 3 - (row & 1); col < width + 2; col += 2)
      p(row, col) = Clip(((p(row, col - 1) + 4 * p(row, col) + p(row, col + 1)) >> 1) - 256);
  // The border is dropped, and each cell is passed through kCurve.
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) Place(ctx, row, col, unsigned(kCurve[p(row + 2, col + 2)]));
  // Matches kCurve's largest entry.
  ctx->saturation_level = 1023;
}
