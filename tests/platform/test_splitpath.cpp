/*
 * Tests SplitPath, which breaks a path into drive, directory, name and extension, and MakePath,
 * which joins such parts. One table of cases drives two tests: the split must give the expected
 * parts, and joining those parts must give back the input exactly. The drive is always empty for
 * these paths.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/MakePath.h"
#include "platform/SplitPath.h"

namespace
{
struct SplitCase
{
    const char* path;
    const char* dir;
    const char* fname;
    const char* ext;
};

// The extension starts at the last dot of the final component. Dots in folder names do not count,
// a leading dot belongs to the name, a trailing dot is an extension of ".", and ".." has no
// extension.
const SplitCase kSplitCases[] = {
    {"/home/u/drawing.bmp", "/home/u/", "drawing", ".bmp"},
    {"drawing.bmp", "", "drawing", ".bmp"},
    {"/home/u/drawing", "/home/u/", "drawing", ""},
    {"/home/u.v/drawing", "/home/u.v/", "drawing", ""},   // dot in a folder name
    {"/home/u/archive.tar.gz", "/home/u/", "archive.tar", ".gz"},
    {"/home/u/.hidden", "/home/u/", ".hidden", ""},        // hidden file, no extension
    {"/home/u/.hidden.svg", "/home/u/", ".hidden", ".svg"},
    {"/home/u/name.", "/home/u/", "name", "."},
    {"/home/u/", "/home/u/", "", ""},
    {"/home/u/..", "/home/u/", "..", ""},
    {"", "", "", ""},
};
} // namespace

TEST(SplitPath, SplitsOnlyTheLastComponent)
{
    for (const SplitCase& c : kSplitCases)
    {
        const SplitPathParts p = SplitPath(c.path);
        EXPECT_EQ(p.drive, "") << c.path;
        EXPECT_EQ(p.dir, c.dir) << c.path;
        EXPECT_EQ(p.fname, c.fname) << c.path;
        EXPECT_EQ(p.ext, c.ext) << c.path;
    }
}

TEST(SplitPath, HandlesPathsLongerThanAnyFixedBuffer)
{
    // The parts come back as std::string at full length, with no truncation at 5000 or 3000
    // characters.
    const std::string dir = "/" + std::string(5000, 'd') + "/";
    const std::string name(3000, 'n');
    const SplitPathParts p = SplitPath(dir + name + ".bmp");
    EXPECT_EQ(p.dir, dir);
    EXPECT_EQ(p.fname, name);
    EXPECT_EQ(p.ext, ".bmp");
    // The extension is passed here without its dot, so MakePath must add it.
    EXPECT_EQ(MakePath(p.drive, p.dir, p.fname, "svg"), dir + name + ".svg");
}

TEST(MakePath, AddsMissingSeparatorsOnly)
{
    // A '/' is added after the directory only when the directory is not empty and does not already
    // end with one. A '.' is added only when the extension lacks it, and an empty extension adds
    // nothing.
    EXPECT_EQ(MakePath("", "/a/b/", "f", ".svg"), "/a/b/f.svg");
    EXPECT_EQ(MakePath("", "/a/b", "f", "svg"), "/a/b/f.svg");
    EXPECT_EQ(MakePath("", "", "f", "dxf"), "f.dxf");
    EXPECT_EQ(MakePath("", "/a/", "f", ""), "/a/f");
}

TEST(MakePath, RebuildsWhatSplitPathTookApart)
{
    for (const SplitCase& c : kSplitCases)
    {
        const SplitPathParts p = SplitPath(c.path);
        // An exact round trip requires "." to survive as an extension and an empty path to rebuild
        // as empty.
        EXPECT_EQ(MakePath(p.drive, p.dir, p.fname, p.ext), c.path);
    }
}
