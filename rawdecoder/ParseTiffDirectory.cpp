// One TIFF directory: standard, DNG and maker-private tags into the context.
#include "rawdecoder/LosslessJpeg.h"
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/ParserLoaders.h"
#include "rawdecoder/RawNumbers.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"
#include "rawdecoder/rawd_processing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>


namespace {
// This is the number of places in the directory table. rawd_read_tiff_directory refuses a
// directory once all are taken.
constexpr int kMaxIfds = 10;
// This caps one directory's entry count before anything is taken from the shared budget.
constexpr unsigned kMaxEntries = 512;
// Generous for real text tags and private blocks, small enough to never strain memory.
constexpr uint32_t kMaxTextBlock = 1u << 16;
// The enciphered private block may be at most 16 MiB.
constexpr uint32_t kMaxPrivateBlock = 1u << 24;

// Per-directory state of the colour tags, settled after the last entry.
struct ColourState {
  // The CFA code of each colour plane, as given by tag 50710 or guessed from the pattern. Identity
  // by default.
  unsigned char plane_colour[4] = {0, 1, 2, 3};
  // The raw CFA codes of the pattern, at most 16. The pattern repeats with a period of
  // pattern_length.
  unsigned char pattern[16] = {};
  int pattern_length = 0;
  // The colour matrix, one row of XYZ per camera colour. It is used only when use_cm is set.
  double cm[4][3] = {};
  // The camera calibration matrix. The constructor makes it the identity.
  double cc[4][4] = {};
  // The analog balance per colour. 1 means none.
  double ab[4] = {1, 1, 1, 1};
  // The as-shot neutral. A first value of 0 means the tag was absent.
  double neutral[4] = {};
  // The white point in XYZ, relative to D65. It scales the colour matrix's columns.
  double xyz[3] = {1, 1, 1};
  bool use_cm = false;
  // Offset, length and key of the enciphered private block, used after the last entry.
  uint32_t private_offset = 0, private_length = 0, private_key = 0;
  ColourState() {
    for (int i = 0; i < 4; ++i) cc[i][i] = 1;
  }
};

// This keeps colour loops within the four-entry arrays whatever colour_count holds.
int ColourCount(const rawd_context* ctx) {
  const int n = ctx->colour_count;
  return n < 0 ? 0 : n > 4 ? 4 : n;
}

// Each CFA code is mapped back to its colour index, and 16 entries are packed 2 bits each, entry 0
// in the lowest bits. For example, pattern 0,1,1,2 with identity planes gives 0x94 per byte, so
// 0x94949494.
void ApplyPattern(rawd_context* ctx, const ColourState& cs) {
  if (cs.pattern_length <= 0) return;
  unsigned char tab[256] = {};
  const int colours = ColourCount(ctx);
  for (int c = 0; c < colours; ++c) tab[cs.plane_colour[c]] = static_cast<unsigned char>(c);
  ctx->colour_letters[colours] = 0;
  uint32_t pattern = 0;
  // A code with no plane maps to colour 0.
  for (int i = 16; i--;) pattern = pattern << 2 | (tab[cs.pattern[i % cs.pattern_length]] & 3u);
  ctx->filter_pattern = pattern;
}

// One row per colour of `columns` reals into a table whose rows are `stride` apart; all or
// nothing, so that a matrix with a value that is no number stays absent.
bool ReadMatrixRows(rawd_context* ctx, unsigned type, double* dest, int stride, int columns) {
  // One row per colour, clamped to four. The 16-value buffer holds at most four rows of four.
  const int rows = ColourCount(ctx);
  double values[16];
  if (!rawd_read_reals(ctx, static_cast<int>(type), values, rows * columns)) return false;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) dest[r * stride + c] = values[r * columns + c];
  return true;
}

void ReadFilterPattern(rawd_context* ctx, ColourState& cs, unsigned count) {
  // Only the first 16 codes are read; a longer pattern is cut.
  const int length = count > 16 ? 16 : static_cast<int>(count);
  rawd_parse_read_bytes(ctx, cs.pattern, static_cast<size_t>(length));
  bool seen[256] = {};
  int distinct = 0;
  for (int i = 0; i < length; ++i) {
    if (!seen[cs.pattern[i]]) ++distinct;
    seen[cs.pattern[i]] = true;
  }
  // More than four colours cannot be held by the filter pattern: leave the pattern unknown.
  if (distinct == 0 || distinct > 4) return;
  cs.pattern_length = length;
  ctx->colour_count = distinct;
  // True when the seen codes are exactly this set, no more and no fewer.
  auto only = [&](std::initializer_list<int> set) {
    int found = 0;
    for (int v : set) found += seen[v];
    return found == static_cast<int>(set.size()) && found == distinct;
  };
  // Patterns using only codes 3, 4 and 5, or 1, 3, 4 and 5, get those codes as plane colours so
  // that ApplyPattern maps them to colours 0 to 3.
  if (only({3, 4, 5})) {
    const unsigned char p[3] = {3, 4, 5};
    std::memcpy(cs.plane_colour, p, 3);
  } else if (only({1, 3, 4, 5})) {
    const unsigned char p[4] = {5, 3, 4, 1};
    std::memcpy(cs.plane_colour, p, 4);
  }
  ApplyPattern(ctx, cs);
}

// The file is marked as holding no raw image when the software text starts with one of these
// names, or is exactly the phrase below.
void ReadSoftware(rawd_context* ctx, unsigned count) {
  char text[64];
  rawd_parse_read_text(ctx, text, sizeof text, count);
  static const char* const kEditors[] = {"Adobe", "vuvud", "UFRaw", "Bibble", "Nikon Scan"};
  for (const char* editor : kEditors)
    if (std::strncmp(text, editor, std::strlen(editor)) == 0) ctx->raw_count = 0;
  if (std::strcmp(text, "Digital Photo Professional") == 0) ctx->raw_count = 0;
}

// The offset is read as unsigned 32 bits and added to base; values outside 0..INT32_MAX are
// ignored. When no bps is known yet, a lossless-JPEG header at the offset sets compression 6 and
// the geometry.
void ReadDataOffset(rawd_context* ctx, rawd_tiff_ifd& ifd, int64_t base, int type) {
  const int64_t offset = base + static_cast<uint32_t>(rawd_read_int(ctx, type));
  if (offset < 0 || offset > INT32_MAX) return;
  ifd.offset = static_cast<int>(offset);
  if (ifd.bps || !rawd_parse_seek(ctx, offset)) return;
  rawd_ljpeg_header jh{};
  if (!rawd_ljpeg_start(ctx, &jh, 1)) return;
  ifd.compression = 6;
  // Two-component JPEG rows hold two columns each, so 1000 wide with 2 components becomes 2000.
  ifd.width = jh.wide << (jh.clrs == 2);
  ifd.height = jh.high;
  ifd.bps = jh.bits;
  ifd.samples = jh.clrs;
}

// Up to 64 KiB of text is split at newlines. Each "Neutral " line with three usable numbers
// overwrites the multipliers, so the last such line wins.
void ReadNeutralText(rawd_context* ctx, unsigned count) {
  const uint32_t n = count < kMaxTextBlock ? count : kMaxTextBlock;
  std::vector<char> text(n + 1, 0);
  rawd_parse_read_bytes(ctx, text.data(), n);
  for (char* line = text.data(); line && *line;) {
    char* next = std::strchr(line, '\n');
    if (next) *next++ = 0;
    if (std::strncmp(line, "Neutral ", 8) == 0) {
      float m[3];
      if (std::sscanf(line + 8, "%f %f %f", &m[0], &m[1], &m[2]) == 3 && rawnum::usable(m[0]) &&
          rawnum::usable(m[1]) && rawnum::usable(m[2]))
        for (int c = 0; c < 3; ++c) ctx->camera_multipliers[c] = m[c];
    }
    line = next;
  }
}

// The tag holds the word MATRIX and then 12 numbers. They fill three rows of four with column
// pairs swapped, since read 0 goes to column 1 and read 1 to column 0.
void ReadLeafMatrix(rawd_context* ctx) {
  char word[8] = {};
  rawd_parse_read_bytes(ctx, word, 7);
  if (std::strncmp(word, "MATRIX", 6) != 0) return;
  ctx->colour_count = 4;
  // Twelve numbers or none: a matrix with a hole or a non-number in it is no matrix.
  float matrix[3][4] = {};
  int read = 0;
  while (read < 12 && rawd_scan_real(ctx, &matrix[read / 4][(read % 4) ^ 1])) ++read;
  if (read < 12) return;
  ctx->raw_colour_only = 0;
  for (int row = 0; row < 3; ++row) {
    double sum = 0;
    for (int c = 0; c < 4; ++c) {
      ctx->rgb_from_camera[row][c] = matrix[row][c];
      sum += matrix[row][c];
    }
    // With camera white balance requested, each row is divided by its sum so it adds to 1. A zero
    // sum leaves the row as read.
    if (!ctx->opt_camera_wb || sum == 0) continue;
    for (int c = 0; c < 4; ++c) ctx->rgb_from_camera[row][c] = static_cast<float>(ctx->rgb_from_camera[row][c] / sum);
  }
}

// Four knots, from 16-bit values shifted right by 2 and kept to 12 bits, sit between 0 and 4095.
// Between knot i and knot i+1 each step adds 2^i. For example, knots 0 and 1000 give steps of 1 up
// to index 1000. Knots out of order add nothing.
void ReadSonyCurve(rawd_context* ctx) {
  unsigned curve[6] = {0, 0, 0, 0, 0, 4095};
  for (int c = 0; c < 4; ++c) curve[c + 1] = (rawd_read16(ctx) >> 2) & 0xFFF;
  for (int i = 0; i < 5; ++i)
    for (unsigned j = curve[i] + 1; j <= curve[i + 1]; ++j)
      ctx->tone_curve[j] = static_cast<uint16_t>(ctx->tone_curve[j - 1] + (1 << i));
}

// Averages count reals into the black level (DNG black tags). A level beyond the 16-bit
// samples is no black level of them and leaves the level as it was.
void AddBlackLevel(rawd_context* ctx, unsigned count, int type) {
  if (count == 0) return;
  const unsigned n = count < 4096 ? count : 4096;
  std::vector<double> levels(n);
  if (!rawd_read_reals(ctx, type, levels.data(), static_cast<int>(n))) return;
  double sum = 0;
  for (double level : levels) sum += level;
  // Adding 0.5 rounds to nearest; levels 63 and 64 average to 63.5 and give 64. The result is
  // added, so several black tags accumulate.
  const double black = sum / n + 0.5;
  if (black >= 0 && black < 65536) ctx->black_level += static_cast<uint32_t>(black);
}

void ParseSubDirectories(rawd_context* ctx, int64_t base, unsigned count, int ifd) {
  // For this model, a width of 3872 means the sub-directory entry points at raw data, not at a
  // directory.
  if (std::strcmp(ctx->model, "DSLR-A100") == 0 && ctx->tiff_ifds[ifd].width == 3872) {
    ctx->loader = rawd_sony_arw_loader;
    ctx->data_offset = static_cast<uint32_t>(base + rawd_read32(ctx));
    // The raw data takes the place of a directory, within the table's ten places.
    if (ctx->tiff_ifd_count < kMaxIfds) ++ctx->tiff_ifd_count;
    return;
  }
  // Offsets are read one after another from the entry's data. After each sub-directory the stream
  // returns to the next offset, 4 bytes on.
  for (unsigned i = 0; i < count; ++i) {
    const int64_t here = rawd_parse_tell(ctx);
    const int64_t target = base + rawd_read32(ctx);
    if (!rawd_parse_seek(ctx, target)) break;
    if (rawd_read_tiff_directory(ctx, base)) break;
    if (!rawd_parse_seek(ctx, here + 4)) break;
  }
}

// An embedded TIFF header sits at the current position: byte order, magic, then the directory
// offset. That directory's offsets are relative to the header, and the outer byte order comes back
// afterwards.
void ParseHasselbladDirectory(rawd_context* ctx) {
  const uint16_t saved = ctx->byte_order;
  const int64_t start = rawd_parse_tell(ctx);
  ctx->byte_order = rawd_read16(ctx);
  rawd_read16(ctx);
  const int64_t offset = rawd_read32(ctx);
  if (rawd_parse_seek(ctx, start + offset)) rawd_read_tiff_directory(ctx, start);
  ctx->byte_order = saved;
  ctx->saturation_level = 0xFFFF;
}

// The enciphered private block of some cameras is a directory of its own: decipher it into a
// temporary file and parse it there with offsets relative to the block.
void ParsePrivateBlock(rawd_context* ctx, const ColourState& cs) {
  if (cs.private_length == 0 || cs.private_length > kMaxPrivateBlock) return;
  // The whole block must lie inside the stream.
  if (int64_t(cs.private_offset) + cs.private_length > rawd_parse_stream_size()) return;
  if (!rawd_parse_seek(ctx, cs.private_offset)) return;
  // One spare word makes room for a length that is not a multiple of 4.
  std::vector<uint32_t> words(cs.private_length / 4 + 1, 0);
  rawd_parse_read_bytes(ctx, words.data(), cs.private_length);
  // Only whole 32-bit words are deciphered; 1 to 3 trailing bytes stay as read.
  rawd_sony_decipher(words.data(), static_cast<int>(cs.private_length / 4), 1, cs.private_key);
  FILE* temp = std::tmpfile();
  if (!temp) return;
  std::fwrite(words.data(), 1, cs.private_length, temp);
  std::fseek(temp, 0, SEEK_SET);
  const rawd_io_ops* ops = ctx->io_ops;
  void* stream = ctx->io_stream;
  // The parse is switched to the temporary file. A base of minus the block offset maps a file
  // offset X to X - private_offset inside the block.
  ctx->io_ops = &rawd_stdio_ops;
  ctx->io_stream = temp;
  try {
    rawd_read_tiff_directory(ctx, -int64_t(cs.private_offset));
  } catch (...) {
    std::fclose(temp);
    ctx->io_ops = ops;
    ctx->io_stream = stream;
    throw;
  }
  std::fclose(temp);
  ctx->io_ops = ops;
  ctx->io_stream = stream;
}

// Each row of the calibration matrix is scaled by its analog balance. With a colour matrix, the
// camera-to-XYZ table is built from it. A neutral tag sets the multipliers, and without a colour
// matrix the preset multipliers are divided by the calibration's diagonal.
void SettleColour(rawd_context* ctx, const ColourState& cs) {
  double cc[4][4];
  std::memcpy(cc, cs.cc, sizeof cc);
  const int colours = ColourCount(ctx);
  for (int i = 0; i < colours; ++i)
    for (int j = 0; j < colours; ++j) cc[i][j] *= cs.ab[i];
  if (cs.use_cm) {
    double cam_xyz[4][3] = {};
    for (int c = 0; c < colours; ++c)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < colours; ++j) cam_xyz[c][i] += cc[c][j] * cs.cm[j][i] * cs.xyz[i];
    rawd_camera_xyz_coefficients(ctx, cam_xyz);
  }
  if (cs.neutral[0] != 0) {
    // The fourth multiplier is cleared first, so a three-colour neutral leaves it at 0.
    ctx->camera_multipliers[3] = 0;
    for (int c = 0; c < colours; ++c) {
      // For example, a neutral of 0.5 gives a multiplier of 2. Zero or unusable neutrals leave
      // that multiplier as it was.
      const double multiplier = cs.neutral[c] != 0 ? 1 / cs.neutral[c] : 0;
      if (multiplier != 0 && rawnum::usable(multiplier)) ctx->camera_multipliers[c] = static_cast<float>(multiplier);
    }
  }
  if (cs.use_cm) return;
  for (int c = 0; c < colours; ++c) {
    if (cc[c][c] == 0) continue;
    const double multiplier = ctx->preset_multipliers[c] / cc[c][c];
    if (rawnum::usable(multiplier)) ctx->preset_multipliers[c] = static_cast<float>(multiplier);
  }
}

// For make and model, the text stops at the first newline as well as at count.
void ReadLine(rawd_context* ctx, char* dest, size_t size, unsigned count) {
  rawd_parse_read_text(ctx, dest, size, count, true);
}

// One entry; the caller moves to the next entry afterwards.
void ParseEntry(rawd_context* ctx, int64_t base, int ifd, ColourState& cs, unsigned tag,
                unsigned type, unsigned declared, unsigned count) {
  // ReadTagHeader has left the stream at the entry's data, inline or at its offset, and count is
  // already cut to what the file holds.
  rawd_tiff_ifd& d = ctx->tiff_ifds[ifd];
  switch (tag) {
    case 2: case 256: d.width = rawd_read_int(ctx, type); break;
    case 3: case 257: d.height = rawd_read_int(ctx, type); break;
    case 258:
      // The sample count is the value count kept to 3 bits; only the first value is read as bits
      // per sample.
      d.samples = count & 7;
      d.bps = rawd_read16(ctx);
      break;
    case 259: d.compression = rawd_read_int(ctx, type); break;
    case 262: d.photometric = rawd_read_int(ctx, type); break;
    case 270: rawd_parse_read_text(ctx, ctx->description, sizeof ctx->description, count); break;
    case 271: ReadLine(ctx, ctx->make, sizeof ctx->make, count); break;
    case 272: ReadLine(ctx, ctx->model, sizeof ctx->model, count); break;
    case 280:
      // Only a long-typed tag 280 selects the Panasonic loader and its offset.
      if (type != 4) break;
      ctx->loader = rawd_panasonic_loader;
      ctx->loader_flags = 0x2008;
      ReadDataOffset(ctx, d, base, type);
      break;
    case 273: case 513:
      // A list of 32-bit offsets, which the lossless-JPEG DNG loader can walk as tiles. The
      // layout is the one the entry states: a list the file cut short is still a list, and
      // read as one offset it would fill the whole frame from the first strip.
      if (tag == 273 && declared > 1 && type == 4) {
        // The declared count is capped at INT32_MAX, and the list's file position is kept for
        // StripsAsTiles.
        d.strips = static_cast<int>(declared < 0x7FFFFFFFu ? declared : 0x7FFFFFFFu);
        d.strip_list = static_cast<int>(rawd_parse_tell(ctx));
      }
      ReadDataOffset(ctx, d, base, type);
      break;
    case 278: d.strip_rows = rawd_read_int(ctx, type); break;
    // The value's low 3 bits index the digit string: 1 gives 0, 3 gives 3, 6 gives 6, and 0 or 8
    // give 5.
    case 274: d.orientation = "50132467"[rawd_read16(ctx) & 7] - '0'; break;
    case 277: d.samples = rawd_read_int(ctx, type) & 7; break;
    case 279: case 514: d.bytes = rawd_read_int(ctx, type); break;
    case 291: case 50712: rawd_read_linear_table(ctx, count); break;
    case 305: case 11: ReadSoftware(ctx, count); break;
    case 306: rawd_read_timestamp(ctx, 0); break;
    case 315: rawd_parse_read_text(ctx, ctx->artist, sizeof ctx->artist, count); break;
    case 322: ctx->tile_width = static_cast<uint32_t>(rawd_read_int(ctx, type)); break;
    case 323: ctx->tile_length = static_cast<uint32_t>(rawd_read_int(ctx, type)); break;
    case 324:
      // As with strips: a cut list of tiles is not a single tile that every tile reads.
      d.offset = declared > 1 ? static_cast<int>(rawd_parse_tell(ctx)) : rawd_read_int(ctx, type);
      // The tile count is the declared one, capped at INT32_MAX.
      d.tiles = static_cast<int>(declared < 0x7FFFFFFFu ? declared : 0x7FFFFFFFu);
      // Exactly four declared tiles select the four-shot loader with five raw images.
      if (declared == 4) {
        ctx->loader = sinar_4shot_load_raw;
        ctx->raw_count = 5;
      }
      break;
    case 330: ParseSubDirectories(ctx, base, count, ifd); break;
    case 400:
      std::strcpy(ctx->make, "Sarnoff");
      ctx->saturation_level = 0xFFF;
      break;
    case 17: case 18:
      // Tags 17 and 18 fill multipliers 0 and 2, in 1/256 units, so 512 gives 2.0.
      if (type == 3 && count == 1) ctx->camera_multipliers[(tag - 17) * 2] = rawd_read16(ctx) / 256.0f;
      break;
    case 23:
      if (type == 3) ctx->iso_speed = rawd_read16(ctx);
      break;
    case 36: case 37: case 38: ctx->camera_multipliers[tag - 36] = rawd_read16(ctx); break;
    case 39:
      // This is used only when the entry has at least 50 values and no first multiplier has been
      // set yet. The three values sit 12 bytes into the data.
      if (count < 50 || ctx->camera_multipliers[0] != 0) break;
      if (!rawd_parse_skip(ctx, 12)) break;
      for (int c = 0; c < 3; ++c) ctx->camera_multipliers[c] = rawd_read16(ctx);
      break;
    case 46: {
      if (type != 7) break;
      const int64_t here = rawd_parse_tell(ctx);
      // Undefined-type data that starts with a JPEG start-of-image marker becomes the thumbnail,
      // from the entry's data position for count bytes.
      if (ctx->io_ops->getc(ctx->io_stream) != 0xFF || ctx->io_ops->getc(ctx->io_stream) != 0xD8) break;
      ctx->thumb_offset = static_cast<uint32_t>(here);
      ctx->thumb_length = count;
      break;
    }
    case 33405: ReadLine(ctx, ctx->model_extra, sizeof ctx->model_extra, count); break;
    case 33422: case 64777: ReadFilterPattern(ctx, cs, count); break;
    case 33424:
      // The sub-directory's offset is relative to base.
      if (rawd_parse_seek(ctx, base + rawd_read32(ctx))) rawd_parse_kodak_ifd(ctx, base);
      break;
    case 33434: rawd_read_reals(ctx, type, &ctx->shutter, 1); break;
    case 33437: rawd_read_reals(ctx, type, &ctx->aperture, 1); break;
    case 34303: std::strcpy(ctx->make, "Leaf"); break;
    case 34306:
      for (int c = 0; c < 4; ++c) {
        const unsigned v = rawd_read16(ctx);
        // Each multiplier is 4096 divided by the value, with planes 0/1 and 2/3 swapped. For
        // example, 2048 gives 2.0 in the neighbouring slot, and zeros are skipped.
        if (v) ctx->camera_multipliers[c ^ 1] = 4096.0f / v;
      }
      break;
    case 34307: ReadLeafMatrix(ctx); break;
    case 34310:
      rawd_parse_leaf_mos(ctx, rawd_parse_tell(ctx));
      std::strcpy(ctx->make, "Leaf");
      break;
    case 34665:
      if (rawd_parse_seek(ctx, base + rawd_read32(ctx))) rawd_parse_exif(ctx, base);
      break;
    case 34853:
      if (rawd_parse_seek(ctx, base + rawd_read32(ctx))) rawd_parse_gps(ctx, base);
      break;
    case 34675: case 50831:
      // Only the profile's position and length are kept; its bytes are not read here.
      ctx->profile_offset = static_cast<uint32_t>(rawd_parse_tell(ctx));
      ctx->profile_length = count;
      break;
    case 37122: ctx->kodak_bits = static_cast<uint32_t>(rawd_read_int(ctx, type)); break;
    case 37386: rawd_read_reals(ctx, type, &ctx->focal_length, 1); break;
    case 37393: ctx->shot_number = static_cast<uint32_t>(rawd_read_int(ctx, type)); break;
    case 37400: {
      float rows[3][4];  // the first of each row is not used
      // All twelve numbers must be read, or the matrix stays as it was.
      if (!rawd_read_reals(ctx, type, &rows[0][0], 12)) break;
      ctx->raw_colour_only = 0;
      for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) ctx->rgb_from_camera[row][c] = rows[row][c + 1];
      break;
    }
    case 46275: std::strcpy(ctx->make, "Imacon"); break;
    case 46279: rawd_parse_imacon_geometry(ctx); break;
    case 50454: case 50455: ReadNeutralText(ctx, count); break;
    case 50458:
      if (!ctx->make[0]) std::strcpy(ctx->make, "Hasselblad");
      break;
    case 50459: ParseHasselbladDirectory(ctx); break;
    case 50706: {
      unsigned char v[4];
      rawd_parse_read_bytes(ctx, v, 4);
      // The four version bytes are packed with the first byte highest. Having a version marks the
      // file as DNG with one raw image.
      ctx->dng_version = uint32_t(v[0]) << 24 | uint32_t(v[1]) << 16 | uint32_t(v[2]) << 8 | v[3];
      if (!ctx->make[0]) std::strcpy(ctx->make, "DNG");
      ctx->raw_count = 1;
      break;
    }
    case 50710: {
      // One plane colour per colour plane, at most four. The pattern is rebuilt in case the CFA
      // pattern tag came first.
      const int n = count > 4 ? 4 : static_cast<int>(count);
      if (n == 0) break;
      ctx->colour_count = n;
      rawd_parse_read_bytes(ctx, cs.plane_colour, static_cast<size_t>(n));
      ApplyPattern(ctx, cs);
      break;
    }
    case 50711:
      if (rawd_read_int(ctx, type) == 2) {
        // Layout 2 sets the diagonal flag, which rawd_choose_tiff_loader turns into half the raw
        // width, and selects a fixed filter pattern.
        ctx->fuji_diagonal_width = 1;
        ctx->filter_pattern = 0x49494949;
      }
      break;
    // Every black-level tag adds its average to black_level; none replaces it.
    case 50714: case 50715: case 50716: AddBlackLevel(ctx, count, type); break;
    case 50717: ctx->saturation_level = static_cast<uint32_t>(rawd_read_int(ctx, type)); break;
    case 50718: {
      double ratio[2];
      // Both numbers must be read and the denominator must be nonzero. Only a positive, usable
      // ratio is kept.
      if (!rawd_read_reals(ctx, type, ratio, 2) || ratio[1] == 0) break;
      const double aspect = ratio[0] / ratio[1];
      if (rawnum::usable(aspect) && aspect > 0) ctx->pixel_aspect = aspect;
      break;
    }
    case 50721: case 50722:
      // use_cm is set only when every value is read, so a partial matrix never reaches
      // SettleColour.
      if (ReadMatrixRows(ctx, type, &cs.cm[0][0], 3, 3)) cs.use_cm = true;
      break;
    // Calibration rows are 4 apart, with one column per colour.
    case 50723: case 50724: ReadMatrixRows(ctx, type, &cs.cc[0][0], 4, ColourCount(ctx)); break;
    case 50727: rawd_read_reals(ctx, type, cs.ab, ColourCount(ctx)); break;
    case 50728: rawd_read_reals(ctx, type, cs.neutral, ColourCount(ctx)); break;
    case 50729: {
      static const double kD65[3] = {0.950456, 1, 1.088754};
      double xy[2];
      if (!rawd_read_reals(ctx, type, xy, 2)) break;
      // The chromaticity becomes XYZ with Y = 1, each divided by the D65 white. For x 0.3127 and y
      // 0.3290, all three come out near 0.329.
      cs.xyz[0] = xy[0] / kD65[0];
      cs.xyz[1] = xy[1] / kD65[1];
      cs.xyz[2] = (1 - xy[0] - xy[1]) / kD65[2];
      break;
    }
    case 50740: {
      // Outside DNG, the entry points at an MRW block, which is parsed first. Then a TIFF
      // directory is read at that same position.
      if (ctx->dng_version) break;
      const int64_t target = base + rawd_read32(ctx);
      rawd_parse_minolta(ctx, target);
      if (rawd_parse_seek(ctx, target)) rawd_read_tiff_directory(ctx, base);
      break;
    }
    case 50752: rawd_read_shorts(ctx, ctx->canon_slices, 3); break;
    case 50829: {
      const int top = rawd_read_int(ctx, type), left = rawd_read_int(ctx, type);
      const int bottom = rawd_read_int(ctx, type), right = rawd_read_int(ctx, type);
      // A malformed area (inverted or outside 16 bits) keeps the sizes found so far.
      if (top < 0 || left < 0 || bottom <= top || right <= left || bottom > 0xFFFF || right > 0xFFFF) break;
      ctx->top_margin = static_cast<uint16_t>(top);
      ctx->left_margin = static_cast<uint16_t>(left);
      ctx->height = static_cast<uint16_t>(bottom - top);
      ctx->width = static_cast<uint16_t>(right - left);
      break;
    }
    case 64772:
      // At least 13 values are needed. The data offset is the sum of two words, one 16 bytes in
      // and one 28 bytes after it.
      if (count < 13 || !rawd_parse_skip(ctx, 16)) break;
      ctx->data_offset = rawd_read32(ctx);
      if (!rawd_parse_skip(ctx, 28)) break;
      ctx->data_offset += rawd_read32(ctx);
      ctx->loader = rawd_packed_12_loader;
      break;
    case 28688: ReadSonyCurve(ctx); break;
    // The private block's offset, length and key are only stored here. They are used once the
    // whole directory is read, so their tags may come in any order.
    case 29184: cs.private_offset = rawd_read32(ctx); break;
    case 29185: cs.private_length = rawd_read32(ctx); break;
    case 29217: cs.private_key = rawd_read32(ctx); break;
    case 29264:
      rawd_parse_minolta(ctx, rawd_parse_tell(ctx));
      // With the width zeroed, ChooseRaw compares against an area of 0, so the largest usable
      // directory wins.
      ctx->raw_width = 0;
      break;
    case 29443:
      // c ^ (c < 2) swaps the first two slots: values go to 1, 0, 2, 3.
      for (int c = 0; c < 4; ++c) ctx->camera_multipliers[c ^ (c < 2)] = rawd_read16(ctx);
      break;
    case 29459:
      // c ^ (c >> 1) swaps the last two slots: values go to 0, 1, 3, 2.
      for (int c = 0; c < 4; ++c) ctx->camera_multipliers[c ^ (c >> 1)] = rawd_read16(ctx);
      break;
    default: break;
  }
}
}  // namespace

namespace {
// Reads an entry's header and goes to its data. `declared` receives the count the entry
// states, `count` what of it the file holds.
void ReadTagHeader(rawd_context* ctx, int64_t base, unsigned* tag, unsigned* type, unsigned* declared,
                   unsigned* count, int64_t* next) {
  // Byte size of one value for each TIFF type. A type of 14 or above uses entry 0, one byte.
  static const unsigned char kSize[14] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 8};
  rawd_parse_scope scope(ctx);  // knows the stream size, also when called on its own
  *tag = rawd_read16(ctx);
  *type = rawd_read16(ctx);
  *count = *declared = rawd_read32(ctx);
  const int64_t value_at = rawd_parse_tell(ctx);
  *next = value_at + 4;
  const unsigned element = kSize[*type < 14 ? *type : 0];
  // Data of 4 bytes or less sits in the value field itself, so the stream stays there. For
  // example, type 3 with count 2 takes 4 bytes inline.
  if (uint64_t(element) * *count <= 4) return;
  const int64_t data_at = base + rawd_read32(ctx);
  const int64_t size = rawd_parse_stream_size();
  // Data that starts outside the stream gets count 0, and the position goes to the stream's end so
  // later reads find nothing.
  if (data_at < 0 || data_at >= size || !rawd_parse_seek(ctx, data_at)) {
    // The data lies outside the file: nothing of it can be read.
    *count = 0;
    rawd_parse_seek(ctx, size);
    return;
  }
  // Counts claiming more data than the file holds are cut to what is there.
  const uint64_t available = uint64_t(size - data_at) / element;
  if (*count > available) *count = static_cast<unsigned>(available);
}
}  // namespace

// This is the public form of ReadTagHeader. The declared count is dropped, and count holds only
// what the file contains.
void rawd_read_tiff_tag_header(rawd_context* ctx, int64_t base, unsigned* tag, unsigned* type,
                               unsigned* count, int64_t* next) {
  unsigned declared;
  ReadTagHeader(ctx, base, tag, type, &declared, count, next);
}

// The result is 1 when no entries are walked: too deep, budget spent, table full or too many
// entries. Callers then stop their chain. Otherwise the result is 0.
int rawd_read_tiff_directory(rawd_context* ctx, int64_t base) {
  rawd_parse_scope scope(ctx);
  if (!scope.ok()) return 1;
  if (ctx->tiff_ifd_count >= kMaxIfds) return 1;
  // The directory's place is claimed before its entry count is checked.
  const int ifd = static_cast<int>(ctx->tiff_ifd_count++);
  const unsigned entries = rawd_read16(ctx);
  if (entries > kMaxEntries || !rawd_parse_take_entries(entries)) return 1;
  const int64_t first_entry = rawd_parse_tell(ctx);
  // Colour tags are gathered per directory and applied only after its last entry, since they
  // depend on one another whatever their order.
  ColourState cs;
  for (unsigned e = 0; e < entries; ++e) {
    unsigned tag, type, declared, count;
    int64_t next;
    ReadTagHeader(ctx, base, &tag, &type, &declared, &count, &next);
    ParseEntry(ctx, base, ifd, cs, tag, type, declared, count);
    // An entry whose next position lies outside the stream ends the directory. The private block
    // and colour are still settled.
    if (!rawd_parse_seek(ctx, next)) break;
  }
  ParsePrivateBlock(ctx, cs);
  SettleColour(ctx, cs);
  // Leave the stream at the link to the next directory, wherever the entries led.
  if (!rawd_parse_seek(ctx, first_entry + 12 * int64_t(entries))) rawd_parse_seek(ctx, rawd_parse_stream_size());
  return 0;
}
