#include "platform/FormatString.h"

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace {

// One C locale object for the whole process, made on first use so that no static
// initialisation order is involved.
locale_t ClassicLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Switches the calling thread to the C locale for the lifetime of the guard.
class CClassicLocaleGuard
{
public:
    CClassicLocaleGuard()
    {
        const locale_t c = ClassicLocale();
        if (c != static_cast<locale_t>(0))
            m_old = uselocale(c);
    }
    ~CClassicLocaleGuard()
    {
        if (m_old != static_cast<locale_t>(0))
            uselocale(m_old);
    }
    CClassicLocaleGuard(const CClassicLocaleGuard&) = delete;
    CClassicLocaleGuard& operator=(const CClassicLocaleGuard&) = delete;

private:
    locale_t m_old = static_cast<locale_t>(0);
};

}  // namespace

std::string FormatStringV(const char* format, va_list args)
{
    if (format == nullptr)
        return std::string();
    CClassicLocaleGuard classic;
    std::vector<char> buffer(100);
    for (;;) {
        // Each attempt consumes its own copy: a va_list cannot be walked twice.
        va_list attempt;
        va_copy(attempt, args);
        const int needed = std::vsnprintf(buffer.data(), buffer.size(), format, attempt);
        va_end(attempt);
        if (needed < 0)
            return std::string();
        if (static_cast<size_t>(needed) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(needed));
        buffer.resize(static_cast<size_t>(needed) + 1);
    }
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    return text;
}
