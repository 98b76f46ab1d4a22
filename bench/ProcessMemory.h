#pragma once
// Resident memory of this process, for the benchmarks' peak figures (Linux /proc).
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// A field of /proc/self/status in kilobytes (VmRSS, VmHWM), or -1.
inline long long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
    {
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::atoll(line.c_str() + n + 1);
    }
    return -1;
}

// Starts a new peak (VmHWM) from the present resident size: writing 5 to clear_refs
// resets it.
inline void ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}
