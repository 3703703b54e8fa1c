#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace h4 {

// Cuts a message given in pieces into the 64-byte blocks MD5 and SHA-1
// work on: `bytes` first fill what `pending` holds (its first
// `pendingSize` bytes), each whole block goes to `block`, and what is
// left of the last one stays in `pending` for the next piece.
template <typename BlockFunction>
void FeedBlocks(std::span<const std::uint8_t> bytes, std::array<std::uint8_t, 64>& pending,
                std::size_t& pendingSize, BlockFunction block) {
  std::size_t at = 0;
  if (pendingSize > 0) {
    const std::size_t take = std::min(bytes.size(), pending.size() - pendingSize);
    std::memcpy(pending.data() + pendingSize, bytes.data(), take);
    pendingSize += take;
    at = take;
    if (pendingSize < pending.size()) return;
    block(pending.data());
    pendingSize = 0;
  }
  for (; bytes.size() - at >= 64; at += 64) block(bytes.data() + at);
  if (at < bytes.size()) {
    std::memcpy(pending.data(), bytes.data() + at, bytes.size() - at);
    pendingSize = bytes.size() - at;
  }
}

}  // namespace h4
