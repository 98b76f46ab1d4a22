#pragma once
// Large blocks of memory that are filled once from start to end, such as a decoded picture.
#include <cstddef>

// Blocks from this size on are worth the advice below: from here on a block can hold a whole
// huge page, and a picture of 8000 x 8000 one-bit pixels (8 000 000 bytes) is one of them.
constexpr size_t kLargeBlockBytes = size_t{2} << 20;

// Asks the system to back the block with huge pages where it can. Touching a fresh block
// page by page otherwise costs a fault every 4 KiB, which on a virtual machine can take
// longer than decoding the picture that fills it. Does nothing for small blocks or where
// the system has no such advice; the block's contents are not changed.
void AdviseLargeBlock(void* block, size_t bytes);
