/*
 * Checks that the bitmap header structs have their fields at the same offsets as in the file, that
 * COLORREF keeps red in the low byte and converts to and from RGBQUAD unchanged, and that the
 * network byte order helpers produce big-endian bytes.
 */
#include <gtest/gtest.h>
#include <cstddef>
#include "platform/ByteOrder.h"
#include "platform/WinTypes.h"

TEST(WinTypes, FileHeaderFieldsSitAtTheirFileOffsets) {
  // bfSize sits at 2, straight after the 2-byte bfType, so the struct has no padding.
  EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfSize), 2u);
  EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfOffBits), 10u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biBitCount), 14u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biClrImportant), 36u);
}

TEST(WinTypes, ColorRefKeepsRedInTheLowByte) {
  constexpr COLORREF c = RGB(0x12, 0x34, 0x56);
  EXPECT_EQ(c, 0x00563412u);
  EXPECT_EQ(GetRValue(c), 0x12);
  EXPECT_EQ(GetGValue(c), 0x34);
  EXPECT_EQ(GetBValue(c), 0x56);
  RGBQUAD q = ColorRefToRgbQuad(c);
  EXPECT_EQ(q.rgbRed, 0x12);
  EXPECT_EQ(q.rgbBlue, 0x56);
  EXPECT_EQ(RgbQuadToColorRef(q), c);
}

TEST(ByteOrder, NetworkOrderIsBigEndian) {
  uint32_t v = qf::HostToNet32(0x01020304u);
  const auto* b = reinterpret_cast<const unsigned char*>(&v);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[3], 4);
  EXPECT_EQ(qf::NetToHost16(qf::HostToNet16(0xBEEF)), 0xBEEF);
}
