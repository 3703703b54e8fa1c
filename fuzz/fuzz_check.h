#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace h4::fuzz {

// Ends the run because an invariant does not hold: prints `what` to standard
// error and aborts, so that libFuzzer reports a crash and saves the input.
[[noreturn]] void Fail(std::string_view what);

// Fail(what) unless `holds`. For fixed messages; a message that costs
// something to build goes in `if (...) Fail(...)`, so it is built only when
// needed.
inline void Require(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// `bytes` as printable text: bytes 0x20 to 0x7E as they are (a backslash
// doubled), every other byte as \xHH; cut after `limit` bytes with "...".
std::string Escaped(std::string_view bytes, std::size_t limit = 80);

// `value` as 0x followed by upper-case hexadecimal digits.
std::string Hex(std::int64_t value);

}  // namespace h4::fuzz
