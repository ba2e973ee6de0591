// Included first in every web-build file: the C++20 library parts that libc++ 13 (Debian's emscripten) lacks and
// the sources use, each only where the library does not have it.
#pragma once

#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <type_traits>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) constexpr To
    bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

// Floating point through the C library, with the C++ functions' own rules where the sources lean on them: the
// general form with a precision is printf's %g, and a fixed-form read takes [-]digits[.digits] and nothing more.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format, int precision) {
  const int n = std::snprintf(first, static_cast<size_t>(last - first), "%.*g", precision, value);
  if (n < 0 || n >= last - first) return {last, errc::value_too_large};
  return {first + n, errc()};
}

inline from_chars_result from_chars(const char* first, const char* last, double& value, chars_format) {
  const char* p = first;
  if (p < last && *p == '-') ++p;
  const char* digits = p;
  while (p < last && *p >= '0' && *p <= '9') ++p;
  bool any = p > digits;
  if (p < last && *p == '.') {
    const char* fraction = ++p;
    while (p < last && *p >= '0' && *p <= '9') ++p;
    any = any || p > fraction;
  }
  if (!any) return {first, errc::invalid_argument};
  const string text(first, p);
  value = std::strtod(text.c_str(), nullptr);
  return {p, errc()};
}

}  // namespace std
#endif
