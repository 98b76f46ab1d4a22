// The oldest Canon model's 10-bit packed rows, with its own black level, row gains, white
// balance and colour matrix choice.
#include "rawdecoder/rawd_loaders3.h"

#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/RawNumbers.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using rawd_loader::Place;
using rawd_loader::Placed;

namespace {

// Gains indexed by row modulo 4 and column parity, applied as value * gain >> 9 in ApplyGains; for
// example, 1141 scales by about 2.23.
const int16_t kRowGain[4][2] = {{1141, 1145}, {1128, 1109}, {1178, 1149}, {1128, 1109}};
// Colour temperature and the four gains of the fixed white balance.
const int16_t kFixedBalance[4][5] = {
    {667, 358, 397, 565, 452}, {731, 390, 367, 499, 517}, {1119, 396, 348, 448, 537}, {1399, 485, 431, 508, 688}};
// One 3x4 matrix per white-balance case picked in ChooseMatrix, stored scaled by 1024.
const int16_t kMatrices[6][12] = {
    {-190, 702, -1878, 2390, 1861, -1349, 905, -393, -432, 944, 2617, -2105},
    {-1203, 1715, -1136, 1648, 1388, -876, 267, 245, -1641, 2153, 3921, -3409},
    {-615, 1127, -1563, 2075, 1437, -925, 509, 3, -756, 1268, 2519, -2007},
    {-190, 702, -1886, 2398, 2153, -1641, 763, -251, -452, 964, 3040, -2528},
    {-190, 702, -1878, 2390, 1861, -1349, 905, -393, -432, 944, 2617, -2105},
    {-807, 1319, -1785, 2297, 1388, -876, 769, -257, -230, 742, 2067, -1555}};

constexpr int kRowBufferBytes = 1120;  // 112 groups of 10 bytes: 896 samples

// Reads the packed rows (interlaced: even rows first, then odd) and returns the black
// level measured in the masked columns.
int ReadRows(rawd_context* ctx) {
  const int height = ctx->height, width = ctx->width;
  // Samples are decoded from a fixed 1120-byte buffer, so at most 896 columns per row are used
  // whatever raw_width says.
  const int raw_width = std::min<int>(ctx->raw_width, kRowBufferBytes * 8 / 10);
  // Five bytes hold four 10-bit samples; the buffer is at least 1120 bytes plus 10, and it is
  // zero-filled before each read, so decoding past a short row reads zeros.
  const size_t row_bytes = size_t(ctx->raw_width) * 5 / 4;
  std::vector<unsigned char> data(std::max<size_t>(row_bytes, kRowBufferBytes) + 10);
  uint64_t black = 0;
  unsigned pixel[kRowBufferBytes * 8 / 10];
  for (int irow = 0, row = 0; irow < height; ++irow) {
    if (irow && rawd_loader::StreamEnded(ctx)) break;
    std::fill(data.begin(), data.end(), 0);
    const int got = ctx->io_ops->read(ctx->io_stream, data.data(), 1, int(row_bytes));
    if (got < int(row_bytes)) rawd_report_corrupt_data(ctx);
    unsigned* pix = pixel;
    for (const unsigned char* dp = data.data(); dp < data.data() + kRowBufferBytes; dp += 10, pix += 8) {
      // Each 10-byte group holds eight samples: bytes 0, 2, 3, 4 and 5 to 8 give the high eight
      // bits, byte 1 gives the low two bits of the first four from its top bits down, and byte 9
      // gives those of the last four from its bottom bits up.
      pix[0] = (dp[0] << 2) + (dp[1] >> 6);
      pix[1] = (dp[2] << 2) + (dp[1] >> 4 & 3);
      pix[2] = (dp[3] << 2) + (dp[1] >> 2 & 3);
      pix[3] = (dp[4] << 2) + (dp[1] & 3);
      pix[4] = (dp[5] << 2) + (dp[9] & 3);
      pix[5] = (dp[6] << 2) + (dp[9] >> 2 & 3);
      pix[6] = (dp[7] << 2) + (dp[9] >> 4 & 3);
      pix[7] = (dp[8] << 2) + (dp[9] >> 6);
    }
    for (int col = 0; col < std::min(width, raw_width); ++col) Place(ctx, row, col, pixel[col]);
    for (int col = width; col < raw_width; ++col) black += pixel[col];
    // Rows are stored interlaced: the target row steps by two and restarts at 1 once it passes
    // height; for example, height 5 places rows 0, 2, 4, 1, 3.
    if ((row += 2) > height) row = 1;
  }
  // The result is the mean of the samples right of the visible width over all rows, less 4.
  if (ctx->raw_width > width && height) return int(black / (uint64_t(ctx->raw_width - width) * height)) - 4;
  return 0;
}

void ApplyGains(rawd_context* ctx, int black) {
  for (int row = 0; row < ctx->height; ++row)
    for (int col = 0; col < ctx->width; ++col) {
      // Black is subtracted and floored at 0 before the gain: for example, 500 - 100 = 400 at gain
      // 1141 gives 400 * 1141 >> 9 = 891.
      const int v = std::max(Placed(ctx, row, col) - black, 0);
      Place(ctx, row, col, unsigned(v * kRowGain[row & 3][col & 1] >> 9) & 0xFFFF);
    }
}

void FixedWhiteBalance(rawd_context* ctx) {
  // The fixed temperature 1311 lies between table rows with 1119 and 1399, so the loops end with
  // lo = 2 and hi = 3, and frac = 192 / 280 ≈ 0.686.
  const int temp = 1311;
  int lo = 3, hi = 0;
  while (lo > 0 && kFixedBalance[lo][0] > temp) --lo;
  while (hi < 3 && kFixedBalance[hi][0] < temp) ++hi;
  const double frac =
      lo == hi ? 0 : double(temp - kFixedBalance[lo][0]) / (kFixedBalance[hi][0] - kFixedBalance[lo][0]);
  // Each multiplier is the reciprocal of the gain interpolated linearly between the two rows.
  for (int i = 0; i < 4; ++i)
    ctx->preset_multipliers[i] =
        float(1.0 / (frac * kFixedBalance[hi][i + 1] + (1 - frac) * kFixedBalance[lo][i + 1]));
}

// Whether a block's red-green ratio pair fits the expected colour: 0 fits, 1 fits after a
// correction (r[0] adjusted), 2 rejected.
int ColourCheck(const rawd_context* ctx, int r[2], int margin) {
  bool clipped = false;
  if (ctx->flash_used) {
    if (r[1] < -104) r[1] = -104, clipped = true;
    if (r[1] > 12) r[1] = 12, clipped = true;
  } else {
    if (r[1] < -264 || r[1] > 461) return 2;
    if (r[1] < -50) r[1] = -50, clipped = true;
    if (r[1] > 307) r[1] = 307, clipped = true;
  }
  // The expected r[0] is linear in r[1], with a different slope from 197 up when no flash was
  // used; for example, r[1] = 100 gives -38 - (39800 >> 10) = -76.
  const int target = (ctx->flash_used || r[1] < 197) ? -38 - (398 * r[1] >> 10) : -123 + (48 * r[1] >> 10);
  // A fit needs r[0] between margin below and 20 above the target, with r[1] left unclipped.
  if (target - margin <= r[0] && r[0] <= target + 20 && !clipped) return 0;
  int miss = target - r[0];
  // A miss of four margins or more rejects the block; a smaller miss is clamped to [-20, margin],
  // which pulls r[0] to the nearer edge of the accepted band.
  if (std::abs(miss) >= margin * 4) return 2;
  miss = std::min(std::max(miss, -20), margin);
  r[0] = target - miss;
  return 1;
}

void AutoWhiteBalance(rawd_context* ctx) {
  // Exposure is rounded to an int; margin is 150 below 10, 20 above 12 and otherwise 280 - 20v
  // (for example, 11 gives 60), and it is 80 whenever flash was used.
  const int v = rawnum::saturate<int>(ctx->canon_exposure + 0.5);
  int margin = v < 10 ? 150 : v > 12 ? 20 : 280 - 20 * v;
  if (ctx->flash_used) margin = 80;
  double total[2][8] = {};
  int count[2] = {};
  // Blocks of 2 columns by 4 rows are sampled, starting 14 rows in and 10 columns in; test[0..3]
  // takes the top 2x2 cell and test[4..7] the bottom one, each indexed by filter colour.
  for (int row = 14; row < ctx->height - 14; row += 4)
    for (int col = 10; col < ctx->width; col += 2) {
      int test[8] = {};
      for (int i = 0; i < 8; ++i) {
        const int r = row + (i >> 1), c = col + (i & 1);
        test[(i & 4) + rawd_filter_colour(ctx, r, c)] = Placed(ctx, r, c);
      }
      bool usable = true;
      // A block is used only if every sample lies in 150..1500 and the two cells agree within 50
      // for each colour.
      for (int i = 0; i < 8; ++i) usable = usable && test[i] >= 150 && test[i] <= 1500;
      for (int i = 0; i < 4; ++i) usable = usable && std::abs(test[i] - test[i + 4]) <= 50;
      if (!usable) continue;
      int ratio[2][2], stat[2];
      for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j)
          ratio[i][j] = (test[i * 4 + j * 2 + 1] - test[i * 4 + j * 2]) * 1024 / test[i * 4 + j * 2];
        stat[i] = ColourCheck(ctx, ratio[i], margin);
      }
      // st is 0 when both cells fit and 1 when either needed correction; corrected cells get their
      // odd colours rebuilt from the adjusted ratio, and the two kinds are totalled apart.
      const int st = stat[0] | stat[1];
      if (st > 1) continue;
      for (int i = 0; i < 2; ++i)
        if (stat[i])
          for (int j = 0; j < 2; ++j)
            test[i * 4 + j * 2 + 1] = test[i * 4 + j * 2] * (1024 + ratio[i][j]) >> 10;
      for (int i = 0; i < 8; ++i) total[st][i] += test[i];
      ++count[st];
    }
  if (!(count[0] | count[1])) return;
  // Corrected blocks are used only when they outnumber uncorrected ones by more than 200 to one.
  const int st = count[0] * 200.0 < count[1] ? 1 : 0;
  for (int i = 0; i < 4; ++i) {
    const double sum = total[st][i] + total[st][i + 4];
    // Each multiplier is the reciprocal of a colour's sum over both cells; a colour with no sum
    // keeps its earlier value.
    if (sum > 0) ctx->camera_multipliers[i] = float(1.0 / sum);
  }
}

void ChooseMatrix(rawd_context* ctx) {
  const float* mul = ctx->preset_multipliers;
  // Ratios of the fixed preset multipliers pick the matrix, defaulting to the first; flash always
  // picks the last.
  const double mc = mul[1] / mul[2], yc = mul[3] / mul[2];
  int t = 0;
  if (mc > 1 && mc <= 1.28 && yc < 0.8789) t = 1;
  if (mc > 1.28 && mc <= 2) t = yc < 0.8789 ? 3 : yc <= 2 ? 4 : 0;
  if (ctx->flash_used) t = 5;
  ctx->raw_colour_only = 0;
  // The colour count is clamped to 0..4 so the column index stays within each 4-entry matrix row.
  const int colours = std::min(std::max(ctx->colour_count, 0), 4);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < colours; ++c) ctx->rgb_from_camera[r][c] = kMatrices[t][r * 4 + c] / 1024.0f;
}

}  // namespace

void rawd_canon_600_loader(rawd_context* ctx) {
  // Order matters: ApplyGains needs the measured black, and ChooseMatrix reads the preset
  // multipliers that FixedWhiteBalance sets.
  const int black = ReadRows(ctx);
  ApplyGains(ctx, black);
  FixedWhiteBalance(ctx);
  AutoWhiteBalance(ctx);
  ChooseMatrix(ctx);
  // Saturation is the 10-bit maximum after black removal and the smallest row gain, 1109; for
  // example, black 60 gives 963 * 1109 >> 9 = 2085. black_level is set to 0 because black was
  // already subtracted.
  ctx->saturation_level = uint32_t(std::max(0, (1023 - black) * 1109 >> 9));
  ctx->black_level = 0;
}
