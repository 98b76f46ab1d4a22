// Dithering of any image to 1-bit black and white, by error diffusion or by a threshold
// matrix.
#include "imagecodecs/PixelOpsCommon.h"

namespace {

// Threshold matrix for method 1, read as [y % 4][x % 4] and compared with a level of 0..16 derived
// from the grey value.
const BYTE kOrdered4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Threshold matrix for method 8, read column first as [x % 8][y % 8] and compared with the grey
// value shifted down to 0..63.
const BYTE kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// Threshold matrix for method 9, read column first as [x % 16][y % 16] and compared directly with
// the 0..255 grey value.
const BYTE kMatrix16[16][16] = {
    {1, 235, 59, 219, 15, 231, 55, 215, 2, 232, 56, 216, 12, 228, 52, 212},
    {129, 65, 187, 123, 143, 79, 183, 119, 130, 66, 184, 120, 140, 76, 180, 116},
    {33, 193, 17, 251, 47, 207, 31, 247, 34, 194, 18, 248, 44, 204, 28, 244},
    {161, 97, 145, 81, 175, 111, 159, 95, 162, 98, 146, 82, 172, 108, 156, 92},
    {9, 225, 49, 209, 5, 239, 63, 223, 10, 226, 50, 210, 6, 236, 60, 220},
    {137, 73, 177, 113, 133, 69, 191, 127, 138, 74, 178, 114, 134, 70, 188, 124},
    {41, 201, 25, 241, 37, 197, 21, 255, 42, 202, 26, 242, 38, 198, 22, 252},
    {169, 105, 153, 89, 165, 101, 149, 85, 170, 106, 154, 90, 166, 102, 150, 86},
    {3, 233, 57, 217, 13, 229, 53, 213, 0, 234, 58, 218, 14, 230, 54, 214},
    {131, 67, 185, 121, 141, 77, 181, 117, 128, 64, 186, 122, 142, 78, 182, 118},
    {35, 195, 19, 249, 45, 205, 29, 245, 32, 192, 16, 250, 46, 206, 30, 246},
    {163, 99, 147, 83, 173, 109, 157, 93, 160, 96, 144, 80, 174, 110, 158, 94},
    {11, 227, 51, 211, 7, 237, 61, 221, 8, 224, 48, 208, 4, 238, 62, 222},
    {139, 75, 179, 115, 135, 71, 189, 125, 136, 72, 176, 112, 132, 68, 190, 126},
    {43, 203, 27, 243, 39, 199, 23, 253, 40, 200, 24, 240, 36, 196, 20, 254},
    {171, 107, 155, 91, 167, 103, 151, 87, 168, 104, 152, 88, 164, 100, 148, 84}};

// One neighbour of an error-diffusion kernel: offsets and weight.
struct Tap {
  // Column offset of the neighbour from the current pixel.
  int dx;
  // Row offset; no tap here is negative, so error never goes back to a row already finished.
  int dy;
  int weight;
};

// Room for 16 taps, of which only the first count are used; each tap receives error * weight /
// divisor.
struct DiffusionKernel {
  int divisor;
  int count;
  Tap taps[16];
};

// In every kernel below the weights add up to the divisor (7 + 3 + 5 + 1 = 16 here), so the whole
// error is passed on, less what integer division drops. Each tap with dy 0 has a positive dx, so
// error only reaches pixels the raster scan has not yet thresholded.
const DiffusionKernel kFloyd = {16, 4, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
const DiffusionKernel kBurkes = {
    32, 7, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}};
const DiffusionKernel kStucki = {42, 12, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4},
                                          {2, 1, 2}, {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}}};
const DiffusionKernel kJarvis = {48, 12, {{1, 0, 7}, {2, 0, 5}, {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5},
                                          {2, 1, 3}, {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1}}};
const DiffusionKernel kSierra = {32, 10, {{1, 0, 5}, {2, 0, 3}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4},
                                          {2, 1, 2}, {-1, 2, 2}, {0, 2, 3}, {1, 2, 2}}};
const DiffusionKernel kStevensonArce = {200, 12, {{2, 0, 32}, {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30},
                                                  {3, 1, 16}, {-2, 2, 12}, {0, 2, 26}, {2, 2, 12},
                                                  {-3, 3, 5}, {-1, 3, 12}, {1, 3, 12}, {3, 3, 5}}};

// Method numbers 2..6 pick their own kernel; every other value gets the 4-tap kernel, which
// DitherToBW uses for method 0.
const DiffusionKernel* KernelOf(DWORD method) {
  switch (method) {
    case 2: return &kBurkes;
    case 3: return &kStucki;
    case 4: return &kJarvis;
    case 5: return &kSierra;
    case 6: return &kStevensonArce;
    default: return &kFloyd;
  }
}

// The 4 x 4 Bayer matrix on the 0..255 scale, built by bit interleaving.
void BuildBayer4(BYTE out[4][4]) {
  // p walks the 16 cells row by row, with u as the column and v as the row. Each pass appends two
  // bits taken from the low bits of u ^ v and u. After two passes u and v are 0, so the last two
  // passes only multiply by 16, and every value is a multiple of 16 in 0..240. Example p = 1 (u 1,
  // v 0): 3, then 12, 48, 192.
  for (int p = 0; p < 16; ++p) {
    unsigned u = static_cast<unsigned>(p % 4), v = static_cast<unsigned>(p / 4), value = 0;
    for (int i = 0; i < 4; ++i) {
      value = value * 4 + 2 * ((u ^ v) & 1) + (u & 1);
      u >>= 1;
      v >>= 1;
    }
    out[p / 4][p % 4] = static_cast<BYTE>(value);
  }
}

}  // namespace

// The image is replaced by a 1-bit one. Methods 1, 7, 8 and 9 compare each grey value with a tiled
// matrix, methods 0 and 2..6 diffuse the thresholding error to neighbours, and values above 9 act
// as 0.
bool CxRaster::DitherToBW(DWORD method) {
  if (!IsValid()) return false;
  // A 1-bit image is returned unchanged, whatever the method.
  if (GetBpp() == 1) return true;
  if (method > 9) method = 0;
  // Without the grey image the indices below would mean nothing.
  if (!ConvertToGray()) return false;

  CxRaster bw;
  if (!MakeTemporaryImage(*this, bw, 1)) return false;
  BYTE bayer4[4][4];
  BuildBayer4(bayer4);
  const bool ordered = method == 1 || method == 7 || method == 8 || method == 9;
  // The kernel is fetched for the ordered methods too, but it is then never read.
  const DiffusionKernel& kernel = *KernelOf(method);
  const LONG width = GetWidth();
  const LONG height = GetHeight();

  for (LONG y = 0; y < height; ++y) {
    // When RowProgress returns true the loop stops early, and the rows converted so far are still
    // transferred.
    if (RowProgress(*this, y, height)) break;
    // Diffusion writes its error into these grey rows of the image itself, so row[x] already
    // includes the error pushed on by earlier pixels.
    BYTE* row = RowAt(y);
    for (LONG x = 0; x < width; ++x) {
      const int g = row[x];
      if (ordered) {
        bool white = false;
        switch (method) {
          case 1: {
            // level runs 0..16 and reaches 16 only at g = 255, which is forced white. Example g =
            // 128: 2048 / 255 = 8, so the cell is white where its matrix entry is below 8.
            const int level = g * 16 / 255;
            white = level == 16 || kOrdered4[y % 4][x % 4] < level;
            break;
          }
          // bayer4 holds multiples of 16 up to 240, so 0 always prints black and 255 always prints
          // white.
          case 7: white = g > bayer4[y % 4][x % 4]; break;
          case 8: {
            // q runs 0..63, and grey values 0..3 give q = 0, which is always black.
            const int q = g >> 2;
            white = q != 0 && q >= kBayer8[x % 8][y % 8];
            break;
          }
          default:
            // The matrix holds 255 once: full white must still print white there.
            white = g == 255 || kMatrix16[x % 16][y % 16] < g;
            break;
        }
        bw.WritePixelIndex(x, y, white ? 1 : 0);
        continue;
      }
      // Values 129..255 print white. The error is what the chosen output misses: g = 200 gives
      // -55, and under the 4-tap kernel the right neighbour gets -55 * 7 / 16 = -24, since
      // division truncates towards zero.
      const bool white = g >= 129;
      const int error = white ? g - 255 : g;
      bw.WritePixelIndex(x, y, white ? 1 : 0);
      for (int i = 0; i < kernel.count; ++i) {
        const Tap& t = kernel.taps[i];
        const LONG nx = x + t.dx, ny = y + t.dy;
        // Taps that fall past the left, right or bottom edge are dropped, so error near the border
        // is partly lost.
        if (!IsInside(nx, ny)) continue;
        BYTE& v = RowAt(ny)[nx];
        v = ClampByte(v + error * t.weight / kernel.divisor);
      }
    }
  }
  // Index 0 is black and index 1 is white, matching the indices written above.
  bw.SetPaletteColor(0, 0, 0, 0, 0);
  bw.SetPaletteColor(1, 255, 255, 255, 0);
  return Transfer(bw, false);
}
