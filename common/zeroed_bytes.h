#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace h4 {

// A buffer of bytes whose size is fixed when it is made, every byte zero at
// first. Its memory comes from calloc, which takes a large block straight
// from the system as pages that read as zero and do not exist yet: a page
// costs nothing until something uses it. (A std::vector of the same size
// writes every byte as it is made, which makes the system fault in and
// clear each page of it, used or not: for the decoder's work buffers, which
// an insertion never touches, a quarter of a millisecond of every insert
// the companion runs.)
class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  // Throws std::bad_alloc when the memory cannot be had.
  explicit ZeroedBytes(std::size_t size);
  ZeroedBytes(const ZeroedBytes& other);
  ZeroedBytes& operator=(const ZeroedBytes& other);
  // A buffer moved from is empty, as a vector moved from is.
  ZeroedBytes(ZeroedBytes&& other) noexcept;
  ZeroedBytes& operator=(ZeroedBytes&& other) noexcept;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::uint8_t& operator[](std::size_t at) { return bytes_[at]; }
  const std::uint8_t& operator[](std::size_t at) const { return bytes_[at]; }
  std::uint8_t* begin() { return data(); }
  std::uint8_t* end() { return data() + size_; }
  const std::uint8_t* begin() const { return data(); }
  const std::uint8_t* end() const { return data() + size_; }

  // The same size and the same bytes.
  friend bool operator==(const ZeroedBytes& a, const ZeroedBytes& b);

 private:
  struct Free {
    void operator()(std::uint8_t* bytes) const noexcept { std::free(bytes); }
  };
  std::unique_ptr<std::uint8_t[], Free> bytes_;
  std::size_t size_ = 0;
};

}  // namespace h4
