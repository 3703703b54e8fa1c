#include "common/file_access.h"

#include <cerrno>
#include <cstdio>

#include "common/unique_file.h"

namespace h4 {

WholeFile ReadWholeFile(const std::string& path) {
  WholeFile whole;
  errno = 0;
  const UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    whole.error = errno != 0 ? errno : EIO;
    return whole;
  }
  char buffer[64 * 1024];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    whole.bytes.append(buffer, got);
  }
  if (std::ferror(file.get()) != 0) {
    whole.error = errno != 0 ? errno : EIO;
    whole.bytes.clear();
  }
  return whole;
}

}  // namespace h4
