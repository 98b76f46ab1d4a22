/*
 * Reports physical memory as the page count times the page size from sysconf. A nonzero override
 * kept in an atomic, which tests can set from any thread, takes precedence.
 */
#include "platform/MemoryStatus.h"

#include <atomic>
#include <unistd.h>

namespace {

std::atomic<uint64_t>& OverrideBytes()
{
    static std::atomic<uint64_t> bytes{0};
    return bytes;
}

}  // namespace

uint64_t GetTotalPhysicalMemory()
{
    const uint64_t forced = OverrideBytes().load();
    if (forced != 0)
        return forced;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

void SetPhysicalMemoryOverride(uint64_t bytes) { OverrideBytes().store(bytes); }
