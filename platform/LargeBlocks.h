#pragma once
// Large blocks of memory that are filled once from start to end, such as a decoded picture.
#include <cstddef>
#include <vector>

// Blocks from this size on are worth the advice below: from here on a block can hold a whole
// huge page, and a picture of 8000 x 8000 one-bit pixels (8 000 000 bytes) is one of them.
constexpr size_t kLargeBlockBytes = size_t{2} << 20;

// Asks the system to back the block with huge pages where it can. Touching a fresh block
// page by page otherwise costs a fault every 4 KiB, which on a virtual machine can take
// longer than decoding the picture that fills it. Does nothing for small blocks or where
// the system has no such advice; the block's contents are not changed.
void AdviseLargeBlock(void* block, size_t bytes);

// Maps every page of a block that is about to be written in whole, in one call instead of
// a fault per page. The contents are not changed.
void PrefaultBlock(void* block, size_t bytes);

// Blocks from this size on are worth mapping in one call.
constexpr size_t kPrefaultBytes = size_t{64} << 10;

// Readies a fresh block that its maker is about to write in whole: a large one as
// AdviseLargeBlock does, a middling one (a page of 4000 x 4000 one-bit pixels is just
// short of a huge page) mapped in one call, a small one left to its few faults.
void PrepareFilledBlock(void* block, size_t bytes);

// Readies about `bytes` of the calling thread's heap, the room the small and middling lists of
// a long job take from it next, to be backed by huge pages as they are touched: a fresh 4 KiB
// page costs a fault, on a virtual machine far more than a huge page a tenth as often. The
// allocator maps a block this large on its own and, once such a block is freed, takes those
// up to its size from the heap; the second block asked for comes from there, is advised and
// freed again, and the lists carve it up. Blocks of at most kMaxHugeHeapBytes (where that
// rule stops) and from 2 * kLargeBlockBytes; elsewhere, or on another allocator, the advice
// goes to a block mapped on its own and is lost with it. Contents are never read or changed.
constexpr size_t kMaxHugeHeapBytes = size_t{30} << 20;
void AdviseHugeHeap(size_t bytes);

// Makes room for n elements in a table that is refilled in whole before each use (its
// contents are dropped when it has to grow) and maps the room for them in one go. A large
// one is sized to fill whole huge pages and asked for them first: the allocator maps it
// with a header of 16 bytes, rounded up to whole pages, and the system places a mapping of
// whole huge pages on a huge page boundary, so a request 32 bytes short of a multiple maps
// exactly that multiple. Elsewhere the advice still applies to the huge pages inside.
template <class T>
void ReserveLargeTable(std::vector<T>& table, size_t n) {
  if (n <= table.capacity()) return;
  std::vector<T>().swap(table);
  if (n > (size_t{1} << 40) / sizeof(T) || n * sizeof(T) < kPrefaultBytes) {
    table.reserve(n);
    return;
  }
  size_t count = n;
  if (n * sizeof(T) >= kLargeBlockBytes) {
    constexpr size_t kHeader = 32;
    const size_t bytes = (n * sizeof(T) + kHeader + kLargeBlockBytes - 1) / kLargeBlockBytes * kLargeBlockBytes;
    count = (bytes - kHeader) / sizeof(T);
  }
  table.reserve(count);
  AdviseLargeBlock(table.data(), table.capacity() * sizeof(T));
  PrefaultBlock(table.data(), n * sizeof(T));
}
