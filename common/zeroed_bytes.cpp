/*
 * Manages calloc blocks: copies allocate through the sizing constructor, while moves hand the
 * block over and zero the source's size.
 */
#include "common/zeroed_bytes.h"

#include <algorithm>
#include <new>
#include <utility>

namespace h4 {

ZeroedBytes::ZeroedBytes(std::size_t size) : size_(size) {
  // calloc may return null for size 0, which would pass for a failed allocation below.
  if (size == 0) return;
  bytes_.reset(static_cast<std::uint8_t*>(std::calloc(size, 1)));
  if (!bytes_) throw std::bad_alloc();
}

ZeroedBytes::ZeroedBytes(const ZeroedBytes& other) : ZeroedBytes(other.size_) {
  std::copy(other.begin(), other.end(), begin());
}

ZeroedBytes::ZeroedBytes(ZeroedBytes&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}

ZeroedBytes& ZeroedBytes::operator=(ZeroedBytes&& other) noexcept {
  bytes_ = std::move(other.bytes_);
  size_ = std::exchange(other.size_, 0);
  return *this;
}

ZeroedBytes& ZeroedBytes::operator=(const ZeroedBytes& other) {
  // The copy is complete before the old block is freed, so std::bad_alloc leaves this buffer
  // unchanged.
  if (this != &other) *this = ZeroedBytes(other);
  return *this;
}

bool operator==(const ZeroedBytes& a, const ZeroedBytes& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace h4
