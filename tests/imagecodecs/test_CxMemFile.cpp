/*
 * Tests CxMemFile, an in-memory file with stdio-like calls. A buffer the file owns grows in whole
 * 64 KiB blocks, and a gap left by seeking past the end is zero-filled. A buffer handed in by the
 * caller is read in place; it is copied into an owned block only when a write passes its end, and
 * it is never freed. Seeks clamp at zero but may pass the end. Without a buffer, every call fails.
 * Open creates an empty owned buffer, and GetBuffer(true) hands the block to the caller.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "imagecodecs/CxMemFile.h"

TEST(CxMemFile, GrowsInWholeBlocksOf64KiB) {
  CxMemFile f;
  ASSERT_TRUE(f.Open());
  EXPECT_EQ(f.GetCapacity(), 0);
  EXPECT_TRUE(f.PutC(7));
  // The first byte written allocates one whole block, 65536 bytes.
  EXPECT_EQ(f.GetCapacity(), 65536);
  std::vector<BYTE> block(65535, 3);
  EXPECT_EQ(f.Write(block.data(), 1, block.size()), block.size());
  EXPECT_EQ(f.Size(), 65536);
  EXPECT_EQ(f.GetCapacity(), 65536);
  // A size of 65537 no longer fits one block, so capacity doubles to 131072.
  EXPECT_TRUE(f.PutC(9));
  EXPECT_EQ(f.GetCapacity(), 131072);
  EXPECT_EQ(f.Size(), 65537);
  // A write of exactly one block from position 65535 ends at 131071: no further growth.
  ASSERT_TRUE(f.Seek(65535, SEEK_SET));
  EXPECT_EQ(f.Write(block.data(), 1, 65536 - 1), 65535u);
  EXPECT_EQ(f.GetCapacity(), 131072);
  BYTE* data = f.GetBuffer(false);
  EXPECT_EQ(data[0], 7);
  EXPECT_EQ(data[65535], 3);
}

TEST(CxMemFile, GrowthFromJustBelowABlockBoundary) {
  CxMemFile f;
  ASSERT_TRUE(f.Open());
  std::vector<BYTE> block(65535, 1);
  ASSERT_EQ(f.Write(block.data(), 1, block.size()), block.size());
  EXPECT_EQ(f.GetCapacity(), 65536);
  ASSERT_TRUE(f.Seek(0, SEEK_END));
  EXPECT_TRUE(f.PutC(2));  // byte 65536 fits
  EXPECT_EQ(f.GetCapacity(), 65536);
  EXPECT_TRUE(f.PutC(3));  // byte 65537 does not
  EXPECT_EQ(f.GetCapacity(), 131072);
}

TEST(CxMemFile, SeekClampsAtZeroAndMayPassTheEnd) {
  BYTE bytes[4] = {1, 2, 3, 4};
  CxMemFile f(bytes, 4);
  // A negative absolute position clamps to 0 rather than failing.
  EXPECT_TRUE(f.Seek(-5, SEEK_SET));
  EXPECT_EQ(f.Tell(), 0);
  EXPECT_TRUE(f.Seek(10, SEEK_END));
  // Position 4 + 10 = 14 lies past the end. The seek succeeds, but Error then reports 1.
  EXPECT_EQ(f.Tell(), 14);
  EXPECT_EQ(f.Error(), 1);
  BYTE out[4];
  EXPECT_EQ(f.Read(out, 1, 4), 0u);
  EXPECT_TRUE(f.Eof());
  EXPECT_TRUE(f.Seek(-3, SEEK_CUR));  // seeking clears the end flag
  EXPECT_FALSE(f.Eof());
  // An unknown origin, 7, fails and leaves the position at 14 - 3 = 11.
  EXPECT_FALSE(f.Seek(0, 7));
  EXPECT_EQ(f.Tell(), 11);
}

TEST(CxMemFile, ReadCountsWholeElementsOnly) {
  BYTE bytes[10];
  for (int i = 0; i < 10; ++i) bytes[i] = static_cast<BYTE>(i + 1);
  CxMemFile f(bytes, 10);
  BYTE out[12] = {};
  // Of 10 bytes, only two 4-byte elements are whole, so the call returns 2. All 10 bytes are still
  // copied, as the memcmp shows.
  EXPECT_EQ(f.Read(out, 4, 3), 2u);
  EXPECT_EQ(std::memcmp(out, bytes, 10), 0);
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.Tell(), 10);
  EXPECT_EQ(f.GetC(), -1);
}

TEST(CxMemFile, GetSReadsOneLine) {
  struct Case {
    int n;
    const char* expected;
  };
  // As with fgets, at most n - 1 characters are read. n = 2 gives "a", and n = 1 gives an empty
  // string.
  for (const Case c : {Case{10, "ab\n"}, Case{2, "a"}, Case{1, ""}}) {
    BYTE bytes[5] = {'a', 'b', '\n', 'c', 'd'};
    CxMemFile f(bytes, 5);
    char text[16];
    ASSERT_EQ(f.GetS(text, c.n), text) << c.n;
    EXPECT_STREQ(text, c.expected) << c.n;
  }
  BYTE bytes[2] = {'c', 'd'};
  CxMemFile f(bytes, 2);
  char text[16];
  EXPECT_EQ(f.GetS(text, 10), nullptr);  // the end came before a line feed
  EXPECT_EQ(f.GetS(text, 0), nullptr);
}

TEST(CxMemFile, CallersBufferIsReadInPlaceAndNeverFreedOrReallocated) {
  BYTE bytes[4] = {1, 2, 3, 4};
  {
    CxMemFile f(bytes, 4);
    EXPECT_EQ(f.Size(), 4);
    EXPECT_EQ(f.GetCapacity(), 4);
    EXPECT_FALSE(f.OwnsBuffer());
    // Open is refused while the file already has a buffer.
    EXPECT_FALSE(f.Open());  // it already has a buffer
    // Writing past the end moves the data into a block of the file's own.
    ASSERT_TRUE(f.Seek(0, SEEK_END));
    const BYTE more[2] = {5, 6};
    EXPECT_EQ(f.Write(more, 1, 2), 2u);
    EXPECT_TRUE(f.OwnsBuffer());
    EXPECT_NE(f.GetBuffer(false), bytes);
    EXPECT_EQ(std::memcmp(f.GetBuffer(false), "\1\2\3\4\5\6", 6), 0);
    EXPECT_TRUE(f.Close());
  }
  EXPECT_EQ(std::memcmp(bytes, "\1\2\3\4", 4), 0);
  CxMemFile g(bytes, 4);
  EXPECT_TRUE(g.Close());
  EXPECT_EQ(g.Size(), 4);  // Close leaves a caller's buffer (and the file) alone
}

TEST(CxMemFile, WithoutBufferEverythingFails) {
  CxMemFile f;
  BYTE b = 0;
  EXPECT_EQ(f.Tell(), -1);
  EXPECT_EQ(f.Size(), -1);
  EXPECT_EQ(f.Error(), -1);
  EXPECT_TRUE(f.Eof());
  EXPECT_FALSE(f.Seek(0, SEEK_SET));
  EXPECT_FALSE(f.Flush());
  EXPECT_EQ(f.Write(&b, 1, 1), 0u);
  EXPECT_FALSE(f.PutC(1));
  EXPECT_EQ(f.Read(&b, 1, 1), 0u);
  EXPECT_EQ(f.GetC(), -1);
  EXPECT_EQ(f.Scanf("%d", &b), 0);
}

TEST(CxMemFile, WriteAfterSeekPastTheEndZeroFillsTheGap) {
  CxMemFile f;
  ASSERT_TRUE(f.Open());
  ASSERT_TRUE(f.PutC(0xAA));
  ASSERT_TRUE(f.Seek(100, SEEK_SET));
  ASSERT_TRUE(f.PutC(0xBB));
  EXPECT_EQ(f.Size(), 101);
  const BYTE* data = f.GetBuffer(false);
  EXPECT_EQ(data[0], 0xAA);
  // Bytes 1..99 of the gap left by the seek read back as zero.
  for (int i = 1; i < 100; ++i) ASSERT_EQ(data[i], 0) << i;
  EXPECT_EQ(data[100], 0xBB);
}

TEST(CxMemFile, DetachedBufferBelongsToTheCaller) {
  BYTE* taken = nullptr;
  {
    CxMemFile f;
    ASSERT_TRUE(f.Open());
    ASSERT_EQ(f.Write("hello", 1, 5), 5u);
    // Detaching the buffer makes the caller its owner, so the later Close must not free it. The
    // caller releases it with std::free.
    taken = f.GetBuffer(true);
    EXPECT_FALSE(f.OwnsBuffer());
    EXPECT_TRUE(f.Close());
  }
  EXPECT_EQ(std::memcmp(taken, "hello", 5), 0);
  std::free(taken);  // ASan reports a double free if the file freed it too
}

TEST(CxMemFile, OversizedRequestsFailWithoutTouchingTheData) {
  CxMemFile f;
  ASSERT_TRUE(f.Open());
  ASSERT_TRUE(f.PutC(1));
  BYTE b = 0;
  // An element size of SIZE_MAX / 2 times 4 elements exceeds size_t, and the write must report 0.
  EXPECT_EQ(f.Write(&b, SIZE_MAX / 2, 4), 0u);
  ASSERT_TRUE(f.Seek(INT32_MAX, SEEK_SET));
  // Position INT32_MAX leaves no room for even one byte, so both this write and the PutC below
  // fail, and the size stays 1.
  EXPECT_EQ(f.Write(&b, 1, 1), 0u);
  EXPECT_FALSE(f.PutC(1));
  EXPECT_EQ(f.Size(), 1);
  ASSERT_TRUE(f.Seek(0, SEEK_SET));
  EXPECT_EQ(f.GetC(), 1);
}
