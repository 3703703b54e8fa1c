#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>

namespace h4::fuzz {

// A read-only stdio stream over bytes held in memory. When `failAt` is below
// the number of bytes, the stream delivers the bytes before offset `failAt`
// and then reports a read error on every further read, as a failing disk
// would. The bytes must outlive the stream; close it with std::fclose.
std::FILE* OpenMemoryStream(std::span<const std::uint8_t> bytes,
                            std::size_t failAt = std::numeric_limits<std::size_t>::max());

// A file that exists only in memory (memfd) but can be opened by path, like
// one the user chose in a dialog. Removed when the object goes.
class MemoryFile {
 public:
  explicit MemoryFile(std::span<const std::uint8_t> bytes);
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile();

  // A path that opens the file: /proc/self/fd/N.
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

}  // namespace h4::fuzz
