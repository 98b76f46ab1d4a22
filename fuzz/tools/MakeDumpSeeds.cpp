// Writes the UnDump seeds: dumps of small images that carry each optional part (palette,
// alpha and selection planes, layers, frames). Usage: fuzz_make_dump_seeds <folder>.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "imagecore/CxRaster.h"

namespace {

// The buffer is sized by GetDumpSize, and a Dump that writes any other byte count counts as
// failure.
bool Write(const std::string& path, const CxRaster& image) {
  std::vector<BYTE> bytes(image.GetDumpSize());
  if (image.Dump(bytes.data()) != bytes.size()) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write; the seed fails if either the write or the close
  // fails.
  return std::fclose(f) == 0 && ok;
}

void Paint(CxRaster& image) {
  for (LONG y = 0; y < image.GetHeight(); ++y) {
    for (LONG x = 0; x < image.GetWidth(); ++x) {
      // Channels vary with position, so pixel (2,1) gets (80, 60, 60).
      image.SetPixelColor(x, y, RGBQUAD{BYTE(x * 40), BYTE(y * 60), BYTE((x + y) * 20), 0});
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = true;

  CxRaster rgb(5, 4, 24);
  Paint(rgb);
  // The && short-circuits, so once one seed fails the later ones are not written.
  ok = ok && Write(folder + "/rgb24.dump", rgb);

  CxRaster planes(6, 3, 8);
  planes.SetGrayPalette();
  Paint(planes);
  planes.CreateAlphaPlane();
  planes.SetAlphaAt(1, 1, 128);
  planes.CreateSelectionPlane();
  planes.SelectionAddRect(1, 1, 3, 2, 255);
  ok = ok && Write(folder + "/palette_alpha_selection.dump", planes);

  CxRaster layered(4, 4, 1);
  Paint(layered);
  layered.LayerCreate();
  // GetLayer may return null; the layer gets its own 2x2, 4-bit size.
  if (CxRaster* layer = layered.GetLayer(0)) layer->Create(2, 2, 4);
  for (int i = 0; i < 2; ++i) {
    auto frame = std::make_unique<CxRaster>(3, 2, 24);
    Paint(*frame);
    layered.AppendFrame(std::move(frame));
  }
  ok = ok && Write(folder + "/layers_frames.dump", layered);

  // A default-constructed image gives the seed with no parts.
  CxRaster empty;
  ok = ok && Write(folder + "/empty.dump", empty);
  // Exits 1 when any seed failed and 2 on bad usage.
  return ok ? 0 : 1;
}
