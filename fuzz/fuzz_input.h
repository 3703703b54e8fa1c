#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace h4::fuzz {

// Takes the fields of a fuzz input one after another. A field that runs past
// the end of the input gets what is left, and a number the missing bytes as
// zeros, so every input means something.
class FuzzInput {
 public:
  explicit FuzzInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::span<const std::uint8_t> Take(std::size_t n) {
    const std::span<const std::uint8_t> part = bytes_.first(std::min(n, bytes_.size()));
    bytes_ = bytes_.subspan(part.size());
    return part;
  }
  unsigned Byte() {
    const std::span<const std::uint8_t> b = Take(1);
    return b.empty() ? 0 : b[0];
  }
  // Little-endian.
  unsigned U16() {
    const unsigned low = Byte();
    return low | Byte() << 8;
  }
  // Everything not taken yet.
  std::span<const std::uint8_t> Rest() const { return bytes_; }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace h4::fuzz
