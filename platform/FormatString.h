#pragma once
// printf-style formatting into a std::string. Numbers always come out in the C
// locale (a decimal point, no grouping), whatever locale the process runs under:
// these texts end up in reports and files that other programs parse.
#include <cstdarg>
#include <string>

#if defined(__GNUC__)
#define QF_PRINTF_FORMAT(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define QF_PRINTF_FORMAT(fmtIndex, firstArg)
#endif

// Empty text when the format itself is invalid for the C library (encoding error).
std::string FormatString(const char* format, ...) QF_PRINTF_FORMAT(1, 2);
std::string FormatStringV(const char* format, va_list args) QF_PRINTF_FORMAT(1, 0);
