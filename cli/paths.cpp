/*
 * Makes paths absolute and matches an open stream to a path by file identity, not name.
 */
#include "cli/paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace h4 {

std::string FullPath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.string();
}

bool StreamIsFile(std::FILE* stream, const std::string& path) {
  struct stat open {};
  struct stat named {};
  const int fd = ::fileno(stream);
  // Inode numbers repeat across devices, so both must match; stat follows symbolic links, so a
  // link to the file counts.
  return fd >= 0 && ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace h4
