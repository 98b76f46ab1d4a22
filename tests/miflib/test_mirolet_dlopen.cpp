// A host that binds Mirolet at run time by name, as a plug-in loader would, and checks
// that the library offers exactly its entry points and links nothing of ours.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <set>
#include <sstream>
#include <string>

#include "miflib/Mirolet.h"
#include "tests/shapeexport/ReaderOutput.h"

namespace {

// The full set of names the library may export. The test fails on an extra name as well as on a
// missing one.
const std::set<std::string> kExports = {
    "OpenMidMif",     "OutMifMidPoint", "OutMifMidLine",      "OutMifMidPLine",
    "OutMifMidPLevel", "OutMifMidRegion", "OutMifMidArc",     "OutMifMidRect",
    "OutMifMidRoundRect", "OutMifMidEllipse", "CloseMidMif",  "MiroletSetReportHook"};

// Each line of nm output is read as address, kind and name. Lines with fewer than three fields add
// nothing.
std::set<std::string> ThirdWords(const std::string& text) {
  std::set<std::string> words;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string address, kind, name;
    if (fields >> address >> kind >> name) words.insert(name);
  }
  return words;
}

}  // namespace

TEST(MiroletLibrary, ExportsExactlyTheEntryPoints) {
  // --defined-only limits the list to symbols the library itself defines, leaving out those it
  // imports.
  std::string out = readers::Run(std::string("nm -D --defined-only '") + MIROLET_LIBRARY + "'");
  EXPECT_EQ(ThirdWords(out), kExports) << out;
}

TEST(MiroletLibrary, LinksNoQtAndNoProjectLibrary) {
  std::string out = readers::Run(std::string("readelf -d '") + MIROLET_LIBRARY + "'");
  // The dependency list must be present, so the absence checks below are not passing on empty
  // output.
  EXPECT_NE(out.find("NEEDED"), std::string::npos) << out;
  // Neither Qt nor any of the project's own libraries may appear among the dependencies.
  EXPECT_EQ(out.find("Qt"), std::string::npos) << out;
  EXPECT_EQ(out.find("libqf_"), std::string::npos) << out;
  EXPECT_EQ(out.find("Kestrum"), std::string::npos) << out;
}

TEST(MiroletLibrary, HostBindsTheFunctionsByName) {
  // RTLD_NOW resolves every symbol at load, so a missing dependency fails here. RTLD_LOCAL keeps
  // the library's symbols out of the global scope.
  void* lib = dlopen(MIROLET_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const std::string& name : kExports) EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
  // Internal helpers must not be reachable by name.
  EXPECT_EQ(dlsym(lib, "BoundsText"), nullptr);
  EXPECT_EQ(dlsym(lib, "_splitpath"), nullptr);

  // Each pointer is cast to the signature declared in the header, so the calls below are checked
  // against it.
  auto open = reinterpret_cast<decltype(&OpenMidMif)>(dlsym(lib, "OpenMidMif"));
  auto pline = reinterpret_cast<decltype(&OutMifMidPLine)>(dlsym(lib, "OutMifMidPLine"));
  auto region = reinterpret_cast<decltype(&OutMifMidRegion)>(dlsym(lib, "OutMifMidRegion"));
  auto close = reinterpret_cast<decltype(&CloseMidMif)>(dlsym(lib, "CloseMidMif"));
  readers::TempDir dir;
  void* h = open((dir / "plugin.mif").c_str(), 0, false);
  ASSERT_NE(h, nullptr);
  sZunDoubleCoord pts[4] = {{1, 1}, {4, 5}, {4, 1}, {1, 1}};
  sZunPen pen = {1, 2, 255};
  // A count of 2 writes only the first two points, so GDAL reads LINESTRING (1 1,4 5).
  EXPECT_EQ(pline(h, 10, 2, pts, &pen, 0), 0);
  EXPECT_EQ(region(h, 11, 4, pts, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(close(h), 0);
  // Close has already finished the pair, so unloading the library before GDAL reads it leaves the
  // files complete.
  EXPECT_EQ(dlclose(lib), 0);

  readers::OgrLayer layer = readers::OgrInfo(dir / "plugin.mif");
  EXPECT_TRUE(layer.errors.empty());
  ASSERT_EQ(layer.featureCount, 2);
  ASSERT_EQ(layer.features.size(), 2u);
  EXPECT_EQ(layer.features[0].geometry, "LINESTRING (1 1,4 5)");
  EXPECT_EQ(layer.features[0].fields["Number"], "10");
  EXPECT_EQ(layer.features[0].fields["Color"], "255");
  EXPECT_EQ(layer.features[1].geometry, "POLYGON ((1 1,4 5,4 1,1 1))");
}
