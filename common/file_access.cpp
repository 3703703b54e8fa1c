#include "common/file_access.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string_view>
#include <utility>

#include "common/unique_file.h"

namespace h4 {

namespace {

std::atomic<bool> streamReadsWait{false};

StreamCopier& Copier() {
  static StreamCopier copier;
  return copier;
}

// Copies the rest of the stream open as `fd`, its reads waiting, into
// `into`: the companion's copier.
int CopyWaiting(int fd, const std::string&, std::FILE* into) {
  char piece[64 * 1024];
  std::int64_t total = std::max<std::int64_t>(std::ftell(into), 0);
  for (;;) {
    const ssize_t got = ::read(fd, piece, sizeof piece);
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    total += got;
    if (total > kLargestStream) return EFBIG;
    if (std::fwrite(piece, 1, static_cast<std::size_t>(got), into) !=
        static_cast<std::size_t>(got)) {
      return errno != 0 ? errno : EIO;
    }
  }
}

// The stream open as `fd` copied whole into an unnamed temporary file
// through `copier`. Unless `always`, its reads do not wait, and the copy is
// made only when something writes to it: nullopt when its first read gives
// 0 (it reads as ended as it is). Null with errno set when the copy failed.
std::optional<std::FILE*> CopiedStream(int fd, const std::string& path, const StreamCopier& copier,
                                       bool always) {
  char first[64 * 1024];
  ssize_t got = 0;
  if (!always) {
    do {
      got = ::read(fd, first, sizeof first);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return std::nullopt;
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return nullptr;
  }
  std::FILE* into = std::tmpfile();
  if (into == nullptr) return nullptr;
  int error = 0;
  if (got > 0 &&
      std::fwrite(first, 1, static_cast<std::size_t>(got), into) != static_cast<std::size_t>(got)) {
    error = errno != 0 ? errno : EIO;
  }
  if (error == 0) error = copier(fd, path, into);
  if (error == 0 && std::fflush(into) != 0) error = errno != 0 ? errno : EIO;
  if (error != 0) {
    std::fclose(into);
    errno = error;
    return nullptr;
  }
  std::rewind(into);
  return into;
}

}  // namespace

void SetStreamCopier(StreamCopier copier) { Copier() = std::move(copier); }

UniqueFile OpenToRead(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!regular && S_ISFIFO(st.st_mode) && streamReadsWait.load()) {
    // A FIFO on the companion's command line is waited for, as `cat` waits:
    // opened again through the descriptor (the same FIFO), now until a
    // writer comes, so that its bytes are not taken for an empty file.
    const int waited =
        ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (waited >= 0) {
      ::close(fd);
      fd = waited;
    }
  }
  std::optional<std::FILE*> copied;
  if (regular || streamReadsWait.load()) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // A pipe is read through a copy, so that what reads a file (its size,
    // a second look at its start) reads the pipe's bytes too.
    if (!regular && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
      copied = CopiedStream(fd, path, &CopyWaiting, true);
    }
  } else if (Copier() && !S_ISDIR(st.st_mode)) {
    copied = CopiedStream(fd, path, Copier(), false);
  }
  if (copied) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return UniqueFile(*copied);
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return UniqueFile(file);
}

void LetStreamReadsWait(bool wait) { streamReadsWait.store(wait); }

WholeFile ReadWholeFile(const std::string& path) {
  WholeFile whole;
  errno = 0;
  const UniqueFile file(OpenToRead(path));
  if (!file) {
    whole.error = errno != 0 ? errno : EIO;
    return whole;
  }
  whole.opened = true;
  char buffer[64 * 1024];
  std::size_t got = 0;
  while (true) {
    errno = 0;
    if ((got = std::fread(buffer, 1, sizeof buffer, file.get())) == 0) break;
    whole.bytes.append(buffer, got);
  }
  if (std::ferror(file.get()) != 0) whole.error = errno != 0 ? errno : EIO;
  return whole;
}

std::string RandomName(std::size_t length, NameCharacters characters) {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr std::string_view kSmall = "0123456789abcdefghijklmnopqrstuvwxyz";
  const std::string_view chars =
      characters == NameCharacters::kLettersAndDigits ? kLetters : kSmall;
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<std::size_t> pick(0, chars.size() - 1);
  std::string name;
  for (std::size_t i = 0; i < length; ++i) name += chars[pick(random)];
  return name;
}

PrivateFolder MakePrivateFolder(const std::string& base, const std::string& prefix) {
  std::string folder = base;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  folder += prefix + "XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return {std::string(), errno};  // 0700
  return {folder, 0};
}

int TryLockFile(int dirFd, const std::string& name) {
  int fd = ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  // Another may have removed the lock file after its work before this one
  // locked it: then the lock guards nothing.
  struct stat atName {};
  if (::fstatat(dirFd, name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) != 0 ||
      atName.st_ino != st.st_ino || atName.st_dev != st.st_dev) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace h4
