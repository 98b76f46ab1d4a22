#pragma once
// Makes the C ("classic") locale the current thread's locale for as long as it lives,
// so that printf-family calls write a decimal point whatever locale the program runs
// under (a GUI program adopts the user's locale at start-up; a German user's locale
// would otherwise write 1,5 into files that every reader expects as 1.5).
#include <clocale>
#include <locale.h>

class CClassicLocaleScope
{
public:
    CClassicLocaleScope()
    {
        m_classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        if (m_classic)
            m_previous = uselocale(m_classic);
    }
    ~CClassicLocaleScope()
    {
        if (!m_classic)
            return;
        uselocale(m_previous);
        freelocale(m_classic);
    }
    CClassicLocaleScope(const CClassicLocaleScope&) = delete;
    CClassicLocaleScope& operator=(const CClassicLocaleScope&) = delete;

private:
    locale_t m_classic = static_cast<locale_t>(0);
    locale_t m_previous = static_cast<locale_t>(0);
};
