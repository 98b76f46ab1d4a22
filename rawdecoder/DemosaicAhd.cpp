// Adaptive homogeneity-directed demosaicing: every pixel is interpolated twice, once along
// rows and once along columns; both results go to CIE Lab, and per pixel the direction whose
// neighbourhood is more homogeneous in Lab wins. Work runs in overlapping 256 x 256 tiles.
#include "rawdecoder/RawProcSupport.h"
#include "rawdecoder/rawd_processing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Tile side in pixels. Tiles start every TS - 6 rows and columns, and each writes only its own
// rows and columns 3 .. TS - 4, so neighbouring tiles meet exactly: a tile at top 2 writes rows
// 5..254, and the next one, at top 252, starts writing at 255.
const int TS = 256;

const double kXyzFromSrgb[3][3] = {{0.412453, 0.357580, 0.180423},
                                   {0.212671, 0.715160, 0.072169},
                                   {0.019334, 0.119193, 0.950227}};
// D65 white point; each XYZ row is divided by its component so that white gives X = Y = Z.
const double kD65White[3] = {0.950456, 1, 1.088754};

// Shared read-only by all threads: cbrt holds the Lab f() curve for inputs 0..65535, and xyzCam
// holds the camera-to-XYZ matrix in those same units.
struct LabTables {
  std::vector<float> cbrt;
  float xyzCam[3][4];
};

// Scratch space for one thread, reused from tile to tile; direction index 0 holds the
// row-direction estimate and index 1 the column-direction one.
struct TileBuffers {
  std::vector<uint16_t> rgb;   // [2][TS][TS][3]
  std::vector<int16_t> lab;    // [2][TS][TS][3]
  std::vector<uint8_t> homo;   // [2][TS][TS]
  uint16_t* rgbAt(int d, int r, int c) { return &rgb[((static_cast<size_t>(d) * TS + r) * TS + c) * 3]; }
  int16_t* labAt(int d, int r, int c) { return &lab[((static_cast<size_t>(d) * TS + r) * TS + c) * 3]; }
  uint8_t& homoAt(int d, int r, int c) { return homo[(static_cast<size_t>(d) * TS + r) * TS + c]; }
};

// Converts camera RGB to Lab scaled by 64, so that fractions survive in int16. The fourth matrix
// column is never read, and each XYZ value is clipped to 0..65535 before it indexes the curve.
void toLab(const LabTables& t, const uint16_t rgb[3], int16_t lab[3]) {
  float xyz[3] = {0.5f, 0.5f, 0.5f};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 3; ++i) xyz[i] += t.xyzCam[i][c] * rgb[c];
  for (int i = 0; i < 3; ++i) xyz[i] = t.cbrt[rawproc::clip16(xyz[i])];
  lab[0] = static_cast<int16_t>(64 * (116 * xyz[1] - 16));
  lab[1] = static_cast<int16_t>(64 * 500 * (xyz[0] - xyz[1]));
  lab[2] = static_cast<int16_t>(64 * 200 * (xyz[1] - xyz[2]));
}

// Each pass reads one pixel further out than the previous pass wrote, so the covered area shrinks
// by one pixel per side per pass. Buffer coordinates are relative to top and left.
void processTile(rawd_context* ctx, const LabTables& tables, TileBuffers& tb, int top, int left) {
  const int height = ctx->height, width = ctx->width;
  const int dir[4] = {-1, 1, -TS, TS};

  // Green along rows (d 0) and along columns (d 1)
  for (int row = top; row < top + TS && row < height - 2; ++row) {
    // Starts at the first non-green column of the row, since green indices are odd, and steps by
    // two; c is that row's red or blue.
    int col = left + (rawd_filter_colour(ctx, row, left) & 1);
    const int c = rawd_filter_colour(ctx, row, col);
    for (; col < left + TS && col < width - 2; col += 2) {
      const uint16_t(*pix)[4] = ctx->image + static_cast<ptrdiff_t>(row) * width + col;
      // Takes the mean of the two greens plus a Laplacian of the own colour, clamped between those
      // greens. For example, greens 100 and 100, own 200 and outer 180 give (800 - 360) >> 2 =
      // 110, which is clamped to 100.
      int val = ((pix[-1][1] + pix[0][c] + pix[1][1]) * 2 - pix[-2][c] - pix[2][c]) >> 2;
      tb.rgbAt(0, row - top, col - left)[1] = static_cast<uint16_t>(rawproc::ulim(val, pix[-1][1], pix[1][1]));
      val = ((pix[-width][1] + pix[0][c] + pix[width][1]) * 2 - pix[-2 * width][c] - pix[2 * width][c]) >> 2;
      tb.rgbAt(1, row - top, col - left)[1] =
          static_cast<uint16_t>(rawproc::ulim(val, pix[-width][1], pix[width][1]));
    }
  }

  // Red and blue from colour differences, then Lab
  for (int d = 0; d < 2; ++d)
    for (int row = top + 1; row < top + TS - 1 && row < height - 3; ++row)
      for (int col = left + 1; col < left + TS - 1 && col < width - 3; ++col) {
        const uint16_t(*pix)[4] = ctx->image + static_cast<ptrdiff_t>(row) * width + col;
        uint16_t* rix = tb.rgbAt(d, row - top, col - left);
        const int own = rawd_filter_colour(ctx, row, col);
        int c = 2 - own;
        int val;
        if (c == 1) {
          c = rawd_filter_colour(ctx, row + 1, col);
          const int h = 2 - c;
          // Adds to the own green the mean colour-minus-green of the two horizontal neighbours,
          // using this direction's green from the first pass.
          val = pix[0][1] + ((pix[-1][h] + pix[1][h] - rix[-3 + 1] - rix[3 + 1]) >> 1);
          rix[h] = static_cast<uint16_t>(rawproc::clip16(val));
          val = pix[0][1] + ((pix[-width][c] + pix[width][c] - rix[-TS * 3 + 1] - rix[TS * 3 + 1]) >> 1);
        } else {
          // The missing colour sits on the four diagonals; their mean colour-minus-green is added
          // to this pixel's green.
          val = rix[1] + ((pix[-width - 1][c] + pix[-width + 1][c] + pix[width - 1][c] + pix[width + 1][c] -
                           rix[(-TS - 1) * 3 + 1] - rix[(-TS + 1) * 3 + 1] - rix[(TS - 1) * 3 + 1] -
                           rix[(TS + 1) * 3 + 1] + 1) >> 2);
        }
        rix[c] = static_cast<uint16_t>(rawproc::clip16(val));
        rix[own] = pix[0][own];
        toLab(tables, rix, tb.labAt(d, row - top, col - left));
      }

  // Homogeneity maps
  std::fill(tb.homo.begin(), tb.homo.end(), 0);
  for (int row = top + 2; row < top + TS - 2 && row < height - 4; ++row) {
    const int tr = row - top;
    for (int col = left + 2; col < left + TS - 2 && col < width - 4; ++col) {
      const int tc = col - left;
      // Squares of Lab differences reach 2 * 64000^2: beyond 32 bits, so 64-bit sums.
      uint32_t ldiff[2][4];
      uint64_t abdiff[2][4];
      for (int d = 0; d < 2; ++d) {
        const int16_t* lix = tb.labAt(d, tr, tc);
        for (int i = 0; i < 4; ++i) {
          const int16_t* n = lix + dir[i] * 3;
          ldiff[d][i] = static_cast<uint32_t>(std::abs(lix[0] - n[0]));
          const int64_t da = lix[1] - n[1], db = lix[2] - n[2];
          abdiff[d][i] = static_cast<uint64_t>(da * da + db * db);
        }
      }
      // The threshold is the smaller of each map's worst step along its own direction (left/right
      // for the row map, up/down for the column map); for example, 30 and 80 give 30.
      const uint32_t leps = std::min(std::max(ldiff[0][0], ldiff[0][1]), std::max(ldiff[1][2], ldiff[1][3]));
      const uint64_t abeps =
          std::min(std::max(abdiff[0][0], abdiff[0][1]), std::max(abdiff[1][2], abdiff[1][3]));
      // A neighbour counts only when both its L and ab differences are within the thresholds, so
      // each map scores 0..4 here.
      for (int d = 0; d < 2; ++d)
        for (int i = 0; i < 4; ++i)
          if (ldiff[d][i] <= leps && abdiff[d][i] <= abeps) ++tb.homoAt(d, tr, tc);
    }
  }

  // Choose per pixel
  for (int row = top + 3; row < top + TS - 3 && row < height - 5; ++row) {
    const int tr = row - top;
    for (int col = left + 3; col < left + TS - 3 && col < width - 5; ++col) {
      const int tc = col - left;
      int hm[2] = {0, 0};
      for (int d = 0; d < 2; ++d)
        for (int i = tr - 1; i <= tr + 1; ++i)
          for (int j = tc - 1; j <= tc + 1; ++j) hm[d] += tb.homoAt(d, i, j);
      uint16_t* out = ctx->image[static_cast<size_t>(row) * width + col];
      const uint16_t* a = tb.rgbAt(0, tr, tc);
      const uint16_t* b = tb.rgbAt(1, tr, tc);
      if (hm[0] != hm[1]) {
        const uint16_t* best = hm[1] > hm[0] ? b : a;
        for (int c = 0; c < 3; ++c) out[c] = best[c];
      } else {
        for (int c = 0; c < 3; ++c) out[c] = static_cast<uint16_t>((a[c] + b[c]) >> 1);
      }
    }
  }
}

}  // namespace

void ahd_interpolate(rawd_context* ctx) {
  // Tiles run in parallel only because, on a Bayer layout, none reads what another writes;
  // other layouts (and four colours) go to VNG, which handles any of them.
  if (!rawproc::bayerPattern(ctx)) {
    vng_interpolate(ctx);
    return;
  }
  if (ctx->opt_verbose) std::fprintf(stderr, "AHD interpolation...\n");
  LabTables tables;
  // Index i stands for i / 65535; the cube root above 0.008856 and the linear segment below it
  // form CIE Lab's f(t).
  rawproc::allocate(ctx, tables.cbrt, 0x10000, "ahd_interpolate()");
  for (int i = 0; i < 0x10000; ++i) {
    const double r = i / 65535.0;
    tables.cbrt[i] = static_cast<float>(r > 0.008856 ? std::pow(r, 1 / 3.0) : 7.787 * r + 16 / 116.0);
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      if (j < ctx->colour_count)
        for (int k = 0; k < 3; ++k) sum += kXyzFromSrgb[i][k] * ctx->rgb_from_camera[k][j] / kD65White[i];
      tables.xyzCam[i][j] = static_cast<float>(sum);
    }
  // No tile writes the first five or last five rows and columns, so they come from this border
  // fill.
  rawd_border_fill(ctx, 5);

  const int height = ctx->height, width = ctx->width;
  std::vector<int> tops, lefts;
  for (int top = 2; top < height - 5; top += TS - 6) tops.push_back(top);
  for (int left = 2; left < width - 5; left += TS - 6) lefts.push_back(left);
  // Tiles are flattened into one index so that the dynamic schedule balances them over threads; t
  // / lefts.size() picks the tile row.
  const long tiles = static_cast<long>(tops.size()) * static_cast<long>(lefts.size());
  // An image with seven or fewer rows or columns has no tile; the border fill has already covered
  // it.
  if (tiles == 0) return;

  // Tiles read only the raw sample of each pixel (which no tile changes) and write disjoint
  // interiors, so they can run in any order on any number of threads with the same result.
  bool failed = false;
#pragma omp parallel if (tiles > 1)
  {
    TileBuffers tb;
    bool ready = true;
    try {
      tb.rgb.assign(static_cast<size_t>(2) * TS * TS * 3, 0);
      tb.lab.assign(static_cast<size_t>(2) * TS * TS * 3, 0);
      tb.homo.assign(static_cast<size_t>(2) * TS * TS, 0);
    } catch (const std::bad_alloc&) {
      // A thread without buffers still reaches the worksharing loop, as OpenMP requires of every
      // thread, but skips its tiles; the failure is reported after the region.
      ready = false;
#pragma omp atomic write
      failed = true;
    }
#pragma omp for schedule(dynamic)
    for (long t = 0; t < tiles; ++t)
      if (ready) processTile(ctx, tables, tb, tops[t / lefts.size()], lefts[t % lefts.size()]);
  }
  if (failed) rawd_out_of_memory(ctx, nullptr, "ahd_interpolate()");
}
