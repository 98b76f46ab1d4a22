#pragma once
// Upper-cases ASCII letters only: the result must not depend on the process locale, and
// bytes of multi-byte characters must pass through untouched.
namespace kestrum {

inline char* CharUpperA(char* text) {
  for (char* p = text; *p; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
  return text;
}

}  // namespace kestrum
