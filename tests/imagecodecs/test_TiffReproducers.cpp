// TIFF files made by independent tools and by hand that once decoded wrongly: float pages,
// 16-bit grey in strips and in tiles, unassociated and associated alpha (colour and grey), CMYK
// with alpha and at 16 bits, cut files, and a multi-page file
// written to a stream that cannot be read back.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imagecodecs/CodecGuards.h"
#include "tests/imagecodecs/CodecDataFiles.h"
#include "tests/imagecodecs/ImageFixtures.h"
#include "tests/imagecodecs/TiffJ2kFixtures.h"

namespace {

using tj::Bytes;

// A little-endian 8-bit grey page of 4 x 6 pixels in three strips of two rows, directory
// first and strips last, so that cutting the file cuts the pixel data only. Pixel (x, y)
// from the top is 10 * y + x + 1.
Bytes ThreeStripGreyTiff() {
  const int w = 4, h = 6, rowsPerStrip = 2, strips = 3;
  const int entries = 9;
  const size_t ifd = 8, arrays = ifd + 2 + 12 * entries + 4, data = arrays + 8 * strips;
  Bytes f(data + static_cast<size_t>(w * h), 0);
  f[0] = f[1] = 'I';
  f[2] = 42;
  codecguard::PutLe32(&f[4], static_cast<DWORD>(ifd));
  codecguard::PutLe16(&f[ifd], entries);
  size_t at = ifd + 2;
  auto entry = [&](unsigned tag, unsigned type, DWORD count, DWORD value) {
    codecguard::PutLe16(&f[at], tag);
    codecguard::PutLe16(&f[at + 2], type);
    codecguard::PutLe32(&f[at + 4], count);
    if (type == 3 && count == 1) {
      codecguard::PutLe16(&f[at + 8], value);
    } else {
      codecguard::PutLe32(&f[at + 8], value);
    }
    at += 12;
  };
  entry(256, 3, 1, w);
  entry(257, 3, 1, h);
  entry(258, 3, 1, 8);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, 1);
  entry(273, 4, strips, static_cast<DWORD>(arrays));
  entry(277, 3, 1, 1);
  entry(278, 3, 1, rowsPerStrip);
  entry(279, 4, strips, static_cast<DWORD>(arrays + 4 * strips));
  for (int s = 0; s < strips; ++s) {
    codecguard::PutLe32(&f[arrays + 4 * s], static_cast<DWORD>(data + static_cast<size_t>(s * w * rowsPerStrip)));
    codecguard::PutLe32(&f[arrays + 4 * strips + 4 * s], static_cast<DWORD>(w * rowsPerStrip));
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f[data + static_cast<size_t>(y * w + x)] = static_cast<BYTE>(10 * y + x + 1);
  return f;
}

}  // namespace

TEST(TiffReproducer, FloatPagesAreRefusedWithAReason) {
  CxRaster image;
  EXPECT_FALSE(DecodeDataFile(image, "tif_float32.tif", FormatTif));
  EXPECT_NE(std::strstr(image.GetLastErrorText(), "sample format"), nullptr) << image.GetLastErrorText();
}

TEST(TiffReproducer, SixteenBitGreyReadsAlikeInStripsAndTiles) {
  CxRaster strips, tiles;
  ASSERT_TRUE(DecodeDataFile(strips, "tif_grey16_lowrange_strips.tif", FormatTif)) << strips.GetLastErrorText();
  ASSERT_TRUE(DecodeDataFile(tiles, "tif_grey16_lowrange_tiles.tif", FormatTif)) << tiles.GetLastErrorText();
  ASSERT_EQ(strips.GetWidth(), tiles.GetWidth());
  ASSERT_EQ(strips.GetHeight(), tiles.GetHeight());
  EXPECT_TRUE(tj::SameColors(strips, tiles));
  // Values run 0 .. 1087 (11 bits used): the page keeps that range, 1087 >> 3 = 135 at the
  // brightest, rather than the near-black high bytes; the first tile is checked value by value.
  const std::string path = std::string(QF_SOURCE_DIR) + "/tests/imagecodecs/data/tif_grey16_lowrange_tiles.tif";
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  std::vector<uint16_t> tile(TIFFTileSize(tif) / 2);
  uint32_t tw = 0, tl = 0;
  TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
  TIFFGetField(tif, TIFFTAG_TILELENGTH, &tl);
  ASSERT_GT(TIFFReadTile(tif, tile.data(), 0, 0, 0, 0), 0);
  TIFFClose(tif);
  for (uint32_t y = 0; y < tl && y < static_cast<uint32_t>(tiles.GetHeight()); ++y)
    for (uint32_t x = 0; x < tw && x < static_cast<uint32_t>(tiles.GetWidth()); ++x) {
      const uint16_t v = tile[y * tw + x];
      ASSERT_EQ(tj::TopColor(tiles, static_cast<LONG>(x), static_cast<LONG>(y)).rgbRed, v >> 3) << x << "," << y;
    }
  int brightest = 0;
  for (LONG y = 0; y < tiles.GetHeight(); ++y)
    for (LONG x = 0; x < tiles.GetWidth(); ++x) brightest = std::max<int>(brightest, tiles.GetPixelIndex(x, y));
  EXPECT_EQ(brightest, 1087 >> 3);
}

TEST(TiffReproducer, UnassociatedAlphaKeepsColoursWhereAlphaIsLow) {
  CxRaster image;
  ASSERT_TRUE(DecodeDataFile(image, "tif_rgba_unassoc.tif", FormatTif)) << image.GetLastErrorText();
  ASSERT_TRUE(image.HasAlphaPlane());
  // ImageMagick's decode, alpha down to 6 of 255.
  EXPECT_TRUE(MatchesExpected(image, ReadExpected("tif_rgba_unassoc.expected.pam")));
}

TEST(TiffReproducer, SixteenBitUnassociatedAlphaKeepsColoursAsStored) {
  // Alpha runs down to 0 at the left edge; the colours there were once lost to libtiff's
  // multiply and divide (up to 224 levels). Expected: Pillow's decode, the high byte of each
  // sample (ImageMagick rounds instead and lands within 1).
  CxRaster image;
  ASSERT_TRUE(DecodeDataFile(image, "tif_rgba16_unassoc.tif", FormatTif)) << image.GetLastErrorText();
  ASSERT_TRUE(image.HasAlphaPlane());
  EXPECT_STREQ(image.GetLastErrorText(), "");
  EXPECT_TRUE(MatchesExpected(image, ReadExpected("tif_rgba16_unassoc.expected.pam")));
}

TEST(TiffReproducer, AssociatedAlphaIsDividedOut) {
  // Premultiplied colours come out straight, exactly as ImageMagick (and for colour Pillow)
  // decodes them; the grey levels of a grey page with alpha were once left multiplied, up to
  // 234 levels dark where alpha is low.
  for (const char* name : {"tif_rgba_assoc", "tif_la_assoc"}) {
    SCOPED_TRACE(name);
    CxRaster image;
    ASSERT_TRUE(DecodeDataFile(image, std::string(name) + ".tif", FormatTif)) << image.GetLastErrorText();
    ASSERT_TRUE(image.HasAlphaPlane());
    EXPECT_TRUE(MatchesExpected(image, ReadExpected(std::string(name) + ".expected.pam")));
  }
}

TEST(TiffReproducer, CmykPagesKeepTheirAlphaAndSixteenBitSamples) {
  // Inks and an unassociated alpha in five 8-bit samples (3 071 pixels not opaque), and a
  // 16-bit CMYK page libtiff's RGBA reader cannot read: both as ImageMagick decodes them.
  for (const char* name : {"tif_cmyka", "tif_cmyk16"}) {
    SCOPED_TRACE(name);
    CxRaster image;
    ASSERT_TRUE(DecodeDataFile(image, std::string(name) + ".tif", FormatTif)) << image.GetLastErrorText();
    EXPECT_STREQ(image.GetLastErrorText(), "");
    EXPECT_TRUE(MatchesExpected(image, ReadExpected(std::string(name) + ".expected.pam")));
  }
}

TEST(TiffReproducer, CutFilesDecodeTheStripsTheyHold) {
  const Bytes whole = ThreeStripGreyTiff();
  CxRaster image;
  ASSERT_TRUE(tj::DecodeFromMemory(whole, FormatTif, image)) << image.GetLastErrorText();
  EXPECT_EQ(std::strstr(image.GetLastErrorText(), "truncated"), nullptr);
  EXPECT_EQ(tj::TopColor(image, 3, 5).rgbRed, 54);

  const Bytes cut(whole.begin(), whole.end() - 12);  // the second strip loses half its bytes
  CxRaster partial;
  ASSERT_TRUE(tj::DecodeFromMemory(cut, FormatTif, partial));
  EXPECT_STREQ(partial.GetLastErrorText(), "TIFF: file truncated: 2 of 6 rows decoded");
  EXPECT_EQ(tj::TopColor(partial, 2, 1).rgbRed, 13);
  EXPECT_EQ(tj::TopColor(partial, 2, 2).rgbRed, 0);  // as Create left it

  const Bytes none(whole.begin(), whole.end() - 20);  // not even the first strip
  CxRaster nothing;
  EXPECT_FALSE(tj::DecodeFromMemory(none, FormatTif, nothing));
  EXPECT_STREQ(nothing.GetLastErrorText(), "TIFF: file truncated: 0 of 6 rows decoded");
}

namespace {

// A 3 x 4 page of 8-bit samples in separate planes, a strip per row of each plane, directory
// first and the planes one after another at the end, so that cutting the file cuts the last
// plane first: RGB, or CMYK inks that mix to the same colours (no black ink). Pixel (x, y)
// from the top has red 40 * y + 10 * x + 5, green 200 - 30 * y, blue 17 * x + 3.
Bytes SeparatePlanesTiff(bool cmyk) {
  const int w = 3, h = 4, samples = cmyk ? 4 : 3, strips = h * samples;
  const int entries = 10;
  const size_t ifd = 8, arrays = ifd + 2 + 12 * entries + 4, bits = arrays + 8 * strips;
  const size_t data = bits + 2 * samples;
  Bytes f(data + static_cast<size_t>(w * h * samples), 0);
  f[0] = f[1] = 'I';
  f[2] = 42;
  codecguard::PutLe32(&f[4], static_cast<DWORD>(ifd));
  codecguard::PutLe16(&f[ifd], entries);
  size_t at = ifd + 2;
  auto entry = [&](unsigned tag, unsigned type, DWORD count, DWORD value) {
    codecguard::PutLe16(&f[at], tag);
    codecguard::PutLe16(&f[at + 2], type);
    codecguard::PutLe32(&f[at + 4], count);
    if (type == 3 && count == 1) {
      codecguard::PutLe16(&f[at + 8], value);
    } else {
      codecguard::PutLe32(&f[at + 8], value);
    }
    at += 12;
  };
  entry(256, 3, 1, w);
  entry(257, 3, 1, h);
  entry(258, 3, samples, static_cast<DWORD>(bits));
  entry(259, 3, 1, 1);
  entry(262, 3, 1, cmyk ? 5 : 2);
  entry(273, 4, strips, static_cast<DWORD>(arrays));
  entry(277, 3, 1, samples);
  entry(278, 3, 1, 1);
  entry(279, 4, strips, static_cast<DWORD>(arrays + 4 * strips));
  entry(284, 3, 1, 2);
  for (int s = 0; s < strips; ++s) {
    codecguard::PutLe32(&f[arrays + 4 * s], static_cast<DWORD>(data + static_cast<size_t>(s * w)));
    codecguard::PutLe32(&f[arrays + 4 * strips + 4 * s], w);
  }
  for (int s = 0; s < samples; ++s) codecguard::PutLe16(&f[bits + 2 * s], 8);
  for (int s = 0; s < samples; ++s) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int rgb[3] = {40 * y + 10 * x + 5, 200 - 30 * y, 17 * x + 3};
        const int v = s == 3 ? 0 : cmyk ? 255 - rgb[s] : rgb[s];
        f[data + static_cast<size_t>((s * h + y) * w + x)] = static_cast<BYTE>(v);
      }
    }
  }
  return f;
}

}  // namespace

TEST(TiffReproducer, SeparatePlanesCutShortAreNoted) {
  // The fuzz finding: an RGB page of 2 x 2 cut inside its blue plane, once decoded as sound.
  CxRaster found;
  EXPECT_FALSE(DecodeDataFile(found, "tif_separate_planes_cut.tif", FormatUnknown));
  EXPECT_STREQ(found.GetLastErrorText(), "TIFF: file truncated: 0 of 2 rows decoded");

  for (const bool cmyk : {false, true}) {
    SCOPED_TRACE(cmyk ? "CMYK" : "RGB");
    const Bytes whole = SeparatePlanesTiff(cmyk);
    ASSERT_FALSE(whole.empty());
    CxRaster sound;
    ASSERT_TRUE(tj::DecodeFromMemory(whole, FormatTif, sound)) << sound.GetLastErrorText();
    EXPECT_STREQ(sound.GetLastErrorText(), "");
    for (LONG y = 0; y < 4; ++y) {
      for (LONG x = 0; x < 3; ++x) {
        const RGBQUAD c = tj::TopColor(sound, x, y);
        ASSERT_EQ(c.rgbRed, 40 * y + 10 * x + 5) << x << "," << y;
        ASSERT_EQ(c.rgbGreen, 200 - 30 * y) << x << "," << y;
        ASSERT_EQ(c.rgbBlue, 17 * x + 3) << x << "," << y;
      }
    }
    // Cut inside the last plane's third strip (the data runs plane by plane to the end of the
    // file): the two rows whose strips are whole in every plane, the rest as Create left it.
    const Bytes cut(whole.begin(), whole.end() - 3 - 1);
    CxRaster partial;
    ASSERT_TRUE(tj::DecodeFromMemory(cut, FormatTif, partial)) << partial.GetLastErrorText();
    EXPECT_STREQ(partial.GetLastErrorText(), "TIFF: file truncated: 2 of 4 rows decoded");
    for (LONG y = 0; y < 4; ++y) {
      for (LONG x = 0; x < 3; ++x) {
        const RGBQUAD c = tj::TopColor(partial, x, y), e = tj::TopColor(sound, x, y);
        const bool same = c.rgbRed == e.rgbRed && c.rgbGreen == e.rgbGreen && c.rgbBlue == e.rgbBlue;
        const bool black = c.rgbRed == 0 && c.rgbGreen == 0 && c.rgbBlue == 0;
        EXPECT_TRUE(y < 2 ? same : black) << x << "," << y;
      }
    }
  }
}

TEST(TiffReproducer, LaterPageCutShortSaysItIsCut) {
  // Three pages, the third (CMYK with alpha, Deflate, one strip) cut inside its strip: that
  // page gets the truncation text, as a one-page file with its only strip cut does, and the
  // whole pages decode with a note that the file is cut short.
  CxRaster third;
  std::vector<BYTE> bytes = ReadDataFile("tif_three_pages_last_cut.tif");
  ASSERT_FALSE(bytes.empty());
  third.SetFrameIndex(2);
  EXPECT_FALSE(third.Decode(bytes.data(), static_cast<LONG>(bytes.size()), FormatUnknown));
  EXPECT_STREQ(third.GetLastErrorText(), "TIFF: file truncated: 0 of 13 rows decoded");
  for (LONG page : {0, 1}) {
    SCOPED_TRACE(page);
    CxRaster whole;
    whole.SetFrameIndex(page);
    ASSERT_TRUE(whole.Decode(bytes.data(), static_cast<LONG>(bytes.size()), FormatUnknown)) << whole.GetLastErrorText();
    EXPECT_EQ(whole.GetFrameCount(), 3);
    EXPECT_EQ(whole.GetWidth(), 17);
    EXPECT_EQ(whole.GetHeight(), 13);
    EXPECT_STREQ(whole.GetLastErrorText(), "TIFF: file truncated: page 3 is cut short");
  }
}

namespace {

// Offsets of every directory of a file, read with libtiff.
std::vector<uint64_t> DirectoryOffsets(const Bytes& bytes) {
  const std::string path = tj::ScratchPath("dirs.tif");
  tj::WriteFile(path, bytes);
  std::vector<uint64_t> offsets;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return offsets;
  do {
    offsets.push_back(TIFFCurrentDirOffset(tif));
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return offsets;
}

}  // namespace

TEST(TiffReproducer, PagesCutOffAreNoted) {
  CxRaster a, b;
  MakeRgbImage(a, 9, 7, Pattern);
  MakeRgbImage(b, 5, 4, Pattern);
  a.SetCodecOption(COMPRESSION_NONE, FormatTif);
  b.SetCodecOption(COMPRESSION_NONE, FormatTif);
  CxRaster* list[2] = {&a, &b};
  CxMemFile file;
  ASSERT_TRUE(file.Open());
  ASSERT_TRUE(a.Encode(&file, list, 2, FormatTif)) << a.GetLastErrorText();
  const Bytes whole(file.GetBuffer(false), file.GetBuffer(false) + file.Size());
  const std::vector<uint64_t> dirs = DirectoryOffsets(whole);
  ASSERT_EQ(dirs.size(), 2u);
  ASSERT_LT(dirs[0], dirs[1]);  // page 0, its directory, then page 1's data and directory

  CxRaster sound;
  ASSERT_TRUE(tj::DecodeFromMemory(whole, FormatTif, sound));
  EXPECT_EQ(sound.GetFrameCount(), 2);
  EXPECT_STREQ(sound.GetLastErrorText(), "");

  // Inside the second directory, right at it, and inside the second page's pixels: page 0 is
  // whole and decodes, and the text says the file is cut short.
  for (uint64_t cut : {dirs[1] + 7, dirs[1], dirs[1] - 10}) {
    SCOPED_TRACE(cut);
    const Bytes bytes(whole.begin(), whole.begin() + static_cast<long>(cut));
    CxRaster first;
    ASSERT_TRUE(tj::DecodeFromMemory(bytes, FormatTif, first)) << first.GetLastErrorText();
    EXPECT_EQ(first.GetFrameCount(), 1);
    EXPECT_STREQ(first.GetLastErrorText(), "TIFF: file truncated: the page after page 1 is cut off");
    EXPECT_TRUE(tj::SameColors(a, first));
    CxRaster second;
    EXPECT_FALSE(tj::DecodeFromMemory(bytes, FormatTif, second, 1));
    EXPECT_STREQ(second.GetLastErrorText(), "Error: page not present in TIFF file");
  }

  // A last directory that links back to the first is a broken chain, not a cut file.
  Bytes loop = whole;
  const size_t entries = loop[dirs[1]] | (loop[dirs[1] + 1] << 8);
  codecguard::PutLe32(&loop[dirs[1] + 2 + 12 * entries], static_cast<DWORD>(dirs[0]));
  CxRaster looped;
  ASSERT_TRUE(tj::DecodeFromMemory(loop, FormatTif, looped)) << looped.GetLastErrorText();
  EXPECT_EQ(std::strstr(looped.GetLastErrorText(), "truncated"), nullptr) << looped.GetLastErrorText();

  // The fuzz finding: a 2-page file cut at 90 %, inside the second directory.
  std::ifstream in(std::string(QF_SOURCE_DIR) + "/fuzz/regressions/fmt_tif/fmt_tif-truncated-success-2.bin",
                   std::ios::binary);
  const Bytes found{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  CxRaster cut;
  ASSERT_TRUE(tj::DecodeFromMemory(found, FormatUnknown, cut)) << cut.GetLastErrorText();
  EXPECT_EQ(cut.GetWidth(), 16);
  EXPECT_STREQ(cut.GetLastErrorText(), "TIFF: file truncated: the page after page 1 is cut off");
}

// A 4 x 2 grey page whose directory comes last, every value inside its entry, as Pillow
// writes its bilevel pages: the pixels from byte 8, then the directory and its link.
Bytes GreyPageWithDirectoryLast() {
  Bytes f = {'I', 'I', 42, 0, 16, 0, 0, 0};
  for (BYTE v = 0; v < 8; ++v) f.push_back(static_cast<BYTE>(30 * v));
  const WORD tags[9][3] = {{256, 3, 4}, {257, 3, 2}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                           {273, 4, 8}, {277, 3, 1}, {278, 3, 2}, {279, 4, 8}};
  f.insert(f.end(), {9, 0});
  for (const auto& t : tags) {
    const BYTE entry[12] = {BYTE(t[0]), BYTE(t[0] >> 8), BYTE(t[1]), 0, 1, 0, 0, 0, BYTE(t[2]), 0, 0, 0};
    f.insert(f.end(), entry, entry + 12);
  }
  f.insert(f.end(), {0, 0, 0, 0});
  return f;
}

TEST(TiffReproducer, LaterDirectoryWithItsValuesCutOffIsNoted) {
  // Three pages, each directory followed by its values (the bits per sample of RGB among
  // them); cut just after the second directory's link, libtiff counts two pages, cannot read
  // the second and took the first for the whole file.
  CxRaster a, b, c;
  MakeRgbImage(a, 9, 7, Pattern);
  MakeRgbImage(b, 5, 4, Pattern);
  MakeRgbImage(c, 3, 3, Pattern);
  for (CxRaster* page : {&a, &b, &c}) page->SetCodecOption(COMPRESSION_NONE, FormatTif);
  CxRaster* list[3] = {&a, &b, &c};
  CxMemFile file;
  ASSERT_TRUE(file.Open());
  ASSERT_TRUE(a.Encode(&file, list, 3, FormatTif)) << a.GetLastErrorText();
  const Bytes whole(file.GetBuffer(false), file.GetBuffer(false) + file.Size());
  const std::vector<uint64_t> dirs = DirectoryOffsets(whole);
  ASSERT_EQ(dirs.size(), 3u);
  const size_t entries = whole[dirs[1]] | (whole[dirs[1] + 1] << 8);
  const uint64_t linkEnd = dirs[1] + 2 + 12 * entries + 4;
  ASSERT_LT(linkEnd + 6, dirs[2]);
  for (uint64_t cut = linkEnd; cut < linkEnd + 6; ++cut) {
    SCOPED_TRACE(cut);
    CxRaster first;
    ASSERT_TRUE(tj::DecodeFromMemory(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)), FormatTif, first))
        << first.GetLastErrorText();
    EXPECT_TRUE(tj::SameColors(a, first));
    EXPECT_EQ(std::string(first.GetLastErrorText()).rfind("TIFF: file truncated: ", 0), 0u) << first.GetLastErrorText();
  }
}

TEST(TiffReproducer, DirectoryCutBeforeItsLinkIsNoted) {
  // Cut inside the link that closes the directory, every tag and pixel is still there, and
  // the text says the file is cut.
  const Bytes whole = GreyPageWithDirectoryLast();
  CxRaster sound;
  ASSERT_TRUE(tj::DecodeFromMemory(whole, FormatTif, sound)) << sound.GetLastErrorText();
  EXPECT_STREQ(sound.GetLastErrorText(), "");
  for (long cut = 1; cut <= 4; ++cut) {
    SCOPED_TRACE(cut);
    CxRaster back;
    ASSERT_TRUE(tj::DecodeFromMemory(Bytes(whole.begin(), whole.end() - cut), FormatTif, back))
        << back.GetLastErrorText();
    EXPECT_TRUE(tj::SameColors(sound, back));
    EXPECT_STREQ(back.GetLastErrorText(), "TIFF: file truncated: the directory of page 1 is cut short");
  }
}

TEST(TiffReproducer, PaletteWithItsColourTableCutFails) {
  // The colour map runs past the end of the file; libtiff drops it and would let the page
  // pass for a grey one.
  CxRaster image;
  EXPECT_FALSE(DecodeDataFile(image, "fmt_tif-truncated-success-1.bin", FormatTif));
  EXPECT_NE(std::strstr(image.GetLastErrorText(), "colour map"), nullptr) << image.GetLastErrorText();
}

TEST(TiffReproducer, MultiPageFileOnAWriteOnlyStream) {
  CxRaster a, b, c;
  MakeRgbImage(a, 9, 7, Pattern);
  MakeIndexImage(b, 5, 4, 8, [](LONG x, LONG y) { return static_cast<BYTE>(x * 40 + y); });
  b.SetGrayPalette();
  MakeRgbImage(c, 3, 3, [](LONG, LONG) { return RgbQuad(1, 2, 3); });
  a.SetCodecOption(COMPRESSION_LZW, FormatTif);
  c.SetCodecOption(COMPRESSION_NONE, FormatTif);
  CxRaster* list[3] = {&a, &b, &c};
  const std::string path = tj::ScratchPath("pages.tif");
  FILE* stream = std::fopen(path.c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  const bool ok = a.Encode(stream, list, 3, FormatTif);
  std::fclose(stream);
  ASSERT_TRUE(ok) << a.GetLastErrorText();
  const Bytes bytes = tj::ReadFile(path);
  for (LONG page = 0; page < 3; ++page) {
    CxRaster back;
    ASSERT_TRUE(tj::DecodeFromMemory(bytes, FormatTif, back, page)) << page << ": " << back.GetLastErrorText();
    EXPECT_EQ(back.GetFrameCount(), 3);
    EXPECT_TRUE(tj::SameColors(*list[page], back)) << page;
  }
  std::remove(path.c_str());
}
