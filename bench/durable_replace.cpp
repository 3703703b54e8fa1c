// durable_replace SOURCE TARGET: the least a program can do to write a
// cartridge image safely, the yardstick of bench/insert_speed.sh. Reads
// SOURCE whole, writes it to a new file beside TARGET, flushes that file to
// disk, renames it over TARGET and flushes the folder. Plain POSIX calls, no
// code of the program. Exits 0 on success, 1 with the failing call named.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "durable_replace: %s: %s\n", what, std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: durable_replace SOURCE TARGET\n");
    return 2;
  }
  const std::string target = argv[2];
  const std::size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string temp = target + ".new";

  const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail("open SOURCE");
  struct stat info {};
  if (fstat(in, &info) != 0) return Fail("fstat");
  std::vector<char> bytes(static_cast<std::size_t>(info.st_size));
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t got = read(in, bytes.data() + done, bytes.size() - done);
    if (got <= 0) return Fail("read");
    done += static_cast<std::size_t>(got);
  }
  close(in);

  const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return Fail("open TARGET.new");
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = write(out, bytes.data() + done, bytes.size() - done);
    if (put <= 0) return Fail("write");
    done += static_cast<std::size_t>(put);
  }
  if (fsync(out) != 0) return Fail("fsync");
  if (close(out) != 0) return Fail("close");
  if (rename(temp.c_str(), target.c_str()) != 0) return Fail("rename");
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Fail("open folder");
  if (fsync(dir) != 0) return Fail("fsync folder");
  close(dir);
  return 0;
}
