/*
 * Computes SHA-1 over a message that arrives in pieces. Update counts the bytes and has FeedBlocks
 * pass them to Block, which folds 64 bytes at a time into the five words of state_. Finish sends
 * the padding and the message length down the same path, so it alters the state it then reads out,
 * and nothing may be fed in afterwards.
 */
#include "common/sha1.h"

#include <bit>

#include "common/digest_blocks.h"

namespace h4 {

namespace {

std::uint32_t LoadBig(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
         std::uint32_t{p[3]};
}

// One round of 20 steps with the round's function `f` and constant `k`; the
// message schedule is kept as a window of 16 words, extended as it goes.
template <typename Function>
inline void Round(std::uint32_t (&w)[16], int first, std::uint32_t k, Function f, std::uint32_t& a,
                  std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, std::uint32_t& e) {
#pragma GCC unroll 20
  for (int t = first; t < first + 20; ++t) {
    std::uint32_t word;
    if (t < 16) {
      word = w[t];
    } else {
      // Slot t & 15 still holds word t - 16, which is the fourth term, until the next line
      // overwrites it. At t = 16, slots 13, 8, 2 and 0 make the new slot 0.
      word = std::rotl(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
      w[t & 15] = word;
    }
    const std::uint32_t next = std::rotl(a, 5) + f(b, c, d) + e + k + word;
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = next;
  }
}

}  // namespace

Sha1::Sha1() : state_{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0} {}

void Sha1::Block(const std::uint8_t* block) {
  std::uint32_t w[16];
  for (int t = 0; t < 16; ++t) w[t] = LoadBig(block + 4 * t);
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
  const auto choose = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return (x & y) | (~x & z);
  };
  const auto parity = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; };
  const auto majority = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return (x & y) | (x & z) | (y & z);
  };
  // The four calls must run in this order: each goes on from the working words and the window the
  // one before left.
  Round(w, 0, 0x5A827999, choose, a, b, c, d, e);
  Round(w, 20, 0x6ED9EBA1, parity, a, b, c, d, e);
  Round(w, 40, 0x8F1BBCDC, majority, a, b, c, d, e);
  Round(w, 60, 0xCA62C1D6, parity, a, b, c, d, e);
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
}

void Sha1::Update(std::span<const std::uint8_t> bytes) {
  length_ += bytes.size();
  FeedBlocks(bytes, pending_, pendingSize_, [this](const std::uint8_t* block) { Block(block); });
}

Sha1Digest Sha1::Finish() {
  // Taken before the padding goes through Update, which adds to length_.
  const std::uint64_t bits = length_ * 8;
  std::uint8_t tail[72] = {0x80};
  // Leaves eight bytes of the last block for the length. Ten pending bytes take 46 of padding; 56
  // leave no room for the 0x80 mark and take 64, which with the length fills tail exactly.
  const std::size_t padding = (pendingSize_ < 56 ? 56 : 120) - pendingSize_;
  for (int i = 0; i < 8; ++i) tail[padding + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  Update(std::span<const std::uint8_t>(tail, padding + 8));
  Sha1Digest digest;
  for (int i = 0; i < 5; ++i) {
    for (int k = 0; k < 4; ++k) {
      digest[4 * i + k] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * k));
    }
  }
  return digest;
}

Sha1Digest Sha1Of(std::span<const std::uint8_t> bytes) {
  Sha1 sha1;
  sha1.Update(bytes);
  return sha1.Finish();
}

}  // namespace h4
