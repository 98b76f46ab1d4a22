// Corrections of the raw samples that run before colour scaling: zero samples filled from
// their same-colour neighbours, pixels of a dead-pixel list repaired, a dark frame subtracted.
#include "rawdecoder/RawProcSupport.h"
#include "rawdecoder/rawd_processing.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using rawproc::rawSample;

// Each zero sample becomes the mean of the nonzero same-coloured samples in the 5x5 window around
// it, clipped at the image edges; with no such sample it stays zero. The scan runs in place in row
// order, so a sample filled earlier already counts as a neighbour for later zeros.
void rawd_fill_zero_pixels(rawd_context* ctx) {
  const int height = ctx->height, width = ctx->width;
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      uint16_t& sample = rawSample(ctx, row, col);
      if (sample != 0) continue;
      const int colour = rawd_filter_colour(ctx, row, col);
      unsigned sum = 0, count = 0;
      const int r0 = row > 2 ? row - 2 : 0, r1 = row + 2 < height ? row + 2 : height - 1;
      const int c0 = col > 2 ? col - 2 : 0, c1 = col + 2 < width ? col + 2 : width - 1;
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
          if (rawd_filter_colour(ctx, r, c) != colour) continue;
          const unsigned v = rawSample(ctx, r, c);
          if (v == 0) continue;
          sum += v;
          ++count;
        }
      if (count) sample = static_cast<uint16_t>(sum / count);
    }
  }
}

namespace {

struct FileCloser {
  void operator()(FILE* f) const { if (f) std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Without an explicit list, look for ".badpixels" in the working directory and every parent.
FilePtr openDefaultList() {
  // getcwd is offered 16 bytes less than the buffer; on ERANGE the buffer doubles from 32 and the
  // call repeats, and any other error gives up.
  std::vector<char> buffer(32);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size() - 16)) break;
    if (errno != ERANGE) return nullptr;
    buffer.resize(buffer.size() * 2);
  }
  std::string dir(buffer.data());
  // A drive prefix such as "C:" is dropped and backslashes become slashes, so the upward search
  // below works on one separator.
  if (dir.size() >= 2 && dir[1] == ':') dir.erase(0, 2);
  for (char& ch : dir)
    if (ch == '\\') ch = '/';
  for (;;) {
    FilePtr f(std::fopen((dir + "/.badpixels").c_str(), "r"));
    if (f) return f;
    const size_t slash = dir.rfind('/');
    // From "/home/u" the tries are "/home/u/.badpixels", "/home/.badpixels", then "/.badpixels";
    // after the root the empty directory has no slash and the search ends.
    if (slash == std::string::npos || dir.empty()) return nullptr;
    dir.erase(slash);  // "/a" becomes "", which then tries "/.badpixels" (the root)
  }
}

// Mean of the same-coloured samples within `radius`, or -1 when there is none.
int sameColourMean(rawd_context* ctx, int row, int col, int radius) {
  const int colour = rawd_filter_colour(ctx, row, col);
  unsigned sum = 0, count = 0;
  for (int r = row - radius; r <= row + radius; ++r) {
    if (r < 0 || r >= ctx->height) continue;
    for (int c = col - radius; c <= col + radius; ++c) {
      // The centre pixel is excluded, so a dead value never feeds its own repair.
      if (c < 0 || c >= ctx->width || (r == row && c == col)) continue;
      if (rawd_filter_colour(ctx, r, c) != colour) continue;
      sum += rawSample(ctx, r, c);
      ++count;
    }
  }
  return count ? static_cast<int>(sum / count) : -1;
}

}  // namespace

void rawd_fix_listed_dead_pixels(rawd_context* ctx, const char* path) {
  // A zero filter pattern returns before any list is opened.
  if (ctx->filter_pattern == 0) return;
  FilePtr list = path ? FilePtr(std::fopen(path, "r")) : openDefaultList();
  if (!list) return;
  bool anyFixed = false;
  char line[128];
  while (std::fgets(line, sizeof line, list.get())) {
    // Text after '#' is a comment; lines without three integers, column then row then time, are
    // skipped.
    if (char* hash = std::strchr(line, '#')) *hash = 0;
    int col = 0, row = 0, when = 0;
    if (std::sscanf(line, "%d %d %d", &col, &row, &when) != 3) continue;
    if (static_cast<unsigned>(col) >= ctx->width || static_cast<unsigned>(row) >= ctx->height)
      continue;
    // Entries whose time lies after the image's timestamp are skipped, so only defects listed at
    // or before the shot apply.
    if (static_cast<int64_t>(when) > ctx->timestamp) continue;
    int mean = sameColourMean(ctx, row, col, 1);
    // Radius 1 may hold no same-coloured neighbour in the filter pattern; radius 2 is then tried.
    if (mean < 0) mean = sameColourMean(ctx, row, col, 2);
    if (mean < 0) continue;  // no same-coloured neighbour at all: leave the pixel alone
    rawSample(ctx, row, col) = static_cast<uint16_t>(mean);
    if (ctx->opt_verbose) {
      if (!anyFixed) std::fprintf(stderr, "Fixed dead pixels at:");
      std::fprintf(stderr, " %d,%d", col, row);
    }
    anyFixed = true;
  }
  if (anyFixed && ctx->opt_verbose) std::fputc('\n', stderr);
}

namespace {

// Reads the three header numbers of a binary PGM after "P5"; false when malformed.
bool readPgmHeader(FILE* f, unsigned dims[3]) {
  int index = 0;
  bool inNumber = false;
  dims[0] = dims[1] = dims[2] = 0;
  // Digits build the current number, checked before each multiply so it cannot pass about 10^9;
  // whitespace or a '#' comment ends it, other characters between numbers are skipped and inside a
  // number fail. For " 640 480\n65535\n" the result is {640, 480, 65535} and the stream stops just
  // after the newline ending the third number, at the pixel data.
  while (index < 3) {
    const int ch = std::fgetc(f);
    if (ch == EOF) return false;
    if (ch == '#') {
      int skip;
      while ((skip = std::fgetc(f)) != EOF && skip != '\n') {}
      if (skip == EOF) return false;
      if (inNumber) { inNumber = false; ++index; }
      continue;
    }
    if (ch >= '0' && ch <= '9') {
      inNumber = true;
      if (dims[index] > 100000000u) return false;  // far beyond any sensor: not a dark frame
      dims[index] = dims[index] * 10 + static_cast<unsigned>(ch - '0');
      continue;
    }
    if (!inNumber) continue;
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f') {
      inNumber = false;
      ++index;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

void subtract(rawd_context* ctx, const char* path) {
  FilePtr f(path ? std::fopen(path, "rb") : nullptr);
  if (!f) {
    // A null path reports with an empty prefix.
    std::perror(path ? path : "");
    return;
  }
  unsigned dims[3];
  if (std::fgetc(f.get()) != 'P' || std::fgetc(f.get()) != '5' || !readPgmHeader(f.get(), dims)) {
    std::fprintf(stderr, "%s is not a valid PGM file!\n", path);
    return;
  }
  // Only a frame of exactly the raw size with maxval 65535 is accepted.
  if (dims[0] != ctx->width || dims[1] != ctx->height || dims[2] != 65535) {
    std::fprintf(stderr, "%s has the wrong dimensions!\n", path);
    return;
  }
  const int width = ctx->width;
  std::vector<unsigned char> bytes;
  std::vector<uint16_t> dark;
  rawproc::allocate(ctx, bytes, static_cast<size_t>(width) * 2, "subtract()");
  rawproc::allocate(ctx, dark, static_cast<size_t>(width), "subtract()");
  for (int row = 0; row < ctx->height; ++row) {
    // Each dark sample is two big-endian bytes, as PGM stores values above 255.
    const size_t got = std::fread(bytes.data(), 2, width, f.get());
    // A short dark frame subtracts nothing from the samples it does not cover.
    for (size_t col = 0; col < static_cast<size_t>(width); ++col)
      dark[col] = col < got ? static_cast<uint16_t>(bytes[2 * col] << 8 | bytes[2 * col + 1]) : 0;
    for (int col = 0; col < width; ++col) {
      uint16_t& sample = rawSample(ctx, row, col);
      // Subtraction saturates at zero: a sample of 100 under a dark value of 130 becomes 0.
      sample = dark[col] < sample ? static_cast<uint16_t>(sample - dark[col]) : 0;
    }
  }
  ctx->black_level = 0;
}
