#pragma once
// Total physical memory of the machine, for memory caps such as the undo history's.
#include <cstdint>

// Bytes of physical memory: the test override when one is set, else what the
// operating system reports (0 when it cannot tell).
uint64_t GetTotalPhysicalMemory();

// Tests pretend to run on a machine of the given size; 0 removes the override.
void SetPhysicalMemoryOverride(uint64_t bytes);
