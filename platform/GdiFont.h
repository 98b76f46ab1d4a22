#pragma once
// The font of the drawing surface: TrueType outlines rendered with FreeType from the fonts
// the system ships (DejaVu), chosen by the face name's family (serif, monospace or sans),
// weight and slant. The face name only picks a family: metafiles name Windows fonts that
// are not installed here, and a near match keeps text legible and about the right size.
#include <functional>
#include <vector>
#include <memory>
#include <string>

#include "platform/GdiFontFaces.h"
#include "platform/WinTypes.h"

struct GdiFontSpec {
  // Device pixels: above 0 the cell height (ascent + descent), below 0 the em height,
  // 0 a default size.
  double height = 0;
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  // Direction of the baseline in degrees, counter-clockwise from the x axis.
  double angle = 0;
  std::string face;

  bool operator==(const GdiFontSpec& o) const {
    return height == o.height && weight == o.weight && italic == o.italic && underline == o.underline &&
           strikeout == o.strikeout && angle == o.angle && face == o.face;
  }
};

class GdiFont {
 public:
  explicit GdiFont(const GdiFontSpec& spec);
  // A font whose file comes from `faces`, shared with the other fonts of a surface.
  GdiFont(const GdiFontSpec& spec, std::shared_ptr<GdiFontFaces> faces);
  ~GdiFont();
  GdiFont(const GdiFont&) = delete;
  GdiFont& operator=(const GdiFont&) = delete;

  // False when no font file could be opened.
  bool Ok() const;
  const GdiFontSpec& Spec() const { return spec; }
  // Above and below the baseline, in pixels.
  double Ascent() const { return ascent; }
  double Descent() const { return descent; }
  // The em height in pixels the glyphs are rendered at.
  double EmPixels() const { return em; }
  // Advance of one character along the baseline, in pixels.
  double Advance(char32_t c);
  // Renders one character with its origin on the baseline at (x, y), calling
  // ink(x, y, coverage 1..255) for every covered pixel.
  void Glyph(char32_t c, double x, double y, const std::function<void(LONG, LONG, int)>& ink);

  // The folder the font files are looked for in.
  static std::string FontFolder();

 private:
  struct Library;
  GdiFontSpec spec;
  std::unique_ptr<Library> lib;
  double ascent = 0;
  double descent = 0;
  double em = 0;
};
