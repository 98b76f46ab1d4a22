/*
 * Builds a font rendered with FreeType from a GdiFontSpec. Candidates maps the face name, weight
 * and italic flag to DejaVu file stems. The constructor takes the first stem the shared
 * GdiFontFaces can open, gives the font its own FT_Size on that face, and derives the em size and
 * a slant-and-rotate matrix. Library::Activate makes that size and matrix current before each
 * glyph load, so Advance and Glyph work on a face other fonts also use.
 */
#include "platform/GdiFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#ifndef QF_FONT_DIR
#define QF_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;
// Glyphs are never rendered larger than this em height: a bigger one cannot fit any
// surface the metafile reader draws on, and its bitmap would cost memory for nothing.
constexpr double kMaxEm = 2000;
constexpr double kDefaultCell = 16;
// Slant given to upright outlines when the family has no italic file installed.
constexpr double kSyntheticSlant = 0.2;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool Has(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

// File stems to try, best first: the family's variant, then its upright regular file.
std::vector<std::string> Candidates(const GdiFontSpec& spec) {
  const std::string face = Lower(spec.face);
  std::string family = "DejaVuSans";
  const char* boldItalic = "-BoldOblique";
  const char* italic = "-Oblique";
  if (Has(face, "courier") || Has(face, "mono") || Has(face, "consol") || Has(face, "console") || Has(face, "fixed")) {
    family = "DejaVuSansMono";
  } else if (Has(face, "times") || Has(face, "serif") || Has(face, "roman") || Has(face, "georgia") ||
             Has(face, "garamond") || Has(face, "cambria") || Has(face, "book")) {
    // A face naming both a serif word and "sans" keeps the sans family.
    if (!Has(face, "sans")) {
      family = "DejaVuSerif";
      boldItalic = "-BoldItalic";
      italic = "-Italic";
    }
  }
  const bool bold = spec.weight >= 600;
  std::vector<std::string> out;
  // A bold italic serif font tries DejaVuSerif-BoldItalic, DejaVuSerif-Bold, DejaVuSerif, then
  // DejaVuSans. A repeated sans stem is answered from the face cache.
  if (bold && spec.italic) out.push_back(family + boldItalic);
  if (spec.italic && !bold) out.push_back(family + italic);
  if (bold) out.push_back(family + "-Bold");
  out.push_back(family);
  out.push_back("DejaVuSans");
  return out;
}

}  // namespace

// The font's own size and transform on a face it shares with the other fonts of its file:
// each use makes them the face's current ones.
struct GdiFont::Library {
  std::shared_ptr<GdiFontFaces> faces;
  FT_Face face = nullptr;
  FT_Size size = nullptr;
  FT_Matrix matrix{0x10000, 0, 0, 0x10000};
  bool slanted = false;
  // The destructor body runs before the faces pointer is released, so the size is freed while its
  // face is still open.
  ~Library() {
    if (size) FT_Done_Size(size);
  }
  // Fonts share one FT_Face, so each must install its own size and transform before every load.
  // delta goes through const_cast because FT_Set_Transform takes non-const pointers.
  void Activate(const FT_Vector* delta) const {
    FT_Activate_Size(size);
    FT_Matrix m = matrix;
    FT_Set_Transform(face, &m, const_cast<FT_Vector*>(delta));
  }
};

std::string GdiFont::FontFolder() {
  if (const char* dir = std::getenv("QF_FONT_DIR")) return dir;
  return QF_FONT_DIR;
}

GdiFont::GdiFont(const GdiFontSpec& s) : GdiFont(s, std::make_shared<GdiFontFaces>()) {}

GdiFont::GdiFont(const GdiFontSpec& s, std::shared_ptr<GdiFontFaces> faces)
    : spec(s), lib(std::make_unique<Library>()) {
  // A null faces argument falls back to a private cache, so lib->faces is never null.
  lib->faces = faces ? std::move(faces) : std::make_shared<GdiFontFaces>();
  const std::vector<std::string> names = Candidates(spec);
  FT_Face face = nullptr;
  for (size_t i = 0; i < names.size() && !face; ++i) {
    face = lib->faces->Face(names[i]);
    if (!face) continue;
    const bool italicFile = names[i].find("Oblique") != std::string::npos || names[i].find("Italic") != std::string::npos;
    // slanted follows the file that actually opened: if italic was asked for but only an upright
    // file was found, the font gets a synthetic slant.
    lib->slanted = spec.italic && !italicFile;
  }
  // Without a face or a size the font stays not Ok, and every later call on it does nothing.
  if (!face || FT_New_Size(face, &lib->size) != 0) {
    lib->size = nullptr;
    return;
  }
  FT_Activate_Size(lib->size);
  const double span = static_cast<double>(face->ascender) - face->descender;
  const double units = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  double wanted = std::fabs(spec.height);
  if (wanted == 0 || !std::isfinite(wanted)) wanted = kDefaultCell;
  // A positive height is the cell height, scaled to an em by units over (ascender - descender).
  // For example, height 24 with a span of 2400 and 2048 units gives an em of 20.48. A negative
  // height is taken as the em itself.
  em = spec.height > 0 && span > 0 ? wanted * units / span : wanted;
  em = std::clamp(em, 1.0, kMaxEm);
  // The size is in 26.6 fixed point at 72 dpi, so points equal pixels. lib->face is set only after
  // this succeeds, so a failure here leaves Ok() false.
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0) return;
  lib->face = face;
  ascent = face->ascender * em / units;
  descent = -face->descender * em / units;
  const double a = spec.angle * kPi / 180;
  const double slant = lib->slanted ? kSyntheticSlant : 0;
  // Rotation after the slant, in FreeType's y-up space.
  const double c = std::cos(a), sn = std::sin(a);
  // These are the 16.16 fixed-point entries of rotation times shear, [c -s; s c][1 slant; 0 1]. An
  // upright font at angle 0 gives the identity.
  lib->matrix.xx = static_cast<FT_Fixed>(std::lround(c * 65536));
  lib->matrix.xy = static_cast<FT_Fixed>(std::lround((c * slant - sn) * 65536));
  lib->matrix.yx = static_cast<FT_Fixed>(std::lround(sn * 65536));
  lib->matrix.yy = static_cast<FT_Fixed>(std::lround((sn * slant + c) * 65536));
}

GdiFont::~GdiFont() = default;

bool GdiFont::Ok() const { return lib && lib->face; }

double GdiFont::Advance(char32_t c) {
  if (!Ok()) return 0;
  lib->Activate(nullptr);
  if (FT_Load_Char(lib->face, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return 0;
  // linearHoriAdvance is the unhinted advance in 16.16 fixed-point pixels.
  return lib->face->glyph->linearHoriAdvance / 65536.0;
}

void GdiFont::Glyph(char32_t c, double x, double y, const std::function<void(LONG, LONG, int)>& ink) {
  if (!Ok()) return;
  FT_Face face = lib->face;
  // The fraction of the origin goes into the outline so glyphs sit where they belong.
  const double fx = std::floor(x), fy = std::floor(y);
  FT_Vector delta;
  delta.x = static_cast<FT_Pos>(std::lround((x - fx) * 64));
  delta.y = static_cast<FT_Pos>(std::lround(-(y - fy) * 64));
  lib->Activate(&delta);
  const bool loaded = FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0;
  // The offset is cleared right after the load, so the shared face does not keep this glyph's
  // shift.
  lib->Activate(nullptr);
  if (!loaded) return;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  // Only 8-bit gray bitmaps with top-down rows are walked; anything else draws nothing.
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || !bm.buffer || bm.pitch <= 0) return;
  const LONG left = static_cast<LONG>(fx) + slot->bitmap_left;
  // bitmap_top counts upwards from the baseline, so it is subtracted in device y, which grows
  // downwards.
  const LONG top = static_cast<LONG>(fy) - slot->bitmap_top;
  for (unsigned row = 0; row < bm.rows; ++row) {
    const unsigned char* line = bm.buffer + static_cast<long>(row) * bm.pitch;
    for (unsigned col = 0; col < bm.width; ++col)
      if (line[col]) ink(left + static_cast<LONG>(col), top + static_cast<LONG>(row), line[col]);
  }
}
