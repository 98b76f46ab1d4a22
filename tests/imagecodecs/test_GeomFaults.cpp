// Sound behaviour where a naive geometric operation would lose data or overflow.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/imagecodecs/GeomFixtures.h"

// Each operation runs on a fresh 6 x 5 image that carries one appended 2 x 2 frame. The operation
// must succeed, and the frame must still be there with its width of 2, so reshaping the main image
// must not drop or resize appended frames.
TEST(GeomFaults, FramesSurviveEveryOperation) {
  const RGBQUAD c{1, 2, 3, 0};
  const std::function<bool(CxRaster&)> operations[] = {
      [](CxRaster& i) { return i.MirrorHorizontal(true, true); },
      [](CxRaster& i) { return i.RotateClockwise90(); },
      [](CxRaster& i) { return i.RotateCounterclockwise90(); },
      [](CxRaster& i) { return i.RotateHalfTurn(); },
      [c](CxRaster& i) { return i.ExtendCanvas(1, 1, 1, 1, c); },
      [](CxRaster& i) { return i.ResampleFast(3, 9, 1); },
      [](CxRaster& i) { return i.ResampleFiltered(9, 3, 4, 5); },
      [](CxRaster& i) { return i.QIShrink(2, 2); },
      [c](CxRaster& i) { return i.FitInto(3, 3, c); },
      [](CxRaster& i) { return i.Shear(0.5f, 0.0f, 0, 0, true); },
      [](CxRaster& i) { return i.PolarWarp(1, 0, 1.0f); },
      [](CxRaster& i) { return i.RotateByAngle(30.0f); },
      [](CxRaster& i) { return i.RotateInterpolated(30.0f); },
      [](CxRaster& i) { return i.CropRotated(2, 1, 2, 2, 0.2f); },
  };
  int n = 0;
  for (const auto& op : operations) {
    // Numbers each pass, so a failure names the operation by its place in the array.
    SCOPED_TRACE(n++);
    CxRaster image;
    MakeRgbImage(image, 6, 5, Pattern);
    auto frame = std::make_unique<CxRaster>(0);
    MakeRgbImage(*frame, 2, 2, Pattern);
    image.AppendFrame(std::move(frame));
    ASSERT_TRUE(op(image));
    EXPECT_EQ(image.GetFrameCount(), 1);
    ASSERT_NE(image.GetFrame(0), nullptr);
    EXPECT_EQ(image.GetFrame(0)->GetWidth(), 2);
  }
}

TEST(GeomFaults, QuickShrinkSumsDoNotWrap) {
  // 4200 x 4100 white pixels into one: 17.2 million x 255 is past 2^32.
  CxRaster image(4200, 4100, 1, 0);
  image.SetGrayPalette();
  image.Clear(0xFF);
  // The final true is the flag that makes a grey source shrink into 24-bit output in
  // test_GeomResample. The single averaged pixel must still read 255 in each channel checked.
  ASSERT_TRUE(image.QIShrink(1, 1, nullptr, true));
  EXPECT_EQ(image.GetPixelColor(0, 0).rgbRed, 255);
  EXPECT_EQ(image.GetPixelColor(0, 0).rgbBlue, 255);
}
