// Red and blue exchanged over every length around the sixteen-pixel steps, into another
// block and in place.
#include <gtest/gtest.h>

#include <vector>

#include "imagecodecs/RgbToBgr.h"

TEST(RgbToBgr, EveryLengthIntoAnotherBlockAndInPlace) {
  for (size_t pixels = 0; pixels <= 50; ++pixels) {
    SCOPED_TRACE(pixels);
    std::vector<BYTE> in(pixels * 3);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<BYTE>(i * 7 + 1);
    std::vector<BYTE> expected(in.size());
    for (size_t p = 0; p < pixels; ++p) {
      expected[3 * p] = in[3 * p + 2];
      expected[3 * p + 1] = in[3 * p + 1];
      expected[3 * p + 2] = in[3 * p];
    }
    // One byte more than the pixels: nothing is written past them.
    std::vector<BYTE> out(in.size() + 1, 0xAB);
    CopyRgbToBgr(in.data(), out.data(), pixels);
    EXPECT_EQ(std::vector<BYTE>(out.begin(), out.end() - 1), expected);
    EXPECT_EQ(out.back(), 0xAB);
    std::vector<BYTE> same = in;
    CopyRgbToBgr(same.data(), same.data(), pixels);
    EXPECT_EQ(same, expected);
  }
}
