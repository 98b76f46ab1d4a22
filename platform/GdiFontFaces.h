#pragma once
// The font files one drawing surface has opened, each once: opening a TrueType file is the
// costly part of making a font (about half a millisecond for DejaVu Sans), while the fonts
// made from it (one a size, weight and slant a picture asks for) are cheap. A picture that
// switches between many sizes of one face then opens its file once.
#include <map>
#include <memory>
#include <string>

struct FT_FaceRec_;

class GdiFontFaces {
 public:
  GdiFontFaces();
  ~GdiFontFaces();
  GdiFontFaces(const GdiFontFaces&) = delete;
  GdiFontFaces& operator=(const GdiFontFaces&) = delete;

  // The face of the file `stem`.ttf in the font folder, opened on first use; null when it
  // cannot be opened (asked again, it is not tried again).
  FT_FaceRec_* Face(const std::string& stem);
  // Files tried so far, whether they opened or not.
  size_t FilesTried() const { return faces.size(); }

 private:
  struct Library;
  std::unique_ptr<Library> lib;
  std::map<std::string, FT_FaceRec_*> faces;
};
