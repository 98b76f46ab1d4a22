#include "platform/LargeBlocks.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__linux__) && !defined(MADV_POPULATE_WRITE)
#define MADV_POPULATE_WRITE 23
#endif
#if defined(__linux__) && !defined(MADV_COLLAPSE)
#define MADV_COLLAPSE 25
#endif

namespace {
#if defined(__linux__)
// The whole pages that the block touches. Those at its ends belong to the same mapping
// (the allocator's header shares the first), and neither advice changes any contents.
bool PagesOf(const void* block, size_t bytes, uintptr_t& start, uintptr_t& end) {
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (!block || bytes == 0 || pageSize <= 0) return false;
  const uintptr_t page = static_cast<uintptr_t>(pageSize);
  start = reinterpret_cast<uintptr_t>(block) & ~(page - 1);
  end = (reinterpret_cast<uintptr_t>(block) + bytes + page - 1) & ~(page - 1);
  return end > start;
}

// Maps the pages from start to end, writable, in one call: what a fault per page would
// do. A system without the call leaves them to the faults.
void Prefault(uintptr_t start, uintptr_t end) {
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}
#endif
}  // namespace

void AdviseLargeBlock(void* block, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  uintptr_t start = 0, end = 0;
  if (bytes < kLargeBlockBytes || !PagesOf(block, bytes, start, end)) return;
  // Every page the block touches: left out, the pages at its ends would keep a block that
  // starts or ends on a huge page boundary from filling its first or last huge page.
  madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  // Before the first and after the last huge page boundary inside the block, the pages
  // stay small: they are mapped in one call each rather than faulted one by one.
  const uintptr_t huge = kLargeBlockBytes;
  const uintptr_t first = (start + huge - 1) & ~(huge - 1), last = end & ~(huge - 1);
  if (first >= last) {
    Prefault(start, end);
    return;
  }
  // A block that starts in the first page of a huge page (a table the allocator mapped for
  // it alone) has had that page mapped small already, by the allocator's header written
  // before the advice, and a fault fills a huge page only where no page is mapped: that huge
  // page is made whole in one call, contents kept, rather than left to a fault a small page.
  if (first == start) madvise(reinterpret_cast<void*>(first), huge, MADV_COLLAPSE);
  Prefault(start, first);
  Prefault(last, end);
#else
  (void)block;
  (void)bytes;
#endif
}

void PrefaultBlock(void* block, size_t bytes) {
#if defined(__linux__)
  uintptr_t start = 0, end = 0;
  if (PagesOf(block, bytes, start, end)) Prefault(start, end);
#else
  (void)block;
  (void)bytes;
#endif
}

void PrepareFilledBlock(void* block, size_t bytes) {
  if (bytes >= kLargeBlockBytes)
    AdviseLargeBlock(block, bytes);
  else if (bytes >= kPrefaultBytes)
    PrefaultBlock(block, bytes);
}

void AdviseHugeHeap(size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes < 2 * kLargeBlockBytes || bytes > kMaxHugeHeapBytes) return;
  void* first = std::malloc(bytes);
  if (!first) return;
  // The pair is made and freed for its effect on the allocator alone: kept from being
  // dropped as having none.
  __asm__ __volatile__("" : : "r"(first) : "memory");
  std::free(first);
  void* block = std::malloc(bytes);
  if (!block) return;
  // The huge pages wholly inside the block: those at its ends hold the allocator's headers,
  // already mapped small.
  const uintptr_t huge = kLargeBlockBytes;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + huge - 1) & ~(huge - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(huge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  std::free(block);
#else
  (void)bytes;
#endif
}
