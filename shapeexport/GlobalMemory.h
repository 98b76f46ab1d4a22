#pragma once
// One zero-filled block per handle, as the host only ever sees an untyped pointer.
#include <cstdlib>

namespace kestrum {

constexpr unsigned kGmemZeroInit = 0x40;

inline void* GlobalAlloc(unsigned /*flags*/, size_t bytes) { return std::calloc(1, bytes); }
inline void GlobalFree(void* block) { std::free(block); }

}  // namespace kestrum
