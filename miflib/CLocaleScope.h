#pragma once
// Switches the calling thread to the C locale for the life of the object, so that numbers
// in the files never take the host's decimal comma.
#include <clocale>
#include <locale.h>

namespace mirolet {

class CLocaleScope {
 public:
  CLocaleScope() : m_previous(CLocale() ? uselocale(CLocale()) : nullptr) {}
  ~CLocaleScope() {
    if (m_previous) uselocale(m_previous);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  static locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
  }
  locale_t m_previous;
};

}  // namespace mirolet
