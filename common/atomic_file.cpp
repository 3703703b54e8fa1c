#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "common/file_system.h"
#include "common/reason_line.h"

namespace h4 {

std::string ReplaceResult::Reason() const { return SystemReason(error); }

namespace {

// Writes go out in pieces of at most this size.
constexpr std::size_t kWritePiece = 1 << 20;
// How many symbolic links are followed before giving up (as the kernel does).
constexpr int kMaxLinks = 40;
// How many temporary names are tried before giving up.
constexpr int kTempNameTries = 100;

ReplaceResult Failed(ReplaceStatus status, int error) { return {status, error}; }

// Owns a descriptor opened through `fs`.
class Descriptor {
 public:
  Descriptor(FileSystem& fs, int fd) : fs_(fs), fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) fs_.Close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; a close can report a deferred write error. 0 or -1.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 ? 0 : fs_.Close(fd);
  }

 private:
  FileSystem& fs_;
  int fd_;
};

// Writes all of `bytes`, in pieces, going on after short writes and
// interruptions. 0, or an errno value.
int WriteAll(FileSystem& fs, int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t piece = std::min(kWritePiece, bytes.size() - done);
    const ssize_t n = fs.Write(fd, bytes.data() + done, piece);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a write to `path` really changes: symbolic links in the last part
// of the path followed, also when the file they end at does not exist yet
// (the rename creates it there). 0, or an errno value.
int FollowLinks(FileSystem& fs, const std::string& path, std::string& target) {
  target = path;
  for (int hop = 0;; ++hop) {
    struct stat st {};
    if (fs.Lstat(target, &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    if (hop == kMaxLinks) return ELOOP;
    std::string next;
    if (fs.ReadLink(target, next) != 0) return errno;
    target = next.starts_with('/') ? next : FolderOf(target) + "/" + next;
  }
}

// A name for the new file in `folder`: short, hidden, the same length
// whatever the target's name, so it fits wherever the target's name fits.
std::string TempName(const std::string& folder, std::mt19937& random) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kChars) - 2);
  std::string name = folder == "/" ? "/" : folder + "/";
  name += kTempFilePrefix;
  for (int i = 0; i < 6; ++i) name += kChars[pick(random)];
  return name;
}

// Writes into a file that is not a regular file (a device, a FIFO, a
// socket), as a stream.
ReplaceResult WriteStream(FileSystem& fs, const std::string& path, const struct stat& st,
                          std::span<const std::uint8_t> bytes) {
  Descriptor fd(fs, S_ISSOCK(st.st_mode) ? fs.ConnectSocket(path)
                                         : fs.Open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY, 0));
  if (!fd.valid()) return Failed(ReplaceStatus::kCannotOpen, errno);
  if (const int error = WriteAll(fs, fd.get(), bytes); error != 0) {
    return Failed(ReplaceStatus::kWriteFailed, error);
  }
  if (fd.Close() != 0) return Failed(ReplaceStatus::kWriteFailed, errno);
  return {};
}

// Writes `bytes` to a new file beside `target` and renames it over
// `target`. `old` describes the file being replaced, nullptr when there is
// none.
ReplaceResult ReplaceByRename(FileSystem& fs, const std::string& target, const struct stat* old,
                              std::span<const std::uint8_t> bytes) {
  // Where no file stands yet, failing to make one is failing to open it.
  const ReplaceStatus cannotMake =
      old != nullptr ? ReplaceStatus::kWriteFailed : ReplaceStatus::kCannotOpen;
  const std::string folder = FolderOf(target);
  std::random_device seed;
  std::mt19937 random(seed());
  std::string temp;
  int fdNumber = -1;
  for (int tries = 0; fdNumber < 0; ++tries) {
    temp = TempName(folder, random);
    // A new target gets the permission bits a plain create would give it; a
    // replacement gets the old file's below, and until then only the owner
    // may read it.
    fdNumber = fs.Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                       old != nullptr ? 0600 : 0666);
    if (fdNumber < 0 && (errno != EEXIST || tries + 1 == kTempNameTries)) {
      return Failed(cannotMake, errno);
    }
  }
  Descriptor fd(fs, fdNumber);

  const auto fail = [&](int error) {
    fd.Close();
    fs.Unlink(temp);
    return Failed(ReplaceStatus::kWriteFailed, error);
  };

  if (old != nullptr) {
    // Owner first: changing the owner clears set-user-ID and set-group-ID,
    // which the mode then sets again. Where the user may not give the file
    // to its old owner (or group), those bits are not kept either, as cp -p
    // does: they would now grant the rights of someone else.
    mode_t mode = old->st_mode & 07777;
    if (fs.Fchown(fd.get(), old->st_uid, old->st_gid) != 0) {
      mode &= ~mode_t{S_ISUID};
      if (fs.Fchown(fd.get(), static_cast<uid_t>(-1), old->st_gid) != 0) {
        mode &= ~mode_t{S_ISGID};
      }
    }
    if (fs.Fchmod(fd.get(), mode) != 0) return fail(errno);
  }
  if (const int error = WriteAll(fs, fd.get(), bytes); error != 0) return fail(error);
  if (fs.Fsync(fd.get()) != 0) return fail(errno);
  if (fd.Close() != 0) {
    const int error = errno;
    fs.Unlink(temp);
    return Failed(ReplaceStatus::kWriteFailed, error);
  }
  if (fs.Rename(temp, target) != 0) {
    const int error = errno;
    fs.Unlink(temp);
    return Failed(ReplaceStatus::kWriteFailed, error);
  }

  // Make the rename itself durable.
  Descriptor dir(fs, fs.Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!dir.valid() || fs.Fsync(dir.get()) != 0) return Failed(ReplaceStatus::kWriteFailed, errno);
  if (dir.Close() != 0) return Failed(ReplaceStatus::kWriteFailed, errno);
  return {};
}

}  // namespace

ReplaceResult ReplaceFileContent(const std::string& path, std::span<const std::uint8_t> bytes) {
  FileSystem& fs = CurrentFileSystem();

  // What the path names, links followed (also the kernel's own links such as
  // /dev/stdout -> /proc/self/fd/1 -> pipe:[...], which name no path).
  struct stat st {};
  if (fs.Stat(path, &st) != 0) {
    if (errno != ENOENT) return Failed(ReplaceStatus::kCannotOpen, errno);
  } else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    return WriteStream(fs, path, st, bytes);
  }

  std::string target;
  if (const int error = FollowLinks(fs, path, target); error != 0) {
    return Failed(ReplaceStatus::kCannotOpen, error);
  }

  // An existing file must be one the user may write to (a read-only file, a
  // folder is refused); the test opens it for writing without creating,
  // emptying or changing it. A missing file is made by the rename.
  struct stat old {};
  bool exists = false;
  {
    Descriptor probe(fs, fs.Open(target, O_WRONLY | O_CLOEXEC | O_NOCTTY, 0));
    if (probe.valid()) {
      if (fs.Fstat(probe.get(), &old) != 0) return Failed(ReplaceStatus::kCannotOpen, errno);
      exists = true;
    } else if (errno != ENOENT) {
      return Failed(ReplaceStatus::kCannotOpen, errno);
    }
  }
  if (exists && !S_ISREG(old.st_mode)) return WriteStream(fs, target, old, bytes);
  return ReplaceByRename(fs, target, exists ? &old : nullptr, bytes);
}

}  // namespace h4
