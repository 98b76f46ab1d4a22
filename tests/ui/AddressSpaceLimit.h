#pragma once
// Lets the process map only a little more memory than it has mapped now, for as long as the
// object lives, so that the next large allocation fails as on a machine out of memory. The
// sanitizers' allocator must be allowed to answer such a request with null
// (allocator_may_return_null=1) rather than end the program.
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(uint64_t headroomBytes)
    {
        m_set = getrlimit(RLIMIT_AS, &m_old) == 0 && MappedBytes() > 0;
        if (!m_set)
            return;
        rlimit limit = m_old;
        limit.rlim_cur = MappedBytes() + headroomBytes;
        m_set = setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (m_set)
            setrlimit(RLIMIT_AS, &m_old);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    bool IsSet() const { return m_set; }

private:
    // VmSize of /proc/self/status in bytes, 0 when unknown.
    static uint64_t MappedBytes()
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
        {
            if (line.compare(0, 7, "VmSize:") == 0)
                return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024u;
        }
        return 0;
    }

    rlimit m_old{};
    bool m_set = false;
};
