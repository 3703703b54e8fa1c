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
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string_view>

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
      case ReplaceWarningKind::kOwnerNotKept:
        lines.push_back("Warning: '" + path +
                        "' was saved, but its owner could not be kept: it now belongs to the "
                        "user who saved it.");
        break;
      case ReplaceWarningKind::kGroupNotKept:
        lines.push_back("Warning: '" + path +
                        "' was saved, but its group could not be kept: the group's rights were "
                        "dropped.");
        break;
    }
    lines.push_back(ReasonLine(SystemReason(warning.error)));
  }
  return lines;
}

namespace {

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

// How many threads are inside a SignalsHeld, and the cleanup signal that
// came meanwhile (0 for none). A signal comes to any thread that does not
// block it, so holding it in the saving thread alone is not enough: the
// handler, wherever it runs, leaves the ending to the last thread to let go.
std::atomic<int> holders{0};
std::atomic<int> heldSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The signal handler: removes every new file under way, then ends the
// program as the signal would have; while a thread holds the signals, it
// only records the signal for that thread. Only async-signal-safe calls.
void RemoveTempFilesAndEnd(int signal) {
  const int saved = errno;
  heldSignal.store(signal);
  if (holders.load() > 0) {
    errno = saved;
    return;
  }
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

// Keeps the cleanup signals from ending the program while it lives, in
// every thread: for the steps between which a signal would leave a new file
// behind or remove one that is no longer the program's. The calling thread
// blocks them; a handler run by another thread meanwhile records the signal,
// and the last thread to let go sends it again to the process. A thread that
// comes to hold them after a signal came only waits for the end.
class SignalsHeld {
 public:
  SignalsHeld() {
    // The handler first: until it is in place a signal's default action
    // would end the program from another thread at once.
    WatchSignals();
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kCleanupSignals) sigaddset(&set, signal);
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
    holders.fetch_add(1);
    if (heldSignal.load() != 0) {
      LetGo();
      // Waits, with the cleanup signals let in, for the signal that ends
      // the program (its own, sent again above, or another holder's).
      sigset_t waiting = previous_;
      for (const int signal : kCleanupSignals) sigdelset(&waiting, signal);
      for (;;) ::sigsuspend(&waiting);
    }
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld() {
    LetGo();
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  // The last thread to let go sends a signal that came meanwhile to the
  // process, which delivers it to a thread that lets it in.
  static void LetGo() {
    if (holders.fetch_sub(1) == 1) {
      if (const int signal = heldSignal.load(); signal != 0) ::kill(::getpid(), signal);
    }
  }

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

// The descriptor number `name` spells as a descriptor folder lists it
// (decimal, without a sign or a leading zero), or -1.
int DescriptorNumber(std::string_view name) {
  if (name.empty() || name.size() > 9) return -1;
  if (name.size() > 1 && name.front() == '0') return -1;
  int fd = 0;
  for (const char c : name) {
    if (c < '0' || c > '9') return -1;
    fd = fd * 10 + (c - '0');
  }
  return fd;
}

// The descriptor that `path`, as written, names without looking at the
// file system: 0, 1 and 2 for /dev/stdin, /dev/stdout and /dev/stderr (also
// where the system has no /proc to lead them to), N for /dev/fd/N; -1 for
// any other path.
int DescriptorSpelled(const std::string& path) {
  const std::string name = std::filesystem::path(path).lexically_normal().string();
  if (name == "/dev/stdin") return 0;
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  if (name.starts_with("/dev/fd/")) return DescriptorNumber(std::string_view(name).substr(8));
  return -1;
}

// Whose descriptors the folder at the resolved path `folder` lists.
enum class DescriptorFolder { kNone, kOwn, kOther };

// Whether the process or thread number `id` is this process or one of its
// threads (each has a folder of its own in /proc, listed or not).
bool IsThisProcess(FileSystem& fs, std::string_view id) {
  const std::string pid = std::to_string(::getpid());
  if (id == pid) return true;
  struct stat st {};
  return fs.Lstat("/proc/" + pid + "/task/" + std::string(id), &st) == 0;
}

// /proc/P/fd and /proc/P/task/T/fd (what /dev/fd, /proc/self/fd and
// /proc/thread-self/fd resolve to) list the descriptors of process P.
DescriptorFolder DescriptorFolderAt(FileSystem& fs, std::string_view folder) {
  const auto number = [](std::string_view part) {
    return !part.empty() &&
           std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!folder.starts_with("/proc/") || !folder.ends_with("/fd")) return DescriptorFolder::kNone;
  const std::string_view middle = folder.substr(6, folder.size() - 9);
  const std::size_t slash = middle.find('/');
  const std::string_view process = middle.substr(0, slash);
  if (!number(process)) return DescriptorFolder::kNone;
  if (slash != std::string_view::npos) {
    const std::string_view rest = middle.substr(slash + 1);
    if (!rest.starts_with("task/") || !number(rest.substr(5))) return DescriptorFolder::kNone;
  }
  return IsThisProcess(fs, process) ? DescriptorFolder::kOwn : DescriptorFolder::kOther;
}

// The descriptor a path names, and whose it is.
struct NamedDescriptor {
  DescriptorFolder folder = DescriptorFolder::kNone;
  int fd = -1;
};

// The descriptor that `path` names: its folder part resolved as the system
// resolves it (links, "." and "..", relative to the working folder) and
// compared with the descriptor folders, and symbolic links in its last part
// followed one at a time (before the system would: /proc/self/fd/N leads to
// the name of what the descriptor refers to, which may be gone). None when
// it names no descriptor.
NamedDescriptor DescriptorBehind(FileSystem& fs, const std::string& path) {
  std::string name = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    if (const int fd = DescriptorSpelled(name); fd >= 0) return {DescriptorFolder::kOwn, fd};
    const std::size_t slash = name.find_last_of('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") return {};
    std::string folder;
    if (fs.RealPath(FolderOf(name), folder) != 0) return {};
    if (const int fd = DescriptorNumber(last); fd >= 0) {
      if (const DescriptorFolder whose = DescriptorFolderAt(fs, folder);
          whose != DescriptorFolder::kNone) {
        return {whose, fd};
      }
    }
    const std::string resolved = (folder == "/" ? "" : folder) + "/" + last;
    struct stat st {};
    if (fs.Lstat(resolved, &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    std::string next;
    if (fs.ReadLink(resolved, next) != 0) return {};
    name = next.starts_with('/') ? next : folder + "/" + next;
  }
  return {};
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
  if (const int error = WriteAllBytes(fs, fd, bytes); error != 0) {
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

// Takes the owning group's rights out of an access control list as the
// system stores it (a version, then entries of a tag, the rights and an id):
// for a file that now belongs to another group, whose members the list's
// group entry would let in. The users and groups the list names keep what
// it gave them: their entries and the mask that bounds them stay. The rights
// of the list's group class (what the mode's group bits show: the mask,
// else the owning group's entry) as changed; nullopt when the value is not
// such a list.
std::optional<mode_t> ClearGroupInAcl(std::vector<char>& value) {
  constexpr std::size_t kHeader = 4;
  constexpr std::size_t kEntry = 8;
  constexpr std::uint16_t kGroupObj = 0x04;
  constexpr std::uint16_t kMask = 0x10;
  if (value.size() < kHeader || (value.size() - kHeader) % kEntry != 0) return std::nullopt;
  // The version and the fields are little-endian whatever the machine.
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(value[at]); };
  if (byte(0) != 2 || byte(1) != 0 || byte(2) != 0 || byte(3) != 0) return std::nullopt;
  std::optional<mode_t> mask;
  for (std::size_t at = kHeader; at < value.size(); at += kEntry) {
    const std::uint16_t tag = static_cast<std::uint16_t>(byte(at) | (byte(at + 1) << 8));
    if (tag == kGroupObj) {
      value[at + 2] = 0;
      value[at + 3] = 0;
    } else if (tag == kMask) {
      mask = static_cast<mode_t>(byte(at + 2) & 07);
    }
  }
  return mask.value_or(0);
}

// Gives the new file `to` the extended attributes of the old file `from`,
// every one the user may read, in every namespace (user., security.,
// trusted., system.: the access control list is system.posix_acl_access).
// When the file could not be given its old group (`groupKept` false), the
// list goes without the owning group's rights (ClearGroupInAcl), and
// `groupClass` gets the rights its group class then has. 0, or the errno
// value of the call that failed. A file system without extended attributes
// has none to copy.
int CopyAttributes(FileSystem& fs, int from, int to, bool groupKept,
                   std::optional<mode_t>& groupClass) {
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
    if (name == kAccessAclName && !groupKept) {
      groupClass = ClearGroupInAcl(value);
      if (!groupClass) return EINVAL;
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

// Which of the old file's owner and group the new file got, and why not
// (errno values, 0 when kept).
struct OwnersKept {
  bool owner = false;
  bool group = false;
  int ownerError = 0;
  int groupError = 0;
};

// Gives the new file `fd` the old file's owner and group, each on its own
// when both at once are refused: a user may own a file without being in its
// group, or be in its group without owning it.
OwnersKept GiveOwners(FileSystem& fs, int fd, const struct stat& old) {
  if (fs.Fchown(fd, old.st_uid, old.st_gid) == 0) return {true, true, 0, 0};
  OwnersKept kept;
  kept.owner = fs.Fchown(fd, old.st_uid, static_cast<gid_t>(-1)) == 0;
  if (!kept.owner) kept.ownerError = errno;
  kept.group = fs.Fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
  if (!kept.group) kept.groupError = errno;
  return kept;
}

// The new file's permission bits: the old file's, but set-user-ID only with
// its owner, and set-group-ID and the group's rights only with its group, as
// they would now be someone else's (the saver's group's rights over a file
// that group never had).
mode_t KeptMode(mode_t old, OwnersKept kept) {
  mode_t mode = old & 07777;
  if (!kept.owner) mode &= ~mode_t{S_ISUID};
  if (!kept.group) mode &= ~(mode_t{S_ISGID} | mode_t{S_IRWXG});
  return mode;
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
  if (const int error = WriteAllBytes(fs, fd.get(), bytes); error != 0) {
    return Failed(ReplaceStatus::kWriteFailed, error);
  }
  if (fd.Close() != 0) return Failed(ReplaceStatus::kWriteFailed, errno);
  return {};
}

// Writes to what another process's descriptor refers to. A pipe, a terminal
// or a device opened through it is the very one the descriptor has, and is
// written as a stream. A file is refused (EPERM): it would be opened anew, at
// another offset than the descriptor's, and never replaced.
ReplaceResult WriteOthersDescriptor(FileSystem& fs, const std::string& path,
                                    std::span<const std::uint8_t> bytes) {
  struct stat st {};
  if (fs.Stat(path, &st) != 0) return Failed(ReplaceStatus::kCannotOpen, errno);
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return Failed(ReplaceStatus::kCannotOpen, EPERM);
  return WriteStream(fs, path, st, bytes);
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
  if (const int error = WriteAllBytes(fs, fd.get(), bytes); error != 0) return fail(error);
  // The rest after the bytes: a write by a user clears set-user-ID,
  // set-group-ID and file capabilities.
  if (old != nullptr) {
    // Owner and group first: changing them clears set-user-ID and
    // set-group-ID (and capabilities), which the mode (and the attributes)
    // then set again.
    const OwnersKept kept = GiveOwners(fs, fd.get(), *old);
    if (!kept.owner)
      result.warnings.push_back({ReplaceWarningKind::kOwnerNotKept, kept.ownerError});
    if (!kept.group)
      result.warnings.push_back({ReplaceWarningKind::kGroupNotKept, kept.groupError});
    mode_t mode = KeptMode(old->st_mode, kept);
    if (fs.Fchmod(fd.get(), mode) != 0) return fail(errno);
    std::optional<mode_t> groupClass;
    if (const int error = CopyAttributes(fs, oldFd, fd.get(), kept.group, groupClass); error != 0) {
      return fail(error);
    }
    // With an access control list the mode's group bits are the list's
    // group class: the mask that still bounds the users and groups it names.
    if (groupClass) mode = (mode & ~mode_t{S_IRWXG}) | (*groupClass << 3);
    // Setting an access control list may clear set-group-ID; setting the
    // mode again keeps the list's mask as the mode's group bits.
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

bool NamesOpenDescriptor(const std::string& path) {
  return DescriptorBehind(CurrentFileSystem(), path).folder != DescriptorFolder::kNone;
}

ReplaceResult ReplaceFileContent(const std::string& path, std::span<const std::uint8_t> bytes) {
  FileSystem& fs = CurrentFileSystem();

  switch (const NamedDescriptor named = DescriptorBehind(fs, path); named.folder) {
    case DescriptorFolder::kOwn:
      return WriteDescriptor(fs, named.fd, bytes);
    case DescriptorFolder::kOther:
      return WriteOthersDescriptor(fs, path, bytes);
    case DescriptorFolder::kNone:
      break;
  }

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
