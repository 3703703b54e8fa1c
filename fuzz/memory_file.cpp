/*
 * Serves a span of bytes either as a stdio stream or as a file with a path. The stream keeps its
 * state in a heap cookie that the read callback advances and the close callback frees, so
 * std::fclose releases it. The path names a memfd through /proc/self/fd, so it works only in this
 * process and while the descriptor is open.
 */
#include "fuzz/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fuzz/fuzz_check.h"

namespace h4::fuzz {

namespace {

struct Cookie {
  std::span<const std::uint8_t> bytes;
  std::size_t pos;
  std::size_t failAt;
};

ssize_t CookieRead(void* cookie, char* buffer, std::size_t size) {
  auto* c = static_cast<Cookie*>(cookie);
  // With 8 bytes and failAt 5, reads deliver 5 bytes and then EIO; with failAt 8 or more they end
  // in a plain end of file.
  const std::size_t end = std::min(c->bytes.size(), c->failAt);
  if (c->pos >= end) {
    if (c->failAt < c->bytes.size()) {
      errno = EIO;
      return -1;
    }
    return 0;
  }
  const std::size_t n = std::min(size, end - c->pos);
  std::memcpy(buffer, c->bytes.data() + c->pos, n);
  c->pos += n;
  return static_cast<ssize_t>(n);
}

int CookieClose(void* cookie) {
  delete static_cast<Cookie*>(cookie);
  return 0;
}

}  // namespace

std::FILE* OpenMemoryStream(std::span<const std::uint8_t> bytes, std::size_t failAt) {
  auto* cookie = new Cookie{bytes, 0, failAt};
  cookie_io_functions_t functions{};
  functions.read = CookieRead;
  functions.close = CookieClose;
  std::FILE* file = ::fopencookie(cookie, "rb", functions);
  if (file == nullptr) delete cookie;
  Require(file != nullptr, "fopencookie failed");
  return file;
}

MemoryFile::MemoryFile(std::span<const std::uint8_t> bytes) : fd_(::memfd_create("h4fuzz", 0)) {
  Require(fd_ >= 0, "memfd_create failed");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    Require(n > 0, "write to memfd failed");
    done += static_cast<std::size_t>(n);
  }
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() { ::close(fd_); }

}  // namespace h4::fuzz
