/*
 * Tests CxRowCursor, a pointer into the stored rows of a CxRaster. Its position y runs from 0 to
 * the height, where the height means "just past the last row" and reads or writes there do
 * nothing. GetRow with a bad row leaves the position unchanged. Columns copy one pixel per row,
 * but only for 8- and 24-bit images. PutRow and TakeRow copy at most one stride, and a length of
 * -1 means a whole stride. With no image, or an image without pixels, calls return null or 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ImageFixtures.h"
#include "imagecodecs/CxRowCursor.h"

TEST(CxRowCursor, StartsAtRowZeroAndMovesWithinZeroToHeight) {
  CxRaster image(5, 4, 8);
  CxRowCursor cursor(&image);
  EXPECT_EQ(cursor.RowPointer(), image.GetBits(0));
  EXPECT_EQ(cursor.GetRow(2), image.GetBits(2));
  EXPECT_EQ(cursor.GetY(), 2);
  // The height itself is a valid position just past the last row.
  EXPECT_EQ(cursor.GetRow(4), image.GetBits(0) + 4 * image.GetRowStride());
  EXPECT_EQ(cursor.GetY(), 4);
  // Rows 5, -1 and 1000 are refused. The pointer and y stay where GetRow(4) left them.
  for (LONG bad : {5, -1, 1000}) {
    EXPECT_EQ(cursor.GetRow(bad), image.GetBits(0) + 4 * image.GetRowStride()) << bad;
    EXPECT_EQ(cursor.GetY(), 4) << bad;
  }
  cursor.SetRow(1);
  EXPECT_EQ(cursor.RowPointer(), image.GetBits(1));
}

TEST(CxRowCursor, NothingIsTouchedJustPastTheLastRow) {
  CxRaster image(3, 2, 24);
  CxRowCursor cursor(&image);
  cursor.SetRow(2);
  std::vector<BYTE> row(64, 0x5A);
  cursor.PutRow(row.data(), -1);  // ASan reports any write past the block
  cursor.TakeRow(row.data(), 64);
  EXPECT_EQ(row[0], 0x5A);
  // At the height the cursor is not inside any row, which is why the copies above change nothing.
  EXPECT_FALSE(cursor.IsInside());
}

TEST(CxRowCursor, ColumnsOfEightAndTwentyFourBitImages) {
  for (DWORD bpp : {8u, 24u}) {
    CxRaster image;
    MakeRgbImage(image, 4, 3, Pattern);
    // For 8 bits the image is rebuilt as an index image, so one pixel is 1 byte here and 3 bytes
    // at 24 bits.
    if (bpp == 8) MakeIndexImage(image, 4, 3, 8, [](LONG x, LONG y) { return static_cast<BYTE>(x * 10 + y); });
    CxRaster before(image);
    CxRowCursor cursor(&image);
    const size_t pixel = bpp / 8;
    std::vector<BYTE> column(3 * pixel, 0xEE);
    // GetColumn returns 1 on success. Row y's pixel goes to offset y * pixel of the buffer.
    ASSERT_EQ(cursor.GetColumn(column.data(), 2), 1) << bpp;
    for (LONG y = 0; y < 3; ++y) {
      EXPECT_EQ(std::memcmp(column.data() + y * pixel, image.GetBits(y) + 2 * pixel, pixel), 0) << bpp;
    }
    ASSERT_EQ(cursor.SetColumn(column.data(), 2), 1);
    // Writing back the column just read must leave the whole pixel block unchanged.
    EXPECT_EQ(std::memcmp(image.GetBits(0), before.GetBits(0), image.GetRowStride() * 3), 0);
    // Writing another column really writes.
    std::vector<BYTE> ones(3 * pixel, 1);
    ASSERT_EQ(cursor.SetColumn(ones.data(), 0), 1);
    EXPECT_EQ(image.GetBits(2)[0], 1);
    // x equal to the width, x of -1 (a huge DWORD) and null buffers all return 0.
    EXPECT_EQ(cursor.GetColumn(column.data(), 4), 0);  // x == width
    EXPECT_EQ(cursor.GetColumn(column.data(), static_cast<DWORD>(-1)), 0);
    EXPECT_EQ(cursor.GetColumn(nullptr, 0), 0);
    EXPECT_EQ(cursor.SetColumn(nullptr, 0), 0);
  }
}

TEST(CxRowCursor, NoColumnsBelowEightBits) {
  for (DWORD bpp : {1u, 4u}) {
    CxRaster image(8, 2, bpp);
    CxRowCursor cursor(&image);
    BYTE buffer[4] = {9, 9, 9, 9};
    EXPECT_EQ(cursor.GetColumn(buffer, 0), 0);
    EXPECT_EQ(cursor.SetColumn(buffer, 0), 0);
    // Below 8 bits both calls return 0 and leave the buffer untouched.
    EXPECT_EQ(buffer[0], 9);
  }
}

TEST(CxRowCursor, WalksFromTheTopRowDown) {
  CxRaster image(2, 5, 8);
  CxRowCursor cursor(&image);
  // The top of the picture is the last stored row, 5 - 1 = 4.
  EXPECT_EQ(cursor.ToTopRow(), image.GetBits(4));
  EXPECT_EQ(cursor.GetY(), 4);
  EXPECT_TRUE(cursor.IsInside());
  int steps = 0;
  while (cursor.StepDown()) ++steps;
  // StepDown moves from 4 to 0 in four steps and returns false once it is at row 0.
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(cursor.RowPointer(), image.GetBits(0));
}

TEST(CxRowCursor, PutRowAndTakeRowCopyAtMostOneStride) {
  // Three 8-bit pixels take 3 bytes, padded to a stride of 4.
  CxRaster image(3, 2, 8);  // stride 4
  CxRowCursor cursor(&image);
  cursor.SetRow(0);
  const BYTE source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // A length of 8 is cut to the 4-byte stride, so row 1 stays as it was.
  cursor.PutRow(source, 8);
  EXPECT_EQ(std::memcmp(image.GetBits(0), source, 4), 0);
  EXPECT_EQ(image.GetBits(1)[0], 0);  // the next row is untouched
  cursor.SetRow(1);
  cursor.PutRow(source + 4, -1);  // a whole stride
  EXPECT_EQ(std::memcmp(image.GetBits(1), source + 4, 4), 0);
  // A length of 0 copies nothing, so row 1 keeps 5, 6, 7, 8, as the TakeRow below shows.
  cursor.PutRow(source, 0);
  BYTE out[8] = {};
  // Only 2 bytes are copied, so out[2] keeps its 0.
  cursor.TakeRow(out, 2);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[2], 0);
  // A length of 100 is cut to the stride, so exactly 4 bytes arrive.
  cursor.TakeRow(out, 100);
  EXPECT_EQ(std::memcmp(out, source + 4, 4), 0);
}

TEST(CxRowCursor, WithoutImageOrPixels) {
  CxRowCursor none(nullptr);
  EXPECT_EQ(none.RowPointer(), nullptr);
  EXPECT_EQ(none.GetRow(0), nullptr);
  EXPECT_FALSE(none.IsInside());
  EXPECT_EQ(none.ToTopRow(), nullptr);
  EXPECT_FALSE(none.StepDown());
  CxRaster empty;
  CxRowCursor cursor(&empty);
  EXPECT_EQ(cursor.GetRow(0), nullptr);
  BYTE b[4];
  EXPECT_EQ(cursor.GetColumn(b, 0), 0);
  // With no pixels, PutRow must do nothing and not crash.
  cursor.PutRow(b, 4);
}
