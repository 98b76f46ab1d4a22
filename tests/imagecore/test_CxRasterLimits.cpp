// CxRaster at the edges of its ranges: coordinates at the ends of LONG, resolutions whose
// metric value overflows, sizes that creation refuses, and shallow copies handed back to
// the image whose buffers they share.
#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imagecore/CxRaster.h"
#include "tests/imagecore/RasterTestUtil.h"

namespace {

// ---- shallow copies handed back to their source -----------------------------------------

struct ShareBackCase {
  const char* name;
  int chain;  // 1: a shallow copy of the image; 2: a shallow copy of that copy
  // Called with the image first and the shallow copy second. Its result must equal expected.
  std::function<bool(CxRaster& image, CxRaster& shared)> operation;
  bool expected;
};

class ShareBack : public ::testing::TestWithParam<ShareBackCase> {};

TEST_P(ShareBack, ImageKeepsItsOwnBuffers) {
  const ShareBackCase& c = GetParam();
  CxRaster image(6, 3, 8, 0);
  FillIndexPattern(image);
  ASSERT_TRUE(image.CreateSelectionPlane());
  ASSERT_TRUE(image.LayerCreate(-1));
  const BYTE* pixels = image.GetBits(0);
  CxRaster first(0), second(0);
  first.ShareBuffersOf(&image);
  CxRaster* shared = &first;
  if (c.chain == 2) {
    // With chain 2, the copy under test shares from another shallow copy rather than from the
    // image.
    second.ShareBuffersOf(&first);
    shared = &second;
  }

  EXPECT_EQ(c.operation(image, *shared), c.expected);

  // The image still owns the same buffers, the copy still sees them, and the layer list
  // is reachable without the two images sharing from each other.
  EXPECT_EQ(image.GetBits(0), pixels);
  EXPECT_TRUE(image.HasSelection());
  EXPECT_EQ(image.GetLayerCount(), 1);
  EXPECT_NE(image.GetLayer(0), nullptr);
  EXPECT_EQ(shared->GetBits(0), pixels);
  EXPECT_NE(shared->GetLayer(0), nullptr);
  // The FillIndexPattern value is (x + 3 * y) % 256. For example, (5,2) holds 11.
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 6; ++x) ASSERT_EQ(image.GetPixelIndex(x, y), (x + 3 * y) % 256);
  // The image still owns its buffers: destroying it is allowed (not a shallow copy).
  EXPECT_TRUE(image.Destroy());
}

// Copy, assignment and sharing from a copy of the image's own buffers all succeed and leave those
// buffers with the image. Transfer from such a copy is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShareBack,
    ::testing::Values(
        ShareBackCase{"CopyDirect", 1, [](CxRaster& i, CxRaster& s) { return i.Copy(s); }, true},
        ShareBackCase{"CopyThroughChain", 2, [](CxRaster& i, CxRaster& s) { return i.Copy(s); }, true},
        ShareBackCase{"Assign", 1, [](CxRaster& i, CxRaster& s) { i = s; return i.IsValid(); }, true},
        ShareBackCase{"ShareDirect", 1, [](CxRaster& i, CxRaster& s) { i.ShareBuffersOf(&s); return true; }, true},
        ShareBackCase{"ShareThroughChain", 2, [](CxRaster& i, CxRaster& s) { i.ShareBuffersOf(&s); return true; }, true},
        ShareBackCase{"TransferDirect", 1, [](CxRaster& i, CxRaster& s) { return i.Transfer(s, true); }, false},
        ShareBackCase{"TransferThroughChain", 2, [](CxRaster& i, CxRaster& s) { return i.Transfer(s, false); }, false}),
    [](const ::testing::TestParamInfo<ShareBackCase>& info) { return std::string(info.param.name); });

TEST(CxRasterLimits, NoImageSharesWithinItsOwnTree) {
  CxRaster owner(4, 3, 8, 0);
  ASSERT_TRUE(owner.LayerCreate(-1));
  ASSERT_TRUE(owner.CreateCompanion());
  owner.AppendFrame(std::make_unique<CxRaster>(2, 2, 1, 0));
  const BYTE* const dib = owner.GetDib();
  // Layer, companion and frame each keep their own block when told to share the owner's, and the
  // owner keeps its block when told to share theirs.
  for (CxRaster* member : {owner.GetLayer(0), owner.GetCompanion(), owner.GetFrame(0)}) {
    ASSERT_NE(member, nullptr);
    member->ShareBuffersOf(&owner);
    EXPECT_NE(member->GetDib(), dib);
    owner.ShareBuffersOf(member);
    EXPECT_EQ(owner.GetDib(), dib);
  }
  // The owner is still no shallow copy: it can take another layer.
  EXPECT_TRUE(owner.LayerCreate(-1));

  // Nor through a shallow copy of a member, or of the owner, standing in between.
  CxRaster* layer = owner.GetLayer(0);
  ASSERT_TRUE(layer->Create(3, 3, 8, 0));
  CxRaster ofLayer(0), ofOwner(0);
  ofLayer.ShareBuffersOf(layer);
  ofOwner.ShareBuffersOf(&owner);
  ASSERT_EQ(ofLayer.GetDib(), layer->GetDib());
  ASSERT_EQ(ofOwner.GetDib(), dib);
  // A shallow copy standing in between does not get round the refusal: sharing, Transfer and Copy
  // all leave the owner's block in place.
  owner.ShareBuffersOf(&ofLayer);
  EXPECT_EQ(owner.GetDib(), dib);
  EXPECT_FALSE(owner.Transfer(ofLayer, true));
  EXPECT_FALSE(owner.Copy(ofLayer));
  EXPECT_EQ(owner.GetDib(), dib);
  layer->ShareBuffersOf(&ofOwner);
  EXPECT_NE(layer->GetDib(), dib);
  EXPECT_FALSE(layer->Transfer(ofOwner, false));
  EXPECT_NE(layer->GetDib(), dib);
  EXPECT_EQ(owner.GetLayer(0), layer);
  // A dump of the whole tree ends.
  EXPECT_GT(owner.GetDumpSize(), 0u);
}

// ---- selection shapes with corners at the ends of LONG ----------------------------------

struct ExtremeShapeCase {
  const char* name;
  std::function<bool(CxRaster&)> add;
  size_t selected;
  // top and right are one past the last row and column selected. So the whole 10x8 image gives {0,
  // 8, 10, 0}.
  RECT box;  // left, top, right, bottom
};

class ExtremeShape : public ::testing::TestWithParam<ExtremeShapeCase> {};

TEST_P(ExtremeShape, ClampsToTheImage) {
  const ExtremeShapeCase& c = GetParam();
  CxRaster image(10, 8, 8, 0);
  ASSERT_TRUE(c.add(image));
  EXPECT_EQ(CountSelected(image), c.selected);
  RECT box;
  image.GetSelectionBox(box);
  EXPECT_EQ(box.left, c.box.left);
  EXPECT_EQ(box.top, c.box.top);
  EXPECT_EQ(box.right, c.box.right);
  EXPECT_EQ(box.bottom, c.box.bottom);
}

const POINT kHugeSquare[] = {{-5, -5}, {INT32_MAX, -5}, {INT32_MAX, INT32_MAX}, {-5, INT32_MAX}};
// Clamped to x 0..3 and y 0..2, this gives 4 * 3 = 12 pixels and box {0, 3, 4, 0}. Likewise the
// rectangle from INT32_MIN to (2,1) gives 3 * 2 = 6 pixels.
const POINT kFarCorner[] = {{INT32_MIN, INT32_MIN}, {3, INT32_MIN}, {3, 2}, {INT32_MIN, 2}};

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtremeShape,
    ::testing::Values(
        ExtremeShapeCase{"RectToMax", [](CxRaster& i) { return i.SelectionAddRect(0, 0, INT32_MAX, INT32_MAX, 255); },
                         80, RECT{0, 8, 10, 0}},
        ExtremeShapeCase{"RectFromMin", [](CxRaster& i) { return i.SelectionAddRect(INT32_MIN, INT32_MIN, 2, 1, 9); },
                         6, RECT{0, 2, 3, 0}},
        ExtremeShapeCase{"RectFullRow", [](CxRaster& i) { return i.SelectionAddRect(INT32_MIN, 3, INT32_MAX, 3, 1); },
                         10, RECT{0, 4, 10, 3}},
        ExtremeShapeCase{"EllipseWholeRange",
                         [](CxRaster& i) { return i.SelectionAddEllipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 7); },
                         80, RECT{0, 8, 10, 0}},
        ExtremeShapeCase{"PolygonToMax", [](CxRaster& i) { return i.SelectionAddPolygon(kHugeSquare, 4, 255); },
                         80, RECT{0, 8, 10, 0}},
        ExtremeShapeCase{"PolygonFromMin", [](CxRaster& i) { return i.SelectionAddPolygon(kFarCorner, 4, 255); },
                         12, RECT{0, 3, 4, 0}}),
    [](const ::testing::TestParamInfo<ExtremeShapeCase>& info) { return std::string(info.param.name); });

TEST(CxRasterLimits, PixelAtTheLastColumnGrowsTheBoxToTheWidth) {
  CxRaster image(10, 8, 1, 0);
  ASSERT_TRUE(image.SelectionAddPixel(9, 7, 1));
  RECT box;
  image.GetSelectionBox(box);
  // Pixel (9,7) grows the box to right 10 and top 8, one past its column and row.
  EXPECT_EQ(box.right, 10);
  EXPECT_EQ(box.top, 8);
}

// ---- lines whose ends lie at the ends of LONG -------------------------------------------

struct LineCase {
  // Fields are in DrawLine's argument order: both x values, then both y values.
  LONG x1, x2, y1, y2;
};

class LineAtLimits : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineAtLimits, DrawsNothingOutsideAndDoesNotOverflow) {
  const LineCase& c = GetParam();
  CxRaster image(4, 3, 24, 0);
  // Every line lies wholly off the 4x3 image, so each pixel must stay black without its
  // coordinates overflowing.
  image.DrawLine(c.x1, c.x2, c.y1, c.y2, Quad(255, 255, 255));
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 4; ++x) ASSERT_TRUE(SameQuad(image.GetPixelColor(x, y, false), Quad(0, 0, 0)));
}

INSTANTIATE_TEST_SUITE_P(Cases, LineAtLimits,
                         ::testing::Values(LineCase{INT32_MAX - 2, INT32_MAX, 0, 0}, LineCase{INT32_MIN + 2, INT32_MIN, 1, 1},
                                           LineCase{0, 0, INT32_MAX - 3, INT32_MAX}, LineCase{2, 2, INT32_MIN + 1, INT32_MIN},
                                           LineCase{INT32_MAX - 2, INT32_MAX, INT32_MAX - 2, INT32_MAX}));

// ---- resolutions ------------------------------------------------------------------------

struct DpiCase {
  LONG dpi;
  LONG storedDpi;
  LONG pixelsPerMetre;
};

class DpiLimits : public ::testing::TestWithParam<DpiCase> {};

TEST_P(DpiLimits, MetricValueFitsTheHeader) {
  const DpiCase& c = GetParam();
  CxRaster image(2, 2, 8, 0);
  image.SetXDpi(c.dpi);
  image.SetYDpi(c.dpi);
  EXPECT_EQ(image.GetXDpi(), c.storedDpi);
  EXPECT_EQ(image.GetYDpi(), c.storedDpi);
  EXPECT_EQ(image.GetHeader().biXPelsPerMeter, c.pixelsPerMetre);
  EXPECT_EQ(image.GetHeader().biYPelsPerMeter, c.pixelsPerMetre);
  // The header inside the pixel block follows.
  BITMAPINFOHEADER inBlock;
  std::memcpy(&inBlock, image.GetDib(), sizeof(inBlock));
  EXPECT_EQ(inBlock.biXPelsPerMeter, c.pixelsPerMetre);
}

// The metric value is rounded to nearest. 1 dpi gives 1 / 0.0254 = 39.37, so 39. 54000000 dpi
// gives 2125984251.97, so 2125984252. 60000000 dpi would need about 2.36e9, so it is held at
// INT32_MAX. A negative dpi is ignored, leaving 96 and 3780.
INSTANTIATE_TEST_SUITE_P(Cases, DpiLimits,
                         ::testing::Values(DpiCase{-5, 96, 3780}, DpiCase{1, 1, 39},
                                           DpiCase{54000000, 54000000, 2125984252},
                                           DpiCase{60000000, 60000000, INT32_MAX}, DpiCase{INT32_MAX, INT32_MAX, INT32_MAX}));

// ---- sizes that creation refuses --------------------------------------------------------

TEST(CxRasterLimits, FromArrayWithHugeHeightFailsBeforeTouchingRows) {
  const BYTE row[4] = {1, 2, 3, 4};
  const BYTE* rows[1] = {row};
  CxRaster image(3, 3, 8, 0);
  // Only the first row exists: a creation that went ahead would read far past it.
  EXPECT_FALSE(image.CreateFromArray(row, 1, 0xFFFFFFFFu, 8, 4, false));
  EXPECT_FALSE(image.IsValid());
  EXPECT_NE(std::strstr(image.GetLastErrorText(), "too large"), nullptr);
  EXPECT_FALSE(image.CreateFromMatrix(rows, 0x7FFFFFFFu, 0x7FFFFFFFu, 24, 4, true));
  EXPECT_NE(std::strstr(image.GetLastErrorText(), "too large"), nullptr);
  // A sound call on the same object still works.
  ASSERT_TRUE(image.CreateFromMatrix(rows, 4, 1, 8, 4, false));
  EXPECT_EQ(image.GetPixelIndex(3, 0), 4);
}

TEST(CxRasterLimits, AbsIntSaturatesTheMostNegativeValue) {
  // -INT32_MIN does not fit in 32 bits, so AbsInt answers INT32_MAX for it.
  const std::vector<std::pair<LONG, LONG>> cases = {{0, 0}, {7, 7}, {-7, 7}, {INT32_MAX, INT32_MAX}, {INT32_MIN + 1, INT32_MAX},
                                                    {INT32_MIN, INT32_MAX}};
  for (const auto& [in, out] : cases) EXPECT_EQ(AbsInt(in), out) << in;
}


// ---- odd sizes through the whole-image operations ---------------------------------------

struct OddSize {
  DWORD width, height, bpp;
};

class OddSizes : public ::testing::TestWithParam<OddSize> {};

// The colour count of the depth, or 251 distinct grey values at 24 bpp.
BYTE PatternAt(const CxRaster& image, LONG x, LONG y) {
  // At 4 bpp, (2,1) gives (14 + 3 + 1) % 16 = 2. At 24 bpp every value stays below 256.
  const DWORD n = image.IsPaletteImage() ? image.GetColorCount() : 251;
  return static_cast<BYTE>((static_cast<DWORD>(x) * 7 + static_cast<DWORD>(y) * 3 + 1) % n);
}

void FillPattern(CxRaster& image) {
  for (LONG y = 0; y < image.GetHeight(); ++y)
    for (LONG x = 0; x < image.GetWidth(); ++x) {
      const BYTE v = PatternAt(image, x, y);
      if (image.IsPaletteImage()) image.WritePixelIndex(x, y, v);
      else image.SetPixelColorFast(x, y, Quad(v, v, v));
    }
}

BYTE ValueAt(const CxRaster& image, LONG x, LONG y) {
  // The red channel alone stands for the pixel, since 24-bit images are filled with grey.
  return image.IsPaletteImage() ? image.GetPixelIndex(x, y) : image.GetPixelColor(x, y, false).rgbRed;
}

void ExpectPattern(const CxRaster& image, const char* step) {
  for (LONG y = 0; y < image.GetHeight(); ++y)
    for (LONG x = 0; x < image.GetWidth(); ++x)
      ASSERT_EQ(ValueAt(image, x, y), PatternAt(image, x, y)) << step << " at " << x << "," << y;
}

TEST_P(OddSizes, WholeImageOperationsStayInsideTheRows) {
  const OddSize& c = GetParam();
  CxRaster image(c.width, c.height, c.bpp, 0);
  ASSERT_TRUE(image.IsValid());
  image.SetStandardPalette();
  FillPattern(image);
  ExpectPattern(image, "fill");

  CxRaster copy(image);
  ExpectPattern(copy, "copy");

  std::vector<BYTE> dump(image.GetDumpSize());
  ASSERT_EQ(image.Dump(dump.data()), dump.size());
  CxRaster restored(0);
  ASSERT_EQ(restored.UnDump(dump.data(), dump.size()), dump.size());
  ExpectPattern(restored, "undump");

  if (image.IsPaletteImage()) {
    const BYTE last = static_cast<BYTE>(image.GetColorCount() - 1);
    // Swapping the first and last palette entries twice must restore every index and colour.
    image.SwapPaletteIndex(0, last);
    image.SwapPaletteIndex(0, last);
    ExpectPattern(image, "swap twice");
  } else {
    image.SwapRedBlueImage();
    image.SwapRedBlueImage();
    ExpectPattern(image, "swap red and blue twice");
  }

  // Selection by colour and the background mask mark the same pixels.
  const BYTE marked = PatternAt(image, static_cast<LONG>(c.width) - 1, static_cast<LONG>(c.height) - 1);
  const RGBQUAD markedColour = image.GetPixelColor(static_cast<LONG>(c.width) - 1, static_cast<LONG>(c.height) - 1, false);
  ASSERT_TRUE(image.SelectionAddColor(markedColour, 1));
  if (image.IsPaletteImage()) image.SetBackgroundIndex(marked);
  else {
    image.SetBackgroundIndex(0);
    image.SetBackgroundColor(markedColour);
  }
  CxRaster mask(0);
  ASSERT_TRUE(image.CreateBackgroundMask(&mask));
  for (LONG y = 0; y < image.GetHeight(); ++y)
    for (LONG x = 0; x < image.GetWidth(); ++x) {
      const bool isMarked = PatternAt(image, x, y) == marked;
      // The mask holds 1 exactly where the pattern equals the marked value, and the selection
      // holds the same pixels.
      ASSERT_EQ(mask.GetPixelIndex(x, y), isMarked ? 1 : 0) << x << "," << y;
      ASSERT_EQ(image.IsSelectedAt(x, y), isMarked) << x << "," << y;
    }

  // Planes flipped and mirrored twice come back, and the last pixel is reachable.
  ASSERT_TRUE(image.CreateAlphaPlane());
  image.SetAlphaAt(static_cast<LONG>(c.width) - 1, static_cast<LONG>(c.height) - 1, 7);
  for (int i = 0; i < 2; ++i) {
    // A flip and a mirror of each plane, done twice, return every value to its place.
    ASSERT_TRUE(image.FlipAlphaPlane());
    ASSERT_TRUE(image.MirrorAlphaPlane());
    ASSERT_TRUE(image.FlipSelectionPlane());
    ASSERT_TRUE(image.MirrorSelectionPlane());
  }
  EXPECT_EQ(image.GetAlphaAt(static_cast<LONG>(c.width) - 1, static_cast<LONG>(c.height) - 1), 7);

  // Opaque flattening keeps every colour.
  image.FillAlphaPlane(255);
  image.FlattenAlpha();
  ASSERT_TRUE(image.IsValid());
  for (LONG y = 0; y < image.GetHeight(); ++y)
    for (LONG x = 0; x < image.GetWidth(); ++x)
      ASSERT_TRUE(SameQuad(image.GetPixelColor(x, y, false), copy.GetPixelColor(x, y, false))) << x << "," << y;
}

// Widths 9, 7 and 33 at 1 bpp end part way through a byte. 67 * 3 = 201 bytes pads to 204 at 24
// bpp.
INSTANTIATE_TEST_SUITE_P(Cases, OddSizes,
                         ::testing::Values(OddSize{1, 1, 1}, OddSize{1, 1, 4}, OddSize{1, 1, 8}, OddSize{1, 1, 24},
                                           OddSize{9, 3, 1}, OddSize{7, 2, 1}, OddSize{33, 2, 1}, OddSize{5, 3, 4},
                                           OddSize{3, 5, 8}, OddSize{5, 2, 24}, OddSize{1, 7, 4}, OddSize{67, 1, 24}));

// ---- the ellipse rule, pixel by pixel ---------------------------------------------------

struct EllipseCase {
  LONG x1, y1, x2, y2;
};

class EllipseRule : public ::testing::TestWithParam<EllipseCase> {};

TEST_P(EllipseRule, RowsBetweenTheTruncatedHalfHeights) {
  const EllipseCase& c = GetParam();
  CxRaster image(12, 10, 8, 0);
  ASSERT_TRUE(image.SelectionAddEllipse(c.x1, c.y1, c.x2, c.y2, 5));
  // Radii are halved with truncation, and the centre is the truncated midpoint. So the order of
  // the corners does not matter.
  const LONG rx = std::abs(c.x2 - c.x1) / 2, ry = std::abs(c.y1 - c.y2) / 2;
  const LONG cx = (c.x1 + c.x2) / 2, cy = (c.y1 + c.y2) / 2;
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 12; ++x) {
      bool expected = false;
      if (x >= cx - rx && x <= cx + rx && y >= cy - ry && y <= cy + ry) {
        const float t = static_cast<float>(x - cx) / static_cast<float>(rx);
        const float h = static_cast<float>(ry) * std::sqrt(1.0f - t * t);
        // Above the centre, a row is selected when it lies strictly below cy - h truncated. From
        // the centre down, it must lie strictly above cy + h truncated. For example, with
        // {1,2,8,7}: rx = 3, ry = 2, cx = 4, cy = 4. At x = 4, h = 2, so rows 3, 4 and 5 are
        // selected and row 2 is not.
        expected = y < cy ? static_cast<LONG>(cy - h) < y : y < static_cast<LONG>(cy + h);
      }
      ASSERT_EQ(image.GetSelectionValueAt(x, y), expected ? 5 : 0) << x << "," << y;
    }
}

// The second case is the first with its corners swapped. The fourth case reaches outside the
// image, with centre (1,1). The last is narrow, with rx = 1.
INSTANTIATE_TEST_SUITE_P(Cases, EllipseRule,
                         ::testing::Values(EllipseCase{1, 2, 8, 7}, EllipseCase{8, 7, 1, 2}, EllipseCase{0, 0, 11, 9},
                                           EllipseCase{-4, -3, 6, 5}, EllipseCase{5, 1, 7, 9}));

}  // namespace
