// Creation, copy, sharing, transfer, serialisation and destruction of CxRaster.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "imagecore/CxRaster.h"
#include "tests/imagecore/RasterTestUtil.h"
#include "tests/ui/AddressSpaceLimit.h"

// Under the sanitizers an allocation the address space cannot hold must answer null, as it
// does on a machine out of memory, instead of ending the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// bpp is the depth asked for and bppOut the depth Create settles on. dibSize is 40 header bytes,
// plus 4 per palette entry, plus stride * height.
struct CreateCase {
  DWORD width, height, bpp;
  LONG bppOut, stride;
  DWORD colors, dibSize;
};

class CreateLayout : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateLayout, PacksHeaderPaletteAndRows) {
  const CreateCase& c = GetParam();
  CxRaster image(0);
  BYTE* block = image.Create(c.width, c.height, c.bpp, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(image.GetBpp(), c.bppOut);
  EXPECT_EQ(image.GetRowStride(), c.stride);
  EXPECT_EQ(image.GetColorCount(), c.colors);
  EXPECT_EQ(image.GetDibSize(), c.dibSize);
  EXPECT_EQ(image.GetHeader().biSizeImage, static_cast<DWORD>(c.stride) * c.height);
  // Pixels start after the 40-byte header and a palette of 4 bytes per colour.
  EXPECT_EQ(image.GetBits(0), block + 40 + c.colors * 4);
  // The block starts with the image's own header.
  EXPECT_EQ(std::memcmp(block, &image.GetHeader(), 40), 0);
  // Palette and pixel rows are zero-filled.
  for (DWORD i = 40; i < c.dibSize; ++i) ASSERT_EQ(block[i], 0) << "byte " << i;
}

// Worked cases. 1x1 at 1 bpp: one byte padded to stride 4, with 2 colours, so 40+8+4 = 52. 10x5 at
// 24 bpp: 30 bytes padded to 32, so 40+160 = 200. Depths 16 and 32 become 24, so 3 pixels take 9
// bytes padded to 12, giving 40+24 = 64. Depth 0 becomes 1, and 6 becomes 8 with 256 colours,
// giving 40+1024+8 = 1072. Depth 2 becomes 4: 9 pixels take 5 bytes padded to 8, with 16 colours,
// giving 40+64+8 = 112. 33 pixels at 1 bpp take 5 bytes padded to 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateLayout,
    ::testing::Values(CreateCase{1, 1, 1, 1, 4, 2, 52}, CreateCase{10, 5, 24, 24, 32, 0, 200},
                      CreateCase{3, 2, 16, 24, 12, 0, 64}, CreateCase{3, 2, 32, 24, 12, 0, 64},
                      CreateCase{3, 2, 0, 1, 4, 2, 56}, CreateCase{3, 2, 6, 8, 4, 256, 1072},
                      CreateCase{9, 1, 2, 4, 8, 16, 112}, CreateCase{33, 2, 1, 1, 8, 2, 64}));

// A block made again over one whose pixels were all written is cleared in whole, whether it
// is small, mapped in one call (from 64 KiB) or advised for huge pages (from 2 MiB).
TEST(CxRasterCreate, RemadeBlockIsZeroFilledAtEverySize) {
  // At 24 bpp, side 7 gives 208 bytes. Side 160 gives 480 * 160 + 40 = 76840, above 64 KiB. Side
  // 1000 gives 3000000 + 40, above 2 MiB.
  const DWORD sides[] = {7, 160, 1000};
  for (DWORD side : sides) {
    CxRaster image(0);
    for (int round = 0; round < 2; ++round) {
      BYTE* block = image.Create(side, side, 24, 0);
      ASSERT_NE(block, nullptr) << side;
      const DWORD size = image.GetDibSize();
      DWORD nonZero = 0;
      for (DWORD i = 40; i < size; ++i) nonZero += block[i] != 0 ? 1 : 0;
      EXPECT_EQ(nonZero, 0u) << "side " << side << " round " << round;
      // Every byte after the header is dirtied, so a second Create that reused the block without
      // clearing it would show non-zero bytes.
      std::memset(block + 40, 0xA5, size - 40);
    }
  }
}

TEST(CxRasterCreate, ZeroSizeFailsWithText) {
  CxRaster image(10, 10, 8, 0);
  ASSERT_TRUE(image.IsValid());
  // The failed Create also discards the valid 10x10 image that was there.
  EXPECT_EQ(image.Create(0, 7, 8, 0), nullptr);
  EXPECT_FALSE(image.IsValid());
  EXPECT_STREQ(image.GetLastErrorText(), "CxRaster::Create : width and height must be greater than zero");
}

struct HugeCase {
  DWORD width, height, bpp;
};

class CreateRefusesHuge : public ::testing::TestWithParam<HugeCase> {};

// 70000 x 70000 at 24 bpp needs about 14.7e9 bytes. 46341 x 46341 at 8 bpp gives rows of 46344
// bytes, about 2147627304 in all, just above 2^31. 0x60000000 pixels at 3 bytes each is
// 0x120000000, which wraps to 0x20000000 in 32 bits.
TEST_P(CreateRefusesHuge, BlockAbove2GB) {
  const HugeCase& c = GetParam();
  CxRaster image(0);
  EXPECT_EQ(image.Create(c.width, c.height, c.bpp, 0), nullptr);
  EXPECT_FALSE(image.IsValid());
  EXPECT_NE(std::strstr(image.GetLastErrorText(), "too large"), nullptr) << image.GetLastErrorText();
}

// The last two overflow a 32-bit stride or size computation.
INSTANTIATE_TEST_SUITE_P(Cases, CreateRefusesHuge,
                         ::testing::Values(HugeCase{70000, 70000, 24}, HugeCase{0x80000000u, 1, 1},
                                           HugeCase{0xFFFFFFFFu, 0xFFFFFFFFu, 24}, HugeCase{0x60000000u, 2, 24},
                                           HugeCase{46341, 46341, 8}));

TEST(CxRasterCreate, NewImageDefaults) {
  CxRaster image(0);
  EXPECT_FALSE(image.IsValid());
  EXPECT_EQ(image.GetXDpi(), 96);
  EXPECT_EQ(image.GetYDpi(), 96);
  // 96 dpi is 96 / 0.0254 = 3779.5 pixels per metre, stored as 3780.
  EXPECT_EQ(image.GetHeader().biXPelsPerMeter, 3780);
  EXPECT_EQ(image.GetHeader().biYPelsPerMeter, 3780);
  EXPECT_EQ(image.GetBackgroundIndex(), -1);
  EXPECT_FLOAT_EQ(image.GetJpegQualityF(), 90.0f);
  EXPECT_EQ(image.GetJpegQuality(), 90);
  EXPECT_EQ(image.GetJpegScale(), 1);
  EXPECT_EQ(image.GetAlphaMax(), 255);
  EXPECT_EQ(image.GetEnabled(), 1);
  EXPECT_EQ(image.GetBits(0), nullptr);
  CxRaster typed(FormatPng);
  EXPECT_EQ(typed.GetType(), static_cast<DWORD>(FormatPng));
  EXPECT_EQ(typed.GetFileFormat(), static_cast<DWORD>(FormatPng));
}

TEST(CxRasterCreate, KeepsResolutionAcrossRecreate) {
  CxRaster image(4, 4, 8, 0);
  image.SetXDpi(300);
  ASSERT_TRUE(image.Create(2, 2, 24, 0));
  // 300 / 0.0254 = 11811.02. The value survives the new Create both in the header and in the
  // header at the start of the block.
  EXPECT_EQ(image.GetHeader().biXPelsPerMeter, 11811);
  EXPECT_EQ(reinterpret_cast<const BITMAPINFOHEADER*>(image.GetDib())->biXPelsPerMeter, 11811);
}

TEST(CxRasterCopy, CopiesPixelsPaletteAndPlanes) {
  CxRaster source(7, 5, 8, FormatBmp);
  source.SetGrayPalette();
  FillIndexPattern(source);
  source.SetXDpi(200);
  ASSERT_TRUE(source.CreateAlphaPlane());
  source.SetAlphaAt(1, 1, 7);
  ASSERT_TRUE(source.SelectionAddPixel(2, 3, 9));

  CxRaster copy(source);
  ASSERT_TRUE(copy.IsValid());
  // A deep copy: its own block, with the same bytes.
  EXPECT_NE(copy.GetDib(), source.GetDib());
  EXPECT_EQ(std::memcmp(copy.GetDib(), source.GetDib(), source.GetDibSize()), 0);
  EXPECT_EQ(copy.GetXDpi(), 200);
  EXPECT_EQ(copy.GetType(), static_cast<DWORD>(FormatBmp));
  EXPECT_EQ(copy.GetAlphaAt(1, 1), 7);
  EXPECT_EQ(copy.GetSelectionValueAt(2, 3), 9);

  // With the last two flags false, neither the selection nor the alpha plane comes along.
  CxRaster noPlanes(source, true, false, false);
  EXPECT_FALSE(noPlanes.HasAlphaPlane());
  EXPECT_FALSE(noPlanes.HasSelection());
}

TEST(CxRasterCopy, WithoutPixelsKeepsSizeDepthAndPalette) {
  CxRaster source(6, 3, 4, 0);
  source.SetStandardPalette();
  // Without pixels, the size, depth and palette are still taken.
  CxRaster copy(source, false, false, false);
  EXPECT_EQ(copy.GetWidth(), 6);
  EXPECT_EQ(copy.GetHeight(), 3);
  EXPECT_EQ(copy.GetBpp(), 4);
  EXPECT_TRUE(copy.IsSamePalette(source));
}

TEST(CxRasterCopy, LeavesOwnershipFieldsAlone) {
  CxRaster owner(0);
  ASSERT_TRUE(owner.LayerCreate());
  CxRaster* layer = owner.GetLayer(0);
  ASSERT_NE(layer, nullptr);

  CxRaster source(4, 4, 24, 0);
  ASSERT_TRUE(source.LayerCreate());
  ASSERT_TRUE(source.LayerCreate());
  source.AppendFrame(std::make_unique<CxRaster>(2, 2, 8, 0));

  // Copying into a layer keeps its parent. It takes no layers or frames from the source.
  ASSERT_TRUE(layer->Copy(source));
  EXPECT_EQ(layer->GetParent(), &owner);
  EXPECT_EQ(layer->GetLayerCount(), 0);
  EXPECT_EQ(layer->GetLayer(0), nullptr);
  EXPECT_EQ(layer->GetFrameCount(), 0);
  EXPECT_EQ(layer->GetFrame(0), nullptr);
  EXPECT_EQ(layer->GetWidth(), 4);
  // The source still owns its layers and frame.
  EXPECT_EQ(source.GetLayerCount(), 2);
  EXPECT_EQ(source.GetLayer(1)->GetParent(), &source);
  EXPECT_NE(source.GetFrame(0), nullptr);
}

TEST(CxRasterCopy, StopsWithErrorWhenCreateFails) {
  CxRaster empty(0);
  CxRaster target(3, 3, 8, 0);
  // The empty source sends Copy through Create's zero-size check, which leaves the target invalid.
  EXPECT_FALSE(target.Copy(empty));
  EXPECT_FALSE(target.IsValid());
  EXPECT_STREQ(target.GetLastErrorText(), "CxRaster::Create : width and height must be greater than zero");
}

// A 1-bit image of 4096 x 4096 pixels takes 2 MiB, each of its planes 16 MiB: with 8 MiB
// of room left the pixels can be copied but a plane cannot.
TEST(CxRasterCopy, FailsWhenAPlaneCannotBeCopied) {
  for (const bool withAlpha : {false, true}) {
    SCOPED_TRACE(withAlpha ? "alpha" : "selection");
    CxRaster source(4096, 4096, 1, 0);
    ASSERT_TRUE(withAlpha ? source.CreateAlphaPlane() : source.SelectionAddRect(1, 1, 9, 9, 255));
    CxRaster target(0);
    bool copied = true;
    {
      // The limit ends with this scope, so the follow-up copy and the teardown have room again.
      const AddressSpaceLimit limit(8u << 20);
      if (!limit.IsSet()) GTEST_SKIP() << "cannot limit the address space";
      copied = target.Copy(source);
    }
    EXPECT_FALSE(copied);
    EXPECT_STREQ(target.GetLastErrorText(),
                 "CxRaster::Copy can't allocate memory for the selection or alpha plane");
    // Without the planes the same copy goes through.
    EXPECT_TRUE(target.Copy(source, true, withAlpha, !withAlpha));
  }
}

TEST(CxRasterCopy, AssignmentAndSelfAssignment) {
  CxRaster a(3, 2, 24, 0);
  FillColorPattern(a);
  CxRaster b(0);
  b = a;
  EXPECT_EQ(std::memcmp(b.GetDib(), a.GetDib(), a.GetDibSize()), 0);
  CxRaster& self = b;
  // Self-assignment must leave the image intact and valid.
  b = self;
  EXPECT_TRUE(b.IsValid());
  EXPECT_TRUE(SameQuad(b.GetPixelColor(2, 1, false), a.GetPixelColor(2, 1, false)));
}

TEST(CxRasterShallow, SharesBuffersAndOwnsNothing) {
  auto source = std::make_unique<CxRaster>(5, 4, 24, 0);
  ASSERT_TRUE(source->CreateAlphaPlane());
  ASSERT_TRUE(source->LayerCreate());
  {
    CxRaster shallow(0);
    // The shallow copy sees the source's block, alpha plane and layers. A pixel written through it
    // lands in the source.
    shallow.ShareBuffersOf(source.get());
    EXPECT_EQ(shallow.GetDib(), source->GetDib());
    EXPECT_TRUE(shallow.HasAlphaPlane());
    EXPECT_EQ(shallow.GetLayer(0), source->GetLayer(0));
    shallow.SetPixelColor(1, 1, Quad(1, 2, 3));
    EXPECT_TRUE(SameQuad(source->GetPixelColor(1, 1, false), Quad(1, 2, 3)));
    // A shallow copy refuses Destroy, DestroyFrames and Create, and keeps pointing at the source's
    // block.
    EXPECT_FALSE(shallow.Destroy());
    EXPECT_FALSE(shallow.DestroyFrames());
    EXPECT_EQ(shallow.Create(2, 2, 8, 0), nullptr);
    EXPECT_EQ(shallow.GetDib(), source->GetDib());
  }
  // The shallow copy's destructor left everything to the source.
  EXPECT_TRUE(source->IsValid());
  EXPECT_TRUE(SameQuad(source->GetPixelColor(1, 1, false), Quad(1, 2, 3)));
  EXPECT_EQ(source->GetLayerCount(), 1);
}

TEST(CxRasterShallow, ReleasesOwnBuffersFirst) {
  CxRaster source(3, 3, 8, 0);
  CxRaster image(40, 40, 24, 0);
  ASSERT_TRUE(image.CreateAlphaPlane());
  ASSERT_TRUE(image.CreateSelectionPlane());
  ASSERT_TRUE(image.LayerCreate());
  image.AppendFrame(std::make_unique<CxRaster>(2, 2, 8, 0));
  // Before sharing, the image gives up its own block, planes, layers and frame.
  image.ShareBuffersOf(&source);  // the leak checker fails the run if anything is lost
  EXPECT_EQ(image.GetDib(), source.GetDib());
  EXPECT_FALSE(image.HasAlphaPlane());
  EXPECT_EQ(image.GetLayerCount(), 0);
  // A null source changes nothing, and the sharing stays in place.
  image.ShareBuffersOf(nullptr);
  EXPECT_EQ(image.GetDib(), source.GetDib());
}

TEST(CxRasterShallow, CopyOfShallowIsShallowAndCopyIntoShallowIsRefused) {
  CxRaster source(3, 3, 8, 0);
  CxRaster shallow(0);
  shallow.ShareBuffersOf(&source);
  // Copy-constructing from a shallow copy yields another shallow copy, which also refuses Destroy.
  CxRaster copy(shallow);
  EXPECT_EQ(copy.GetDib(), source.GetDib());
  EXPECT_FALSE(copy.Destroy());

  CxRaster other(9, 9, 24, 0);
  // Copy into a shallow copy is refused, so its width and block are unchanged.
  EXPECT_FALSE(shallow.Copy(other));
  EXPECT_EQ(shallow.GetWidth(), 3);
  EXPECT_EQ(shallow.GetDib(), source.GetDib());
}

TEST(CxRasterTransfer, MovesEverythingAndEmptiesSource) {
  CxRaster source(6, 4, 8, FormatGif);
  FillIndexPattern(source);
  source.SetXDpi(150);
  ASSERT_TRUE(source.CreateAlphaPlane());
  ASSERT_TRUE(source.CreateSelectionPlane());
  ASSERT_TRUE(source.LayerCreate());
  ASSERT_TRUE(source.CreateCompanion());
  BYTE* block = source.GetDib();

  CxRaster target(2, 2, 24, 0);
  ASSERT_TRUE(target.Transfer(source, false));
  // Transfer moves the block pointer itself rather than copying the bytes. The layer is
  // re-parented to the target.
  EXPECT_EQ(target.GetDib(), block);
  EXPECT_EQ(target.GetXDpi(), 150);
  EXPECT_TRUE(target.HasAlphaPlane());
  EXPECT_TRUE(target.HasSelection());
  EXPECT_NE(target.GetCompanion(), nullptr);
  ASSERT_EQ(target.GetLayerCount(), 1);
  EXPECT_EQ(target.GetLayer(0)->GetParent(), &target);
  EXPECT_EQ(target.GetFileFormat(), static_cast<DWORD>(FormatGif));

  EXPECT_FALSE(source.IsValid());
  EXPECT_EQ(source.GetWidth(), 0);
  // The source ends with dpi 0 and background index 0, not the 96 and -1 of a new image.
  EXPECT_EQ(source.GetXDpi(), 0);
  EXPECT_EQ(source.GetBackgroundIndex(), 0);
  EXPECT_FALSE(source.HasAlphaPlane());
  EXPECT_EQ(source.GetLayerCount(), 0);
  EXPECT_EQ(source.GetCompanion(), nullptr);
}

TEST(CxRasterTransfer, FramesMoveOnlyWhenAsked) {
  struct Case {
    bool withFrames;
    LONG targetFrames, sourceFrames;
  };
  // Without frames, each side keeps its own: 1 on the target and 2 on the source. With frames, the
  // target's single frame is replaced by the source's two, and the source is left with none.
  for (const Case c : {Case{false, 1, 2}, Case{true, 2, 0}}) {
    CxRaster source(3, 3, 8, 0);
    source.AppendFrame(std::make_unique<CxRaster>(1, 1, 8, 0));
    source.AppendFrame(std::make_unique<CxRaster>(1, 1, 8, 0));
    CxRaster target(2, 2, 8, 0);
    target.AppendFrame(std::make_unique<CxRaster>(1, 1, 8, 0));
    ASSERT_TRUE(target.Transfer(source, c.withFrames));
    EXPECT_EQ(target.GetFrameCount(), c.targetFrames) << c.withFrames;
    EXPECT_EQ(source.GetFrameCount(), c.sourceFrames) << c.withFrames;
    EXPECT_NE(target.GetFrame(c.targetFrames - 1), nullptr);
    EXPECT_EQ(target.GetFrame(c.targetFrames), nullptr);
    EXPECT_EQ(source.GetFrame(0) != nullptr, c.sourceFrames > 0);
  }
}

TEST(CxRasterTransfer, FrameCountWithoutFramesTravelsWithFrames) {
  RasterProbe source(3, 3, 8, 0);
  // Info exposes the information block, so its frame count can be set with no frames behind it.
  source.Info().frameCount = 5;  // a decoder that counted frames without keeping them
  CxRaster target(0);
  ASSERT_TRUE(target.Transfer(source, true));
  EXPECT_EQ(target.GetFrameCount(), 5);
  EXPECT_EQ(target.GetFrame(0), nullptr);
}

TEST(CxRasterTransfer, RefusedIntoShallowCopy) {
  CxRaster owner(3, 3, 8, 0);
  CxRaster shallow(0);
  shallow.ShareBuffersOf(&owner);
  CxRaster source(4, 4, 8, 0);
  EXPECT_FALSE(shallow.Transfer(source, true));
  EXPECT_TRUE(source.IsValid());
}

// The information block is copied only into an image with no pixels: dpi, codec option and frame
// index arrive, but no block. Afterwards Create still works, so the copy did not make the image a
// shallow copy. A full image ignores the call and keeps 96 dpi.
TEST(CxRasterInfo, CopyInfoBlockOnlyIntoEmptyImage) {
  CxRaster source(3, 3, 8, FormatTif);
  source.SetXDpi(600);
  source.SetCodecOption(7, FormatTif);
  source.SetFrameIndex(2);
  CxRaster empty(0);
  empty.CopyInfoBlock(source);
  EXPECT_EQ(empty.GetXDpi(), 600);
  EXPECT_EQ(empty.GetCodecOption(FormatTif), 7u);
  EXPECT_EQ(empty.GetFrameIndex(), 2);
  EXPECT_EQ(empty.GetBits(0), nullptr);
  EXPECT_TRUE(empty.Create(2, 2, 8, 0));

  CxRaster full(2, 2, 8, 0);
  full.CopyInfoBlock(source);
  EXPECT_EQ(full.GetXDpi(), 96);
}

TEST(CxRasterFromArray, EightBitWithAndWithoutFlip) {
  // Each source row is 5 bytes: 3 pixels and 2 bytes of padding, matched by the line length of 5.
  const BYTE rows[3][5] = {{1, 2, 3, 0, 0}, {4, 5, 6, 0, 0}, {7, 8, 9, 0, 0}};
  for (bool flip : {false, true}) {
    CxRaster image(0);
    ASSERT_TRUE(image.CreateFromArray(&rows[0][0], 3, 3, 8, 5, flip));
    EXPECT_TRUE(image.IsGrayScale());
    // With flip, the first source row ends up at y = 2. So value 1 sits at (0,2) and 9 at (2,0).
    const LONG firstRow = flip ? 2 : 0;
    EXPECT_EQ(image.GetPixelIndex(0, firstRow), 1);
    EXPECT_EQ(image.GetPixelIndex(2, 2 - firstRow), 9);
  }
}

TEST(CxRasterFromArray, ThirtyTwoBitMakesAlpha) {
  const BYTE px[2 * 4] = {10, 20, 30, 40, 50, 60, 70, 80};
  CxRaster image(0);
  // A 32-bit source becomes 24 bpp plus an alpha plane taken from each pixel's fourth byte. Pixel
  // 1 reads back as 50, 60, 70 with alpha 80, and pixel 0 has alpha 40.
  ASSERT_TRUE(image.CreateFromArray(px, 2, 1, 32, 8, false));
  EXPECT_EQ(image.GetBpp(), 24);
  EXPECT_TRUE(SameQuad(image.GetPixelColor(1, 0, true), RGBQUAD{50, 60, 70, 80}));
  EXPECT_EQ(image.GetAlphaAt(0, 0), 40);
}

TEST(CxRasterFromArray, RejectsBadInput) {
  const BYTE px[16] = {};
  struct Case {
    const BYTE* buffer;
    DWORD bpp, lineBytes;
  };
  // Refused: a null buffer, depths 16 and 2, and 32 bpp with only 4 bytes per line where 2 pixels
  // need 8.
  for (const Case c : {Case{nullptr, 8, 4}, Case{px, 16, 4}, Case{px, 2, 4}, Case{px, 32, 4}}) {
    CxRaster image(0);
    EXPECT_FALSE(image.CreateFromArray(c.buffer, 2, 2, c.bpp, c.lineBytes, false)) << c.bpp;
  }
}

TEST(CxRasterFromMatrix, SkipsNullRows) {
  const BYTE r0[4] = {0xF0, 0, 0, 0};
  const BYTE* rows[2] = {r0, nullptr};
  CxRaster image(0);
  // Arguments: 8 wide, 2 high, 1 bpp, 4 bytes per row. The null second row is skipped and stays
  // zero.
  ASSERT_TRUE(image.CreateFromMatrix(rows, 8, 2, 1, 4, false));
  EXPECT_EQ(image.GetBits(0)[0], 0xF0);
  EXPECT_EQ(image.GetBits(1)[0], 0x00);
  EXPECT_FALSE(image.CreateFromMatrix(nullptr, 8, 2, 1, 4, false));
}

TEST(CxRasterCompanion, OneBitAllSet) {
  CxRaster image(9, 3, 24, 0);
  ASSERT_TRUE(image.CreateCompanion());
  CxRaster* c = image.GetCompanion();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetBpp(), 1);
  EXPECT_EQ(c->GetWidth(), 9);
  // Width 9 at 1 bpp gives stride 4, and all four bytes, padding included, are 0xFF.
  for (DWORD i = 0; i < c->GetHeader().biSizeImage; ++i) EXPECT_EQ(c->GetBits(0)[i], 0xFF);
  image.DestroyCompanion();
  EXPECT_EQ(image.GetCompanion(), nullptr);
}

// Builds an image with every kind of content: palette, pixels, planes, layers, a frame.
void FillRichImage(CxRaster& image) {
  image.Create(5, 3, 4, FormatPcx);
  image.SetStandardPalette();
  FillIndexPattern(image);
  image.SetXDpi(123);
  image.SetBackgroundIndex(3);
  image.CreateAlphaPlane();
  image.SetAlphaAt(4, 2, 17);
  image.SelectionAddRect(1, 1, 2, 2, 200);
  image.LayerCreate();
  image.GetLayer(0)->Create(2, 2, 24, 0);
  image.GetLayer(0)->SetPixelColor(1, 1, Quad(9, 8, 7));
  // An empty layer tests that an invalid member survives the round trip.
  image.LayerCreate();  // an empty layer
  image.AppendFrame(std::make_unique<CxRaster>(1, 1, 8, 0));
}

TEST(CxRasterDump, RoundTripKeepsEverything) {
  CxRaster source(0);
  FillRichImage(source);
  const size_t size = source.GetDumpSize();
  std::vector<BYTE> buffer(size);
  ASSERT_EQ(source.Dump(buffer.data()), size);
  // A null buffer writes nothing and reports 0.
  EXPECT_EQ(source.Dump(nullptr), 0u);

  CxRaster copy(24, 24, 24, 0);
  // UnDump replaces the 24x24 image and reports the bytes it consumed.
  ASSERT_EQ(copy.UnDump(buffer.data(), buffer.size()), size);
  EXPECT_EQ(std::memcmp(copy.GetDib(), source.GetDib(), source.GetDibSize()), 0);
  EXPECT_EQ(copy.GetXDpi(), 123);
  EXPECT_EQ(copy.GetBackgroundIndex(), 3);
  EXPECT_EQ(copy.GetAlphaAt(4, 2), 17);
  EXPECT_EQ(copy.GetSelectionValueAt(2, 2), 200);
  RECT a, b;
  copy.GetSelectionBox(a);
  source.GetSelectionBox(b);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof(RECT)), 0);
  ASSERT_EQ(copy.GetLayerCount(), 2);
  EXPECT_EQ(copy.GetLayer(0)->GetParent(), &copy);
  EXPECT_TRUE(SameQuad(copy.GetLayer(0)->GetPixelColor(1, 1, false), Quad(9, 8, 7)));
  EXPECT_FALSE(copy.GetLayer(1)->IsValid());
  EXPECT_EQ(copy.GetFrameCount(), 1);
  EXPECT_EQ(copy.GetFileFormat(), static_cast<DWORD>(FormatPcx));
}

TEST(CxRasterDump, FrameCountIsWhatTheDumpHolds) {
  // Where the stored frame count lies: the header, then the information block's fields in
  // their dump order up to the frame index.
  const size_t at = sizeof(BITMAPINFOHEADER) + sizeof(ImageInfo::type) + sizeof(ImageInfo::lastError) +
                    sizeof(ImageInfo::progress) + sizeof(ImageInfo::cancel) + sizeof(ImageInfo::backgroundIndex) +
                    sizeof(ImageInfo::backgroundColor) + sizeof(ImageInfo::jpegQuality) + sizeof(ImageInfo::jpegScale) +
                    sizeof(ImageInfo::frameIndex);
  for (const int held : {0, 1, 2}) {
    SCOPED_TRACE(held);
    CxRaster source(3, 2, 8, 0);
    for (int i = 0; i < held; ++i) source.AppendFrame(std::make_unique<CxRaster>(1, 1, 8, 0));
    std::vector<BYTE> buffer(source.GetDumpSize());
    ASSERT_EQ(source.Dump(buffer.data()), buffer.size());
    LONG stored = 0;
    std::memcpy(&stored, buffer.data() + at, sizeof(stored));
    ASSERT_EQ(stored, held);
    // Whatever count is written there, huge, one too many or negative, the image read back has
    // exactly the frames the dump holds.
    for (const LONG claimed : {0x7FFFFFFF, held + 1, -5}) {
      std::memcpy(buffer.data() + at, &claimed, sizeof(claimed));
      CxRaster back(0);
      ASSERT_EQ(back.UnDump(buffer.data(), buffer.size()), buffer.size());
      ASSERT_EQ(back.GetFrameCount(), held) << claimed;
      for (LONG i = 0; i < back.GetFrameCount(); ++i) EXPECT_NE(back.GetFrame(i), nullptr);
    }
  }
}

TEST(CxRasterDump, PointerFieldsAreNotTakenFromTheDump) {
  CxRaster owner(0);
  owner.LayerCreate();
  CxRaster* layer = owner.GetLayer(0);
  layer->Create(2, 2, 8, 0);
  std::vector<BYTE> buffer(layer->GetDumpSize());
  layer->Dump(buffer.data());
  CxRaster free(0);
  ASSERT_GT(free.UnDump(buffer.data(), buffer.size()), 0u);
  // The parent and pixel pointers are rebuilt, not read from the bytes.
  EXPECT_EQ(free.GetParent(), nullptr);
  EXPECT_NE(free.GetBits(0), layer->GetBits(0));
  EXPECT_TRUE(free.Create(3, 3, 8, 0));  // not mistaken for a shallow copy
}

TEST(CxRasterDump, TruncatedOrCorruptBuffersAreRefused) {
  CxRaster source(0);
  FillRichImage(source);
  std::vector<BYTE> buffer(source.GetDumpSize());
  source.Dump(buffer.data());
  // Every seventh prefix length from 0 is tried. Each one is refused and leaves the image invalid.
  for (size_t cut = 0; cut < buffer.size(); cut += 7) {
    CxRaster image(0);
    EXPECT_EQ(image.UnDump(buffer.data(), cut), 0u) << cut;
    EXPECT_FALSE(image.IsValid());
  }
  // An absurd width in the stored header.
  std::vector<BYTE> bad = buffer;
  const LONG width = 0x7FFFFFF0;
  // Offset 4 in BITMAPINFOHEADER is biWidth, and offset 8, used below, is biHeight.
  std::memcpy(bad.data() + 4, &width, 4);
  CxRaster image(0);
  EXPECT_EQ(image.UnDump(bad.data(), bad.size()), 0u);
  EXPECT_STREQ(image.GetLastErrorText(), "CxRaster::UnDump : the dump is cut short or malformed");
  EXPECT_EQ(image.UnDump(nullptr, 10), 0u);
  // A header that declares more pixels than the bytes behind it (20000 x 20000 at 4 bits,
  // about 200 MB) is refused; that it is refused before the block is made, the fuzz
  // regressions undump-oom-* hold under their memory limit.
  std::vector<BYTE> huge = buffer;
  // At 4 bpp each 20000-pixel row takes 10000 bytes, so the pixels would need 200000000 bytes.
  const LONG side = 20000;
  std::memcpy(huge.data() + 4, &side, 4);
  std::memcpy(huge.data() + 8, &side, 4);
  EXPECT_EQ(image.UnDump(huge.data(), huge.size()), 0u);
  EXPECT_FALSE(image.IsValid());
}

TEST(CxRasterFree, PowerAndAbs) {
  struct Case {
    float base;
    LONG exponent;
    float expected;
  };
  // A negative exponent gives the reciprocal: 2^-2 = 0.25. A negative base keeps its sign for odd
  // powers.
  for (const Case c : {Case{2, 10, 1024}, Case{2, -2, 0.25f}, Case{3, 0, 1}, Case{-2, 3, -8}, Case{1.5f, 2, 2.25f}})
    EXPECT_FLOAT_EQ(PowerOf(c.base, c.exponent), c.expected) << c.base << "^" << c.exponent;
  EXPECT_EQ(AbsInt(-5), 5);
  EXPECT_EQ(AbsInt(5), 5);
  EXPECT_STREQ(CxRaster::GetVersion(), "CxRaster 7.0.1");
  EXPECT_FLOAT_EQ(CxRaster::GetVersionNumber(), 7.00001f);
  // FreeBlock accepts null as well as a block from malloc.
  FreeBlock(nullptr);
  FreeBlock(std::malloc(4));
}

}  // namespace

namespace {

TEST(CxRasterOwnership, OperationsWithOwnLayersAreSafe) {
  CxRaster image(4, 4, 24, 0);
  ASSERT_TRUE(image.LayerCreate());
  CxRaster* layer = image.GetLayer(0);
  ASSERT_TRUE(layer->Create(2, 3, 8, 0));
  layer->SetPixelIndex(1, 2, 77);
  ASSERT_TRUE(layer->LayerCreate());
  CxRaster* inner = layer->GetLayer(0);

  // Copying one's own layer goes through a temporary.
  ASSERT_TRUE(image.Copy(*layer));
  EXPECT_EQ(image.GetWidth(), 2);
  EXPECT_EQ(image.GetPixelIndex(1, 2), 77);
  EXPECT_EQ(image.GetLayerCount(), 0);

  CxRaster owner(0);
  ASSERT_TRUE(owner.LayerCreate());
  CxRaster* child = owner.GetLayer(0);
  ASSERT_TRUE(child->LayerCreate());
  inner = child->GetLayer(0);
  // Transfer in either direction between an image and a member of its own layer tree is refused.
  EXPECT_FALSE(owner.Transfer(*child, true));
  EXPECT_FALSE(owner.Transfer(*inner, true));
  EXPECT_FALSE(child->Transfer(owner, true));
  owner.ShareBuffersOf(child);  // refused: it would free the source
  EXPECT_EQ(owner.GetLayerCount(), 1);
  EXPECT_EQ(owner.GetLayer(0), child);
}

}  // namespace
