// A host that binds Kestrum at run time by name, as a plug-in loader would, and checks
// that the library offers exactly its entry points and links nothing of ours.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <set>
#include <sstream>
#include <string>

#include "shapeexport/Kestrum.h"
#include "tests/shapeexport/ReaderOutput.h"

namespace {

// The exact set of dynamic symbols the library may define. Both the nm comparison and the dlsym
// loop use it, so a new entry point has to be added here as well.
const std::set<std::string> kExports = {"OpenShape",    "WriteContur", "WriteLevel",
                                        "WriteArc",     "WriteEllipse", "WritePoint",
                                        "CloseShape",   "KestrumSetReportHook"};

// Collects the field at index column from each line, skipping lines with fewer fields, and the set
// drops duplicates. For the nm line "0000000000001234 T OpenShape", column 2 gives "OpenShape".
std::set<std::string> Words(const std::string& text, size_t column) {
  std::set<std::string> words;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word;
    // Extraction stops as soon as the line runs out of fields, so a short line adds nothing.
    for (size_t i = 0; i <= column && fields >> word; ++i) {
      if (i == column) words.insert(word);
    }
  }
  return words;
}

}  // namespace

TEST(KestrumLibrary, ExportsExactlyTheEntryPoints) {
  // The single quotes keep a library path with spaces as one shell argument, and --defined-only
  // leaves out symbols the library only imports.
  std::string out = readers::Run(std::string("nm -D --defined-only '") + KESTRUM_LIBRARY + "'");
  EXPECT_EQ(Words(out, 2), kExports) << out;
}

TEST(KestrumLibrary, LinksNoQtAndNoProjectLibrary) {
  std::string out = readers::Run(std::string("readelf -d '") + KESTRUM_LIBRARY + "'");
  // Requiring a NEEDED entry keeps an empty or failed readelf run from passing the absence checks
  // below.
  EXPECT_NE(out.find("NEEDED"), std::string::npos) << out;
  EXPECT_EQ(out.find("Qt"), std::string::npos) << out;
  EXPECT_EQ(out.find("libqf_"), std::string::npos) << out;
  EXPECT_EQ(out.find("Mirolet"), std::string::npos) << out;
}

TEST(KestrumLibrary, HostBindsTheFunctionsByName) {
  void* lib = dlopen(KESTRUM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const std::string& name : kExports) EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
  // Internal helpers must not be reachable by name from a host.
  EXPECT_EQ(dlsym(lib, "AppendRecord"), nullptr);
  EXPECT_EQ(dlsym(lib, "_lwrite"), nullptr);

  // decltype of the header's declarations gives each pointer the header's signature, so the calls
  // below are checked against it.
  auto open = reinterpret_cast<decltype(&OpenShape)>(dlsym(lib, "OpenShape"));
  auto contur = reinterpret_cast<decltype(&WriteContur)>(dlsym(lib, "WriteContur"));
  auto ellipse = reinterpret_cast<decltype(&WriteEllipse)>(dlsym(lib, "WriteEllipse"));
  auto point = reinterpret_cast<decltype(&WritePoint)>(dlsym(lib, "WritePoint"));
  auto close = reinterpret_cast<decltype(&CloseShape)>(dlsym(lib, "CloseShape"));
  readers::TempDir dir;
  void* h = open((dir / "plugin.shp").c_str(), 2, 3);
  ASSERT_NE(h, nullptr);
  structDPOINT line[2] = {{1, 1}, {4, 5}};
  // The COLOR_RGB check below expects this 0x0000FF to read back as "FF0000".
  EXPECT_EQ(contur(h, line, 2, 1, 0x0000FF), 0);
  EXPECT_EQ(ellipse(h, {0, 0}, {2, 2}, 0.1, 1), 0);
  point(h, {9, 9});
  EXPECT_EQ(close(h), 0);
  // The library is unloaded before the file is read, so the file must be complete once CloseShape
  // has returned.
  EXPECT_EQ(dlclose(lib), 0);

  readers::OgrLayer layer = readers::OgrInfo(dir / "plugin.shp");
  EXPECT_TRUE(layer.errors.empty());
  // The three features are the contour, the ellipse and the point, in the order they were written.
  ASSERT_EQ(layer.featureCount, 3);
  ASSERT_EQ(layer.features.size(), 3u);
  EXPECT_EQ(layer.features[0].geometry, "LINESTRING (1 1,4 5)");
  // The contour from (1,1) to (4,5) has length sqrt(3² + 4²) = 5.
  EXPECT_EQ(layer.features[0].fields["LENGTH"], "5.0000000");
  EXPECT_EQ(layer.features[0].fields["COLOR_RGB"], "FF0000");
  // WritePoint's result is not checked, but the point must come back as a one-vertex line in the
  // third feature.
  EXPECT_EQ(layer.features[2].geometry, "LINESTRING (9 9)");
}
