// Per-camera settings after the container told maker, model and geometry: an ordered list of
// rows, each a test and what it sets; the first row that matches applies and ends the list.
// Rows are kept even where all we know of a camera is its name, so that the order (and which
// row stops the search) stays as the cameras need it.
#include "rawdecoder/CameraTables.h"
#include "rawdecoder/ParserLoaders.h"
#include "rawdecoder/rawd_loaders.h"
#include "rawdecoder/rawd_loaders2.h"
#include "rawdecoder/rawd_loaders3.h"
#include "rawdecoder/rawd_output.h"

#include <cstdio>
#include <cstring>

namespace {

// Bundles the decode context with the file's byte size so that every test and setter takes one
// argument. The size lets rows match files by length alone and lets setters derive heights or
// thumbnail lengths from it.
struct Camera {
  rawd_context* ctx;
  uint32_t file_size;
  // Make and Model compare whole strings exactly, so a name with extra characters fails them and
  // needs ModelStarts instead.
  bool Make(const char* name) const { return std::strcmp(ctx->make, name) == 0; }
  bool Model(const char* name) const { return std::strcmp(ctx->model, name) == 0; }
  bool ModelStarts(const char* prefix) const {
    return std::strncmp(ctx->model, prefix, std::strlen(prefix)) == 0;
  }
  // Tests the maker and the raw width together, so a row keyed by width alone cannot catch another
  // maker's file of the same width.
  bool CanonWidth(unsigned raw_width) const { return Make("Canon") && ctx->raw_width == raw_width; }
  bool Size(uint32_t size) const { return file_size == size; }
};

struct ChainRow {
  bool (*match)(const Camera&);
  // The test decides whether the row ends the search; the setter then adjusts the context in
  // place.
  void (*apply)(Camera&);  // null: the row only ends the search
};

// Clamps to 0..0xFFFF before narrowing, so a negative difference gives 0 instead of wrapping.
// Example: U16(-1) is 0 and U16(70000) is 65535.
uint16_t U16(int v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); }

// Looks up the matrix only when the camera id matches, so one width row can serve several bodies
// and give a matrix only to the one named.
void MatrixIf(rawd_context* ctx, uint32_t id, const char* model) {
  if (ctx->camera_id == id) rawd_lookup_colour_matrix(ctx, "Canon", model);
}

// The small-raw layout: a YCbCr picture in lossless JPEG, a little narrower than its frame.
void CanonSmallRaw(Camera& cam) {
  rawd_context* ctx = cam.ctx;
  // Only these two frame widths shrink, by 72 and by 6 columns; any other width is kept as the
  // container gave it.
  if (ctx->width == 3344) ctx->width = 3272;
  else if (ctx->width == 3872) ctx->width = 3866;
  ctx->loader = rawd_canon_sraw_loader;
}

void PowerShot600(Camera& cam) {
  rawd_context* ctx = cam.ctx;
  ctx->height = 613;
  ctx->width = 854;
  ctx->raw_width = 896;
  ctx->colour_count = 4;
  ctx->filter_pattern = 0xE1E4E1E4;
  ctx->pixel_aspect = 607.0 / 628.0;
  ctx->loader = rawd_canon_600_loader;
}

void PowerShotA5(Camera& cam) {
  rawd_context* ctx = cam.ctx;
  ctx->height = 773;
  ctx->width = 960;
  ctx->raw_width = 992;
  ctx->pixel_aspect = 256.0 / 235.0;
  ctx->filter_pattern = 0x1E4E1E4E;
  ctx->colour_count = 4;
  ctx->loader = rawd_canon_10bit_loader;
}

// The other early PowerShots store the same 10-bit words.
void Canon10Bit(Camera& cam) { cam.ctx->loader = rawd_canon_10bit_loader; }

void PowerShotPro70(Camera& cam) {
  cam.ctx->colour_count = 4;
  cam.ctx->loader = rawd_canon_10bit_loader;
}

void PowerShotA610(Camera& cam) {
  // The probe may rename the model before loading. The loader is set whether or not it does.
  if (rawd_canon_s2is_probe(cam.ctx)) std::strcpy(cam.ctx->model, "S2 IS");
  cam.ctx->loader = rawd_canon_10bit_loader;
}

void CanonG1(Camera& cam) { cam.ctx->colour_count = 4; }
void Canon3152(Camera& cam) { MatrixIf(cam.ctx, 0x80000170, "EOS 300D"); }
void Canon3516(Camera& cam) { MatrixIf(cam.ctx, 0x80000189, "EOS 350D"); }
void Canon4312(Camera& cam) { MatrixIf(cam.ctx, 0x80000176, "EOS 450D"); }

void Canon3948(Camera& cam) {
  rawd_context* ctx = cam.ctx;
  // Height drops by two, clamped at 0. The margins set here are subtracted again by
  // rawd_apply_camera_chain, because this row's maker passes its trim test. Example: height 2616
  // ends as 2616 - 2 - 18 = 2596.
  ctx->height = U16(ctx->height - 2);
  ctx->top_margin = 18;
  ctx->left_margin = 42;
  MatrixIf(ctx, 0x80000236, "EOS 400D");
  MatrixIf(ctx, 0x80000254, "EOS 1000D");
}

void NikonD1(Camera& cam) {
  // Scales the first and third camera multipliers in place on top of whatever the container
  // stored; the second is kept.
  cam.ctx->camera_multipliers[0] *= 0.4857685f;
  cam.ctx->camera_multipliers[2] *= 0.807571f;
}

// A file marked as compressed whose data shows the zero padding of packed 12-bit rows is
// packed 12-bit data.
void NikonD100(Camera& cam) {
  rawd_context* ctx = cam.ctx;
  // Switches only when the current loader is the compressed one and the probe reports the data as
  // not compressed.
  if (ctx->loader == rawd_nikon_compressed_loader && !rawd_nikon_is_compressed(ctx))
    ctx->loader = rawd_packed_12_loader;
}

void NikonE900(Camera& cam) { cam.ctx->loader = rawd_nikon_e900_loader; }

void NikonE990(Camera& cam) {
  if (rawd_nikon_e995_probe(cam.ctx)) std::strcpy(cam.ctx->model, "E995");
}

void NikonE2100(Camera& cam) {
  // A failing probe renames here, the reverse of the probe test in NikonE990.
  if (!rawd_nikon_e2100_probe(cam.ctx)) std::strcpy(cam.ctx->model, "E2500");
}

void NikonE3700(Camera& cam) { rawd_nikon_3700_probe(cam.ctx); }

void NikonE4300(Camera& cam) {
  // A successful probe rewrites both the maker and the model strings, so later maker tests see the
  // new maker.
  if (rawd_minolta_z2_probe(cam.ctx)) {
    std::strcpy(cam.ctx->make, "Minolta");
    std::strcpy(cam.ctx->model, "DiMAGE Z2");
  }
}

// The 45-degree layout: the stored rows become the diagonals of the picture.
void Fujifilm(Camera& cam) {
  rawd_context* ctx = cam.ctx;
  // The exact-model case gets a fixed size, a new name and flip 6. Every other model of this maker
  // keeps its size and takes saturation 0x3E00.
  if (cam.Model("S2Pro")) {
    std::strcpy(ctx->model, "FinePix S2Pro");
    ctx->height = 2144;
    ctx->width = 2880;
    ctx->flip = 6;
  } else {
    ctx->saturation_level = 0x3E00;
  }
  // A second raw image with opt_shot set overrides either saturation chosen above.
  if (ctx->raw_count == 2 && ctx->opt_shot) ctx->saturation_level = 0x2F00;
  // The margins centre the picture in the raw frame, with U16 turning a negative half-difference
  // into 0. Example: raw_height 2160 and height 2144 give top_margin 8.
  ctx->top_margin = U16((ctx->raw_height - ctx->height) >> 1);
  ctx->left_margin = U16((ctx->raw_width - ctx->width) >> 1);
  if (ctx->raw_count == 2) {
    if (ctx->fuji_layout) ctx->raw_width = U16(ctx->raw_width * 2);
    // The skip is raw_width * raw_height samples of two bytes each, which moves data_offset past
    // the first image.
    if (ctx->opt_shot) ctx->data_offset += uint32_t(ctx->raw_width) * ctx->raw_height * 2;
  }
  // The rows below the picture are stored but never read.
  ctx->stored_frame_end = int64_t(ctx->data_offset) + int64_t(ctx->raw_width) * ctx->raw_height * 2;
  // Without fuji_layout, the diagonal width defaults to half the picture width.
  if (!ctx->fuji_layout) ctx->fuji_diagonal_width = ctx->width >> 1;
  // Example with fuji_layout 0, width 2880 and height 2144: the diagonal width is 1440, so width
  // becomes 1440 + 2144 = 3584, raw_height becomes 2144 and height becomes 3583.
  ctx->width = U16(ctx->fuji_diagonal_width + (ctx->height >> ctx->fuji_layout));
  ctx->raw_height = ctx->height;
  ctx->height = U16(ctx->width - 1);
  ctx->loader = fuji_load_raw;
  // The filter pattern is replaced only for an even diagonal width; an odd one keeps the pattern
  // already set.
  if (!(ctx->fuji_diagonal_width & 1)) ctx->filter_pattern = 0x49494949;
}

// Rows of 768 bytes in boxes of 82 rows, spread over 986 picture rows of 1534 columns.
void MinoltaRd175(Camera& cam) {
  rawd_context* ctx = cam.ctx;
  ctx->height = 986;
  ctx->width = 1534;
  ctx->raw_width = 768;
  ctx->raw_height = 1481;
  ctx->loader = rawd_minolta_rd175_loader;
}

void Minolta(Camera& cam) {
  rawd_context* ctx = cam.ctx;
  const bool alpha = cam.ModelStarts("ALPHA") || cam.ModelStarts("DYNAX");
  const bool maxxum = cam.ModelStarts("MAXXUM");
  // Models with neither prefix leave the context untouched.
  if (!alpha && !maxxum) return;
  char model[80];
  // The skip steps over the prefix plus one separator: 6 characters for the five-letter prefixes
  // and 7 for the six-letter one. The rest is left-justified in ten columns after a fixed prefix,
  // and the matrix is looked up under the upper-case maker whichever spelling matched.
  std::snprintf(model, sizeof model, "DYNAX %-10s", ctx->model + 6 + (maxxum ? 1 : 0));
  rawd_lookup_colour_matrix(ctx, "MINOLTA", model);
}

void Hasselblad(Camera& cam) {
  if (cam.ctx->loader == rawd_lossless_jpeg_loader) cam.ctx->loader = rawd_hasselblad_loader;
}

// Leaf backs store their picture in tiles, one plane per sample.
void Leaf(Camera& cam) {
  rawd_context* ctx = cam.ctx;
  // Tiling (a tile length below the largest int) or more than one sample per pixel chooses the
  // tile loader; otherwise the container's loader stays.
  if (ctx->tile_length < 0x7FFFFFFF || ctx->tiff_samples > 1) ctx->loader = leaf_hdr_load_raw;
  if (cam.ModelStarts("CatchLight")) std::strcpy(ctx->colour_letters, "RBTG");
}

void Panasonic(Camera& cam) {
  rawd_context* ctx = cam.ctx;
  ctx->saturation_level = 65520;
  // A row is taken as width * 8 / 7 bytes, at least 1 so the division is defined. Example: width
  // 3000 gives 3428 bytes. With height 2000, the packed loader is chosen only when the data after
  // data_offset holds 6856000 to 6859427 bytes.
  int per_row = ctx->width * 8 / 7;
  if (per_row < 1) per_row = 1;
  const int64_t stored = int64_t(cam.file_size) - ctx->data_offset;
  ctx->loader = stored / per_row == ctx->height ? rawd_panasonic_loader : unpacked_load_raw;
}

void Olympus(Camera& cam) {
  rawd_context* ctx = cam.ctx;
  // Rounds the height up to even. Example: 1001 becomes 1002, and 1000 stays 1000.
  ctx->height = U16((ctx->height + 1) & ~1);
  ctx->filter_pattern = ctx->exif_cfa_pattern;
  // The compressed-loader black level is divided by 16 before the model cases. The first case then
  // multiplies by 4, and the others reset or keep it.
  if (ctx->loader == rawd_olympus_compressed_loader) ctx->black_level >>= 4;
  if (cam.Model("E-10") || cam.ModelStarts("E-20")) {
    ctx->black_level <<= 2;
  } else if (cam.Model("E-300") || cam.Model("E-500")) {
    ctx->width = U16(ctx->width - 20);
    if (ctx->loader == unpacked_load_raw) {
      ctx->saturation_level = 64560;
      ctx->black_level = 0;
    }
  } else if (cam.Model("E-330")) {
    ctx->width = U16(ctx->width - 30);
    if (ctx->loader == unpacked_load_raw) ctx->saturation_level = 63376;
  } else if (cam.Model("SP550UZ")) {
    // Everything past byte 10721280 is taken as the thumbnail. A shorter file gets length 0 rather
    // than an unsigned wrap.
    ctx->thumb_length = cam.file_size > 10721280 ? cam.file_size - 10721280 : 0;
    ctx->thumb_offset = 10721280;
    ctx->thumb_width = 640;
    ctx->thumb_height = 480;
  }
}

// Four colours, the fourth an emerald, in enciphered 16-bit words.
void SonyF828(Camera& cam) {
  cam.ctx->colour_count = 4;
  std::strcpy(cam.ctx->colour_letters, "RGBE");
  cam.ctx->loader = sony_load_raw;
}

void KodakMonochrome(Camera& cam) {
  // A zero filter pattern with one colour marks the sensor as having no colour mosaic.
  cam.ctx->filter_pattern = 0;
  cam.ctx->colour_count = 1;
}

void Kodak20X(Camera& cam) { std::strcpy(cam.ctx->colour_letters, "MYCY"); }
void KodakEightBit(Camera& cam) { cam.ctx->loader = eight_bit_load_raw; }
void KodakBand(Camera& cam) { cam.ctx->loader = rawd_kodak_band_loader; }

// 848-byte rows, each rotated by its own amount.
void KodakDc120(Camera& cam) {
  rawd_context* ctx = cam.ctx;
  // The picture width defaults to 848 only when the container gave none, whereas the raw width is
  // always 848.
  if (!ctx->width) ctx->width = 848;
  ctx->raw_width = 848;
  ctx->loader = rawd_kodak_dc120_loader;
}

void KodakYrgb(Camera& cam) { cam.ctx->loader = kodak_yrgb_load_raw; }

// The 640 x 480 picture of the step coding.
void QuickTake100(Camera& cam) {
  rawd_context* ctx = cam.ctx;
  ctx->height = 480;
  ctx->width = 640;
  ctx->loader = rawd_quicktake_loader;
}

void Rollei(Camera& cam) { cam.ctx->loader = rawd_rollei_loader; }

// Rows of 3232 bytes: 644 groups of five bytes give 2576 ten-bit samples.
void CasioQv5700(Camera& cam) {
  rawd_context* ctx = cam.ctx;
  ctx->width = 2576;
  ctx->raw_width = 2576;
  // The row count comes from the file length, truncated. Example: 6218368 bytes / 3232 gives 1924
  // rows.
  ctx->height = U16(cam.file_size / 3232);
  ctx->loader = rawd_casio_10bit_loader;
}

// Each macro builds a captureless lambda with the name fixed in its body, so it converts to the
// row's plain function pointer.
#define MODEL(name) [](const Camera& c) { return c.Model(name); }
#define MAKE(name) [](const Camera& c) { return c.Make(name); }
#define CANON(width) [](const Camera& c) { return c.CanonWidth(width); }
#define SIZE(bytes) [](const Camera& c) { return c.Size(bytes); }

// Order is the rule: the first match ends the search, so narrower tests must stand above broader
// ones. A row with a null setter placed just above a maker-wide row keeps that model from the
// maker's setter. Moving a row can therefore change which setter a camera gets.
const ChainRow kChain[] = {
    {[](const Camera& c) { return c.Make("Canon") && c.ctx->tiff_bps == 15; }, CanonSmallRaw},
    {MODEL("PowerShot 600"), PowerShot600},
    {MODEL("PowerShot A5"), PowerShotA5},
    {MODEL("PowerShot A5 Zoom"), PowerShotA5},
    {MODEL("PowerShot A50"), Canon10Bit},
    {MODEL("PowerShot Pro70"), PowerShotPro70},
    {MODEL("PowerShot SD300"), Canon10Bit},
    {MODEL("PowerShot A460"), Canon10Bit},
    {MODEL("PowerShot A530"), Canon10Bit},
    {MODEL("PowerShot A610"), PowerShotA610},
    {MODEL("PowerShot A620"), Canon10Bit},
    {MODEL("PowerShot A720"), Canon10Bit},
    {MODEL("PowerShot A630"), Canon10Bit},
    {MODEL("PowerShot A640"), Canon10Bit},
    {MODEL("PowerShot A650"), Canon10Bit},
    {MODEL("PowerShot S3 IS"), Canon10Bit},
    {MODEL("PowerShot Pro90 IS"), nullptr},
    {CANON(2144), CanonG1},
    {CANON(2224), nullptr},
    {CANON(2376), nullptr},
    {CANON(2672), nullptr},
    {CANON(3152), Canon3152},
    {CANON(3160), nullptr},
    {CANON(3344), nullptr},
    {MODEL("EOS D2000C"), nullptr},
    {CANON(1208), nullptr},
    {CANON(1448), nullptr},
    {CANON(3516), Canon3516},
    {CANON(3596), nullptr},
    {CANON(3944), nullptr},
    {CANON(3948), Canon3948},
    {CANON(3984), nullptr},
    {CANON(4104), nullptr},
    {CANON(4312), Canon4312},
    {CANON(4476), nullptr},
    {CANON(4480), nullptr},
    {CANON(5108), nullptr},
    {CANON(5712), nullptr},
    {MODEL("D1"), NikonD1},
    {MODEL("D1X"), nullptr},
    {MODEL("D40X"), nullptr},
    {MODEL("D60"), nullptr},
    {MODEL("D80"), nullptr},
    {MODEL("D3"), nullptr},
    {MODEL("D700"), nullptr},
    {[](const Camera& c) { return c.ModelStarts("D40") || c.ModelStarts("D50") || c.ModelStarts("D70"); },
     nullptr},
    {MODEL("D90"), nullptr},
    {MODEL("D100"), NikonD100},
    {MODEL("D200"), nullptr},
    {MODEL("D2H"), nullptr},
    {MODEL("D2X"), nullptr},
    {MODEL("D300"), nullptr},
    {MODEL("COOLPIX P6000"), nullptr},
    {SIZE(1581060), NikonE900},
    {SIZE(2465792), nullptr},
    {SIZE(4771840), NikonE990},
    {MODEL("E2100"), NikonE2100},
    {MODEL("E2500"), nullptr},
    {SIZE(4775936), NikonE3700},
    {SIZE(5869568), NikonE4300},
    {MODEL("E4500"), nullptr},
    {SIZE(7438336), nullptr},
    {SIZE(8998912), nullptr},
    {MODEL("FinePix S5100"), nullptr},
    {MODEL("FinePix S5500"), nullptr},
    {MAKE("FUJIFILM"), Fujifilm},
    {MODEL("RD175"), MinoltaRd175},
    {MODEL("KD-400Z"), nullptr},
    {MODEL("KD-510Z"), nullptr},
    {[](const Camera& c) { return c.Make("MINOLTA") || c.Make("Minolta"); }, Minolta},
    {MODEL("*ist DS"), nullptr},
    {MODEL("K20D"), nullptr},
    {MODEL("Optio S"), nullptr},
    {SIZE(6114240), nullptr},
    {MODEL("Optio 750Z"), nullptr},
    {MODEL("S85"), nullptr},
    {MODEL("STV680 VGA"), nullptr},
    {MODEL("KAI-0340"), nullptr},
    {MODEL("N95"), nullptr},
    {MODEL("531C"), nullptr},
    {MODEL("F-080C"), nullptr},
    {MODEL("F-145C"), nullptr},
    {MODEL("F-201C"), nullptr},
    {MODEL("F-510C"), nullptr},
    {MODEL("F-810C"), nullptr},
    {MODEL("XCD-SX910CR"), nullptr},
    {MODEL("2010"), nullptr},
    {MODEL("A782"), nullptr},
    {MODEL("3320AF"), nullptr},
    {MAKE("ISG"), nullptr},
    {MAKE("Hasselblad"), Hasselblad},
    {MAKE("Sinar"), nullptr},
    {MAKE("Leaf"), Leaf},
    {[](const Camera& c) { return c.Make("LEICA") || c.Make("Panasonic"); }, Panasonic},
    {MODEL("C770UZ"), nullptr},
    {MAKE("OLYMPUS"), Olympus},
    {MODEL("N Digital"), nullptr},
    {MODEL("DSC-F828"), SonyF828},
    {MODEL("DSC-V3"), nullptr},
    {[](const Camera& c) { return c.Make("SONY") && c.Model("DSC-R1"); }, nullptr},
    {MODEL("DSLR-A100"), nullptr},
    {MODEL("DSLR-A350"), nullptr},
    {MODEL("C603v"), nullptr},
    {MODEL("C603y"), KodakYrgb},
    {MODEL("C603"), nullptr},
    {MODEL("C330"), nullptr},
    {MODEL("NC2000"), nullptr},
    {MODEL("EOSDCS3B"), nullptr},
    {MODEL("EOSDCS1"), nullptr},
    {MODEL("DCS420"), nullptr},
    {MODEL("DCS460"), nullptr},
    {MODEL("DCS460A"), KodakMonochrome},
    {MODEL("DCS660M"), KodakMonochrome},
    {MODEL("DCS760M"), KodakMonochrome},
    {MODEL("20X"), Kodak20X},
    {MODEL("DC25"), KodakEightBit},
    {[](const Camera& c) { return c.ModelStarts("DC2"); }, KodakEightBit},
    {MODEL("40"), KodakBand},
    {MODEL("DC50"), KodakBand},
    {MODEL("DC120"), KodakDc120},
    {MODEL("DCS200"), nullptr},
    {MODEL("Fotoman Pixtura"), nullptr},
    {MODEL("QuickTake 100"), QuickTake100},
    {MODEL("QuickTake 150"), nullptr},
    {MAKE("Rollei"), Rollei},
    {MODEL("PC-CAM 600"), nullptr},
    {MODEL("QV-2000UX"), nullptr},
    {MODEL("QV-4000"), nullptr},
    {MODEL("QV-5700"), CasioQv5700},
    {MODEL("QV-R41"), nullptr},
    {MODEL("QV-R51"), nullptr},
    {MODEL("EX-S100"), nullptr},
    {MODEL("EX-Z50"), nullptr},
    {MODEL("EX-Z55"), nullptr},
    {MODEL("EX-P505"), nullptr},
    {MODEL("EX-P700"), nullptr},
};

#undef MODEL
#undef MAKE
#undef CANON
#undef SIZE

}  // namespace

// Rows are tried in order, and at most one setter runs. With no match, or a null setter, the
// context is changed only by the margin trim below.
void rawd_apply_camera_chain(rawd_context* ctx, uint32_t file_size) {
  Camera cam{ctx, file_size};
  for (const ChainRow& row : kChain) {
    if (!row.match(cam)) continue;
    if (row.apply) row.apply(cam);
    break;
  }
  // A Canon row that leaves margins set shows only the picture inside them.
  if (cam.Make("Canon") && (ctx->top_margin || ctx->left_margin)) {
    // A margin at least as large as the size gives 0 instead of an unsigned wrap.
    ctx->height = U16(ctx->height > ctx->top_margin ? ctx->height - ctx->top_margin : 0);
    ctx->width = U16(ctx->width > ctx->left_margin ? ctx->width - ctx->left_margin : 0);
  }
}
