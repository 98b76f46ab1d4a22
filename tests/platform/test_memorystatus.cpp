#include <gtest/gtest.h>

#include "platform/MemoryStatus.h"

TEST(MemoryStatus, ReportsTheMachineOrTheOverride)
{
    const uint64_t real = GetTotalPhysicalMemory();
    EXPECT_GT(real, 16u * 1024 * 1024);  // any machine running the tests has more
    SetPhysicalMemoryOverride(uint64_t(6) << 30);  // beyond 32 bits on purpose
    EXPECT_EQ(GetTotalPhysicalMemory(), uint64_t(6) << 30);
    SetPhysicalMemoryOverride(0);
    EXPECT_EQ(GetTotalPhysicalMemory(), real);
}
