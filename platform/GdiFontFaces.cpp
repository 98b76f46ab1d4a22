/*
 * Opens each font file stem at most once per cache and keeps the faces until the cache is
 * destroyed. The faces are closed before the FreeType library that made them.
 */
#include "platform/GdiFontFaces.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/GdiFont.h"

struct GdiFontFaces::Library {
  FT_Library library = nullptr;
  ~Library() {
    if (library) FT_Done_FreeType(library);
  }
};

GdiFontFaces::GdiFontFaces() : lib(std::make_unique<Library>()) {
  if (FT_Init_FreeType(&lib->library) != 0) lib->library = nullptr;
}

// The faces are closed in the destructor body, which runs before the lib member and its FT_Library
// are destroyed.
GdiFontFaces::~GdiFontFaces() {
  for (auto& entry : faces) {
    if (entry.second) FT_Done_Face(entry.second);
  }
}

FT_FaceRec_* GdiFontFaces::Face(const std::string& stem) {
  const auto found = faces.find(stem);
  if (found != faces.end()) return found->second;
  FT_Face face = nullptr;
  const std::string path = GdiFont::FontFolder() + "/" + stem + ".ttf";
  // A failed open is stored as null too, so a missing file costs only one attempt.
  if (!lib->library || FT_New_Face(lib->library, path.c_str(), 0, &face) != 0) face = nullptr;
  faces.emplace(stem, face);
  return face;
}
