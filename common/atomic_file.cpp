#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif
#if !defined(__EMSCRIPTEN__)
#include <pthread.h>
#include <signal.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>

#include "common/file_system.h"
#include "common/reason_line.h"

namespace h4 {

std::string ReplaceResult::Reason() const { return SystemReason(error); }

std::vector<std::string> ReplaceResult::WarningLines(const std::string& path) const {
  std::vector<std::string> lines;
  for (const ReplaceWarning& warning : warnings) {
    switch (warning.kind) {
      case ReplaceWarningKind::kFolderNotFlushed:
        lines.push_back("Warning: '" + path +
                        "' was saved, but its folder could not be flushed to disk.");
        break;
      case ReplaceWarningKind::kInodeFlagsNotKept:
        lines.push_back("Warning: '" + path + "' was saved without its attribute flags (chattr).");
        break;
    }
    lines.push_back(ReasonLine(SystemReason(warning.error)));
  }
  return lines;
}

namespace {

// Writes go out in pieces of at most this size.
constexpr std::size_t kWritePiece = 1 << 20;
// How many symbolic links are followed before giving up (as the kernel does).
constexpr int kMaxLinks = 40;
// How many temporary names are tried before giving up.
constexpr int kTempNameTries = 100;
// The access control list, as an extended attribute.
constexpr char kAccessAclName[] = "system.posix_acl_access";

ReplaceResult Failed(ReplaceStatus status, int error) { return {status, error, {}}; }

#if !defined(__EMSCRIPTEN__)

// The signals that remove the new file before they end the program.
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Room for a temporary file's path, kept where the signal handler can read
// it without allocating.
constexpr std::size_t kTempPathRoom = 4096;

// One save under way (several threads may save at once).
struct TempSlot {
  std::atomic<bool> taken{false};
  // Set once `path` holds the new file's name, cleared before it goes.
  std::atomic<bool> armed{false};
  char path[kTempPathRoom];
};
TempSlot tempSlots[8];

// The signal handler: removes every new file under way, then ends the
// program as the signal would have. Only async-signal-safe calls.
void RemoveTempFilesAndEnd(int signal) {
  const int saved = errno;
  for (TempSlot& slot : tempSlots) {
    if (slot.armed.load(std::memory_order_acquire)) ::unlink(slot.path);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  // The signal is blocked while its handler runs: raised again, it is
  // delivered, with its default action, once the handler returns.
  ::raise(signal);
  errno = saved;
}

// Puts the handler in place for each signal the program leaves to its
// default action; a signal the program ignores or handles itself is its own.
void WatchSignals() {
  for (const int signal : kCleanupSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTempFilesAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int other : kCleanupSignals) sigaddset(&action.sa_mask, other);
    ::sigaction(signal, &action, nullptr);
  }
}

// Keeps the cleanup signals waiting while it lives, in this thread: for the
// steps between which a signal would leave a new file behind or remove one
// that is no longer the program's.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kCleanupSignals) sigaddset(&set, signal);
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

// Has the new file at `path` removed by a cleanup signal until Release.
// A path too long for its room, or a save beyond the slots, goes without.
class TempFileWatch {
 public:
  explicit TempFileWatch(const std::string& path) {
    if (path.size() >= kTempPathRoom) return;
    WatchSignals();
    for (TempSlot& slot : tempSlots) {
      bool expected = false;
      if (!slot.taken.compare_exchange_strong(expected, true)) continue;
      std::memcpy(slot.path, path.c_str(), path.size() + 1);
      slot.armed.store(true, std::memory_order_release);
      slot_ = &slot;
      return;
    }
  }
  TempFileWatch(const TempFileWatch&) = delete;
  TempFileWatch& operator=(const TempFileWatch&) = delete;
  ~TempFileWatch() { Release(); }
  void Release() {
    if (slot_ == nullptr) return;
    slot_->armed.store(false, std::memory_order_release);
    slot_->taken.store(false, std::memory_order_release);
    slot_ = nullptr;
  }

 private:
  TempSlot* slot_ = nullptr;
};

#else

// The page runs in a browser: there are no signals to end it.
class SignalsHeld {
 public:
  SignalsHeld() {}
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld() {}
};
class TempFileWatch {
 public:
  explicit TempFileWatch(const std::string&) {}
  void Release() {}
};

#endif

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

// The descriptor that `path`, as written, names: 0, 1 and 2 for /dev/stdin,
// /dev/stdout and /dev/stderr, N for /dev/fd/N, /proc/self/fd/N,
// /proc/thread-self/fd/N and /proc/PID/fd/N with this process's PID; -1 for
// any other path.
int DescriptorNamed(const std::string& path) {
  const std::string name = std::filesystem::path(path).lexically_normal().string();
  if (name == "/dev/stdin") return 0;
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                  "/proc/" + std::to_string(::getpid()) + "/fd/"};
  for (const std::string& prefix : prefixes) {
    if (!name.starts_with(prefix)) continue;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    int fd = -1;
    if (first == last || *first < '0' || *first > '9') return -1;
    const auto [end, error] = std::from_chars(first, last, fd);
    return error == std::errc() && end == last ? fd : -1;
  }
  return -1;
}

// The descriptor that `path` names, as written or through the symbolic links
// that lead from it (read before the system resolves them: /proc/self/fd/N
// leads to the name of what the descriptor refers to, which may be gone);
// -1 when it names none.
int DescriptorBehind(FileSystem& fs, const std::string& path) {
  std::string name = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    if (const int fd = DescriptorNamed(name); fd >= 0) return fd;
    struct stat st {};
    if (fs.Lstat(name, &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
    std::string next;
    if (fs.ReadLink(name, next) != 0) return -1;
    name = next.starts_with('/') ? next : FolderOf(name) + "/" + next;
  }
  return -1;
}

// Writes through the open descriptor `fd`, at its offset (or its end, in
// append mode), and leaves it open.
ReplaceResult WriteDescriptor(FileSystem& fs, int fd, std::span<const std::uint8_t> bytes) {
  const int flags = fs.GetStatusFlags(fd);
  if (flags < 0) return Failed(ReplaceStatus::kCannotOpen, errno);
  if ((flags & O_ACCMODE) == O_RDONLY) return Failed(ReplaceStatus::kCannotOpen, EBADF);
  // What the program already put into its own stream for that descriptor
  // comes first.
  if (fd == STDOUT_FILENO) std::fflush(stdout);
  if (fd == STDERR_FILENO) std::fflush(stderr);
  if (const int error = WriteAll(fs, fd, bytes); error != 0) {
    return Failed(ReplaceStatus::kWriteFailed, error);
  }
  return {};
}

// The inode flags (chattr) a user may set on a regular file, which a saved
// file keeps where its file system takes them. Immutable and append-only are
// not among them: a file with either cannot be opened for writing, so no
// save of one gets this far.
#if defined(__linux__)
constexpr int kKeptInodeFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
                                FS_NOATIME_FL | FS_NOCOMP_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL |
                                FS_NOCOW_FL;
#else
constexpr int kKeptInodeFlags = 0;
#endif

// Gives the new file `to` the kept inode flags of the old file `from`. 0 when
// they are kept or there are none, else the errno value of the refusal. A
// file system without inode flags has none to keep.
int CopyInodeFlags(FileSystem& fs, int from, int to) {
  int old = 0;
  int now = 0;
  if (fs.GetInodeFlags(from, old) != 0) return 0;
  if ((old & kKeptInodeFlags) == 0) return 0;
  if (fs.GetInodeFlags(to, now) != 0) return errno;
  const int wanted = (now & ~kKeptInodeFlags) | (old & kKeptInodeFlags);
  if (wanted != now && fs.SetInodeFlags(to, wanted) != 0) return errno;
  return 0;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Takes off the new file `to` an access control list it inherited from the
// folder's default one when the old file `from` has none: it would let
// others in. 0, or the errno value of the call that failed. A file system
// without extended attributes has no such list.
int DropInheritedAcl(FileSystem& fs, int from, int to) {
  std::vector<std::string> names;
  if (fs.ListAttributes(from, names) != 0) return errno == ENOTSUP ? 0 : errno;
  if (Has(names, kAccessAclName)) return 0;
  std::vector<std::string> present;
  if (fs.ListAttributes(to, present) != 0) return errno == ENOTSUP ? 0 : errno;
  if (Has(present, kAccessAclName) && fs.RemoveAttribute(to, kAccessAclName) != 0 &&
      errno != ENODATA) {
    return errno;
  }
  return 0;
}

// Gives the new file `to` the extended attributes of the old file `from`,
// every one the user may read, in every namespace (user., security.,
// trusted., system.: the access control list is system.posix_acl_access).
// 0, or the errno value of the call that failed. A file system without
// extended attributes has none to copy.
int CopyAttributes(FileSystem& fs, int from, int to) {
  std::vector<std::string> names;
  if (fs.ListAttributes(from, names) != 0) return errno == ENOTSUP ? 0 : errno;
  std::vector<std::string> present;
  if (fs.ListAttributes(to, present) != 0 && errno != ENOTSUP) return errno;
  // The access control list last, after the mode and everything else: its
  // mask is then the old one, not the group bits of a mode set after it.
  std::stable_partition(names.begin(), names.end(),
                        [](const std::string& name) { return name != kAccessAclName; });
  std::vector<char> value;
  std::vector<char> current;
  for (const std::string& name : names) {
    if (fs.GetAttribute(from, name, value) != 0) {
      if (errno == ENODATA) continue;  // removed since it was listed
      return errno;
    }
    // One the new file has already (a security label the system gave it)
    // needs no right to set it.
    if (Has(present, name) && fs.GetAttribute(to, name, current) == 0 && current == value) {
      continue;
    }
    if (fs.SetAttribute(to, name, value) != 0) return errno;
  }
  return 0;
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
// `target`. `old` describes the file being replaced and `oldFd` is open on
// it; nullptr and -1 when there is none.
ReplaceResult ReplaceByRename(FileSystem& fs, const std::string& target, const struct stat* old,
                              int oldFd, std::span<const std::uint8_t> bytes) {
  // Where no file stands yet, failing to make one is failing to open it.
  const ReplaceStatus cannotMake =
      old != nullptr ? ReplaceStatus::kWriteFailed : ReplaceStatus::kCannotOpen;
  const std::string folder = FolderOf(target);
  std::random_device seed;
  std::mt19937 random(seed());
  std::string temp;
  int fdNumber = -1;
  std::optional<TempFileWatch> watch;
  {
    // A signal between making the file and watching it would leave it.
    const SignalsHeld held;
    for (int tries = 0; fdNumber < 0; ++tries) {
      temp = TempName(folder, random);
      // A new target gets the permission bits a plain create would give it;
      // a replacement gets the old file's below, and until then only the
      // owner may read it.
      fdNumber = fs.Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                         old != nullptr ? 0600 : 0666);
      if (fdNumber < 0 && (errno != EEXIST || tries + 1 == kTempNameTries)) {
        return Failed(cannotMake, errno);
      }
    }
    watch.emplace(temp);
  }
  Descriptor fd(fs, fdNumber);
  ReplaceResult result;

  const auto fail = [&](int error) {
    fd.Close();
    fs.Unlink(temp);
    return Failed(ReplaceStatus::kWriteFailed, error);
  };

  if (old != nullptr) {
    // Before the bytes: no one the old file keeps out may read them.
    if (const int error = DropInheritedAcl(fs, oldFd, fd.get()); error != 0) return fail(error);
    // Some flags (No_COW) take only on an empty file.
    if (const int error = CopyInodeFlags(fs, oldFd, fd.get()); error != 0) {
      result.warnings.push_back({ReplaceWarningKind::kInodeFlagsNotKept, error});
    }
  }
  if (const int error = WriteAll(fs, fd.get(), bytes); error != 0) return fail(error);
  // The rest after the bytes: a write by a user clears set-user-ID,
  // set-group-ID and file capabilities.
  if (old != nullptr) {
    // Owner first: changing the owner clears set-user-ID and set-group-ID
    // (and capabilities), which the mode (and the attributes) then set
    // again. Where the user may not give the file to its old owner (or
    // group), those bits are not kept either, as cp -p does: they would now
    // grant the rights of someone else.
    mode_t mode = old->st_mode & 07777;
    if (fs.Fchown(fd.get(), old->st_uid, old->st_gid) != 0) {
      mode &= ~mode_t{S_ISUID};
      if (fs.Fchown(fd.get(), static_cast<uid_t>(-1), old->st_gid) != 0) {
        mode &= ~mode_t{S_ISGID};
      }
    }
    if (fs.Fchmod(fd.get(), mode) != 0) return fail(errno);
    if (const int error = CopyAttributes(fs, oldFd, fd.get()); error != 0) return fail(error);
    // Setting an access control list may clear set-group-ID; setting the
    // mode again keeps the list's mask, which is the old group bits.
    struct stat now {};
    if (fs.Fstat(fd.get(), &now) != 0) return fail(errno);
    if ((now.st_mode & 07777) != mode && fs.Fchmod(fd.get(), mode) != 0) return fail(errno);
  }
  if (fs.Fsync(fd.get()) != 0) return fail(errno);
  if (fd.Close() != 0) {
    const int error = errno;
    fs.Unlink(temp);
    return Failed(ReplaceStatus::kWriteFailed, error);
  }
  {
    // A signal after the rename must not remove a name that is now the
    // target's.
    const SignalsHeld held;
    if (fs.Rename(temp, target) != 0) {
      const int error = errno;
      fs.Unlink(temp);
      return Failed(ReplaceStatus::kWriteFailed, error);
    }
    watch->Release();
  }

  // Make the rename itself durable. The new content is in place whatever
  // happens here (a folder the user may write to but not read cannot be
  // opened): a failure is a warning.
  Descriptor dir(fs, fs.Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!dir.valid() || fs.Fsync(dir.get()) != 0 || dir.Close() != 0) {
    result.warnings.push_back({ReplaceWarningKind::kFolderNotFlushed, errno});
  }
  return result;
}

}  // namespace

ReplaceResult ReplaceFileContent(const std::string& path, std::span<const std::uint8_t> bytes) {
  FileSystem& fs = CurrentFileSystem();

  if (const int fd = DescriptorBehind(fs, path); fd >= 0) return WriteDescriptor(fs, fd, bytes);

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
  // The descriptor stays open: the old file's attributes are read through it.
  struct stat old {};
  bool exists = false;
  Descriptor probe(fs, fs.Open(target, O_WRONLY | O_CLOEXEC | O_NOCTTY, 0));
  if (probe.valid()) {
    if (fs.Fstat(probe.get(), &old) != 0) return Failed(ReplaceStatus::kCannotOpen, errno);
    exists = true;
  } else if (errno != ENOENT) {
    return Failed(ReplaceStatus::kCannotOpen, errno);
  }
  if (exists && !S_ISREG(old.st_mode)) {
    probe.Close();
    return WriteStream(fs, target, old, bytes);
  }
  return ReplaceByRename(fs, target, exists ? &old : nullptr, probe.get(), bytes);
}

}  // namespace h4
