#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/LargeBlocks.h"

namespace {

struct FreeBlock {
  void operator()(unsigned char* p) const { std::free(p); }
};

// A block of the given size holding a pattern, starting `offset` bytes into its allocation
// (so that neither end is on a page boundary).
std::unique_ptr<unsigned char, FreeBlock> Patterned(size_t bytes, size_t offset, unsigned char*& block) {
  std::unique_ptr<unsigned char, FreeBlock> owner(static_cast<unsigned char*>(std::malloc(bytes + offset + 64)));
  block = owner.get() + offset;
  for (size_t i = 0; i < bytes; ++i) block[i] = static_cast<unsigned char>(i * 131 + 7);
  return owner;
}

bool HoldsPattern(const unsigned char* block, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i)
    if (block[i] != static_cast<unsigned char>(i * 131 + 7)) return false;
  return true;
}

// Advice, prefaulting and their choice by size change no byte of a block, at any size and alignment (a block at the
// start of its own mapping has its first huge page made whole, contents copied).
TEST(LargeBlocks, AdviceAndPrefaultKeepTheContents) {
  const struct {
    size_t bytes, offset;
  } cases[] = {{100, 3}, {kPrefaultBytes + 5, 16}, {kLargeBlockBytes, 0}, {3 * kLargeBlockBytes + 4097, 16}};
  for (const auto& c : cases) {
    unsigned char* block = nullptr;
    auto owner = Patterned(c.bytes, c.offset, block);
    AdviseLargeBlock(block, c.bytes);
    PrefaultBlock(block, c.bytes);
    PrepareFilledBlock(block, c.bytes);
    EXPECT_TRUE(HoldsPattern(block, c.bytes)) << c.bytes << " bytes at offset " << c.offset;
  }
  // Nothing to do: no crash.
  AdviseLargeBlock(nullptr, kLargeBlockBytes);
  PrefaultBlock(nullptr, 100);
  PrepareFilledBlock(nullptr, kPrefaultBytes);
  unsigned char byte = 1;
  PrefaultBlock(&byte, 0);
  EXPECT_EQ(byte, 1);
}

// A table gets room for at least n elements; a large one is sized to whole huge pages less
// the allocator's header; asking again for no more keeps it, and the room is used in place.
TEST(LargeBlocks, ReserveLargeTableSizesAndKeepsTheRoom) {
  const size_t counts[] = {10, kPrefaultBytes / sizeof(int) + 1, kLargeBlockBytes / sizeof(int) + 1,
                           5 * kLargeBlockBytes / sizeof(int) - 3};
  for (size_t n : counts) {
    std::vector<int> table;
    ReserveLargeTable(table, n);
    ASSERT_GE(table.capacity(), n) << n;
    EXPECT_TRUE(table.empty());
    if (n * sizeof(int) >= kLargeBlockBytes) {
      // The room and a header of 32 bytes fill the whole huge pages that n elements need.
      const size_t whole = (n * sizeof(int) + 32 + kLargeBlockBytes - 1) / kLargeBlockBytes * kLargeBlockBytes;
      EXPECT_LE(table.capacity() * sizeof(int) + 32, whole) << n;
      EXPECT_GT(table.capacity() * sizeof(int) + 32 + sizeof(int), whole) << n;
    }
    const int* room = table.data();
    table.assign(n, 42);
    EXPECT_EQ(table.data(), room) << n;
    EXPECT_EQ(table[n - 1], 42);
    // No more than it has: kept, contents and all.
    ReserveLargeTable(table, n / 2);
    EXPECT_EQ(table.data(), room);
    ASSERT_EQ(table.size(), n);
    EXPECT_EQ(table[0], 42);
    // More: the contents are dropped.
    ReserveLargeTable(table, 2 * n);
    EXPECT_GE(table.capacity(), 2 * n);
    EXPECT_TRUE(table.empty());
  }
}

}  // namespace

// Readying the heap for huge pages, at sizes below, inside and above the range it acts on and
// again, touches no block that is held: blocks held across it keep their bytes, and blocks
// and lists made after it (small ones carved from the readied heap, large ones, grown ones)
// hold what is written to them.
TEST(LargeBlocks, AdviseHugeHeapKeepsEveryBlock) {
  const size_t sizes[] = {0, kPrefaultBytes, 2 * kLargeBlockBytes, 5 * kLargeBlockBytes + 123, kMaxHugeHeapBytes,
                          kMaxHugeHeapBytes + 1, 5 * kLargeBlockBytes + 123};
  unsigned char* held = nullptr;
  auto heldOwner = Patterned(3 * kPrefaultBytes, 5, held);
  for (size_t bytes : sizes) {
    AdviseHugeHeap(bytes);
    EXPECT_TRUE(HoldsPattern(held, 3 * kPrefaultBytes)) << bytes;
    std::vector<std::unique_ptr<unsigned char, FreeBlock>> made;
    for (size_t n : {size_t{24}, size_t{4000}, kPrefaultBytes + 9, 3 * kLargeBlockBytes}) {
      unsigned char* block = nullptr;
      made.push_back(Patterned(n, 1, block));
      EXPECT_TRUE(HoldsPattern(block, n)) << bytes << ": block of " << n;
    }
    std::vector<long long> grown;
    for (long long i = 0; i < 300000; ++i) grown.push_back(i * 3);
    for (long long i = 0; i < 300000; i += 997) ASSERT_EQ(grown[static_cast<size_t>(i)], i * 3) << bytes;
  }
}
