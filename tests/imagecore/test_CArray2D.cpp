/*
 * Checks CArray2D through its public calls: sized and copying construction, Resize, Fill, Assign,
 * deep copy and move, plus the small helpers from RasterBufferHelpers. The expectations pin down
 * row-major layout, zeroing on every resize and standard exceptions for sizes that cannot exist.
 */
#include "imagecore/CArray2D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "imagecore/RasterBufferHelpers.h"

TEST(CArray2D, DefaultIsEmpty) {
  CArray2D<int32_t> a;
  EXPECT_EQ(a.GetRows(), 0);
  EXPECT_EQ(a.GetCols(), 0);
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_EQ(a.Size(), 0u);
}

TEST(CArray2D, ZeroRowsKeepsColumnsAndHoldsNothing) {
  CArray2D<uint8_t> a;
  // Zero rows keep the column count but allocate nothing, so the data pointer stays null and Fill
  // must accept zero elements.
  a.Resize(0, 5);
  EXPECT_EQ(a.GetRows(), 0);
  EXPECT_EQ(a.GetCols(), 5);
  EXPECT_EQ(a.Data(), nullptr);
  a.Fill(7);  // no elements: nothing to touch
}

TEST(CArray2D, ResizeZeroesWhateverItHeld) {
  CArray2D<int16_t> a(3, 4);
  a.Fill(-9);
  // Resizing to the same shape still clears every element, so Resize never preserves old contents.
  a.Resize(3, 4);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(a(r, c), 0);
    }
  }
  a.Fill(5);
  // A reshape to 2 by 7 gives 14 elements, all zero.
  a.Resize(2, 7);
  ASSERT_EQ(a.Size(), 14u);
  for (size_t i = 0; i < a.Size(); ++i) {
    EXPECT_EQ(a.Data()[i], 0);
  }
}

TEST(CArray2D, SizedConstructionZeroesOrCopies) {
  const float src[6] = {1, 2, 3, 4, 5, 6};
  CArray2D<float> zero(2, 3);
  CArray2D<float> copy(2, 3, src);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(zero.Data()[i], 0.0f);
    EXPECT_EQ(copy.Data()[i], src[i]);
  }
  // Row-major indexing: (1,0) is element 1*3+0 = 3 of src, value 4; Row(1)[2] is element 5, value
  // 6.
  EXPECT_EQ(copy(1, 0), 4.0f);
  EXPECT_EQ(copy.Row(1)[2], 6.0f);
}

TEST(CArray2D, CopiesAreDeep) {
  CArray2D<int32_t> a(2, 2);
  a(1, 1) = 42;
  CArray2D<int32_t> b(a);
  CArray2D<int32_t> c;
  c = a;
  a(1, 1) = 1;
  EXPECT_EQ(b(1, 1), 42);
  EXPECT_EQ(c(1, 1), 42);
  EXPECT_NE(b.Data(), a.Data());
  c = c;  // self-assignment keeps the contents
  EXPECT_EQ(c(1, 1), 42);
}

TEST(CArray2D, MoveLeavesSourceEmpty) {
  CArray2D<double> a(4, 4);
  a(3, 3) = 2.5;
  CArray2D<double> b(std::move(a));
  EXPECT_EQ(b(3, 3), 2.5);
  // The moved-from source is left with a null pointer and zero rows.
  EXPECT_EQ(a.Data(), nullptr);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(a.GetRows(), 0);
}

TEST(CArray2D, AssignWithoutSourceOnlyZeroes) {
  CArray2D<uint8_t> a(2, 2);
  a.Fill(3);
  // A null source resizes to 1 by 3 and zeroes, copying nothing.
  a.Assign(1, 3, nullptr);
  EXPECT_EQ(a.GetRows(), 1);
  EXPECT_EQ(a.GetCols(), 3);
  EXPECT_EQ(a(0, 2), 0);
}

TEST(CArray2D, ImpossibleSizesRaiseStandardErrors) {
  CArray2D<int32_t> a;
  EXPECT_THROW(a.Resize(-1, 4), std::length_error);
  EXPECT_THROW(a.Resize(4, -1), std::length_error);
  CArray2D<double> huge;
  // 2^31-1 squared doubles do not fit any address space: an allocation error, not a wrap.
  EXPECT_THROW(huge.Resize(0x7FFFFFFF, 0x7FFFFFFF), std::bad_alloc);
  // The failed resizes leave a without storage.
  EXPECT_EQ(a.Data(), nullptr);
}

TEST(RasterBufferHelpers, SmallFunctionObjects) {
  EXPECT_TRUE(LessUnsigned(1u, 2u));
  EXPECT_FALSE(LessUnsigned(2u, 2u));
  EXPECT_EQ(Identity(17), 17);
  CIntValue v(4);
  EXPECT_EQ(v.Get(), 4);
  v.Set(9);
  // CIntValue equality compares held values.
  EXPECT_EQ(v, CIntValue(9));
  v.Clear();
  EXPECT_EQ(v.Get(), 0);
  EXPECT_NE(v, CIntValue(1));
}
