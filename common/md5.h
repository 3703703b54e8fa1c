#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace h4 {

// The MD5 digest of RFC 1321, 16 bytes.
using Md5Digest = std::array<std::uint8_t, 16>;

// MD5 of a message given in pieces: Update as often as needed, then Finish
// once (the object is spent after it).
class Md5 {
 public:
  Md5();
  void Update(std::span<const std::uint8_t> bytes);
  Md5Digest Finish();

 private:
  void Block(const std::uint8_t* block);

  std::array<std::uint32_t, 4> state_;
  std::uint64_t length_ = 0;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
};

// The MD5 of `bytes` at once.
Md5Digest Md5Of(std::span<const std::uint8_t> bytes);

}  // namespace h4
