#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace h4 {

// The SHA-1 digest of FIPS 180-4, 20 bytes.
using Sha1Digest = std::array<std::uint8_t, 20>;

// SHA-1 of a message given in pieces: Update as often as needed, then Finish
// once (the object is spent after it).
class Sha1 {
 public:
  Sha1();
  void Update(std::span<const std::uint8_t> bytes);
  Sha1Digest Finish();

 private:
  void Block(const std::uint8_t* block);

  std::array<std::uint32_t, 5> state_;
  std::uint64_t length_ = 0;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
};

// The SHA-1 of `bytes` at once.
Sha1Digest Sha1Of(std::span<const std::uint8_t> bytes);

}  // namespace h4
