/*
 * Keeps one window's recovery copy on disk under a lock, and finds the copies whose lock nobody
 * holds any more. Write opens the folder and takes a name with its lock the first time, then each
 * time fills a piece file and renames it over the copy. ClaimLeftCopies goes the other way: it
 * lists the folders, locks and reads each left copy, and keeps the locks in claims_ until Release
 * lets them go. Files are reached through descriptors of folders that were checked, not by full
 * path. ChooseClaimed comes before DeleteClaimed without a path and ClaimedPath, which act only
 * when exactly one claim is left.
 */
#include "app/recovery_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "common/file_access.h"
#include "common/file_system.h"
#include "common/reason_line.h"

namespace h4 {

namespace {

// The endings are added to one another: "window-x.h4recovery" has the lock
// "window-x.h4recovery.lock" and the piece "window-x.h4recovery.tmp". Only the copy itself ends in
// kCopySuffix, and ClaimIn relies on that to pass over the rest.
constexpr char kCopySuffix[] = ".h4recovery";
constexpr char kLockSuffix[] = ".lock";
constexpr char kPieceSuffix[] = ".tmp";
constexpr char kAsideSuffix[] = ".broken";
constexpr char kFreshPrefix[] = ".h4text-recovery-";

bool EndsWith(std::string_view text, std::string_view end) {
  // The size must be greater, not equal, so a name that is nothing but the ending does not match.
  return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

// Leaves -1 behind, so closing the same variable twice does nothing the second time.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string RandomPart(std::size_t length) {
  return RandomName(length, NameCharacters::kSmallAndDigits);
}

std::string NewCopyName() { return "window-" + RandomPart(16) + kCopySuffix; }

// "/s//" becomes "/s", while "/" stays as it is and an empty path stays empty.
std::string TrimSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Makes `folder` and the folders above it, each only the user may enter.
// 0 or the errno value of the step that failed.
int MakeFolders(const std::string& folder) {
  // Starts at 1 so that the leading slash is not taken for a folder of its own: "/a/b" makes "/a"
  // at 2 and "/a/b" at 4.
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    // EEXIST also comes when the name is a file; opening with O_DIRECTORY finds that out later.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

// Whether the folder open at `fd` (named `path`) may hold the copies: the
// user's, and nobody else may write it. `tighten`: the copies' own folder,
// made 0700 when it is looser. `why` says what is wrong; `error` is set
// when a call failed.
bool FolderIsPrivate(int fd, const std::string& path, bool tighten, std::string& why, int& error) {
  struct stat st {};
  // Asks the open descriptor, not the path, so the folder judged here is the very one the caller
  // goes on to use.
  if (::fstat(fd, &st) != 0) {
    error = errno;
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    why = "'" + path + "' belongs to another user";
    return false;
  }
  if (tighten) {
    // Any bit for group or others counts as too loose: 0755 & 077 is 055, so the folder is made
    // 0700, while one that is already 0700 is not touched.
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
      error = errno;
      return false;
    }
    return true;
  }
  // Reading by others is allowed in the folders above the copies, writing is not: 0755 passes,
  // 0775 is refused.
  if ((st.st_mode & 022) != 0) {
    why = "others may write '" + path + "'";
    return false;
  }
  return true;
}

// Opens `folder`, which lies in `state` (or is it), checking each folder
// from `state` down as FolderIsPrivate does; the last one is tightened when
// `tighten`. `make` makes what is missing. A descriptor of the folder, or
// -1 with `why` or `error` set.
int OpenPrivateFolder(std::string state, std::string folder, bool make, bool tighten,
                      std::string& why, int& error) {
  folder = TrimSlashes(std::move(folder));
  state = TrimSlashes(std::move(state));
  // The slash in the comparison keeps "/a/state2" from counting as inside "/a/state". When
  // `folder` is not inside `state`, it takes its place and is the one folder checked.
  if (state.empty() || (folder != state && folder.rfind(state + "/", 0) != 0)) state = folder;
  std::vector<std::string> below;
  // Splits what lies below `state` into names and drops empty ones from doubled slashes: with "/s"
  // and "/s/x//y", `at` goes 2, 4, 5, 7 and `below` becomes "x", "y".
  for (std::size_t at = state.size(); at < folder.size();) {
    const std::size_t next = folder.find('/', at + 1);
    const std::size_t end = next == std::string::npos ? folder.size() : next;
    if (end > at + 1) below.push_back(folder.substr(at + 1, end - at - 1));
    at = end;
  }
  // Only `state` and what is above it are made by path. The folders below are made one at a time
  // in the loop, each after its parent was checked.
  if (make) {
    if (const int made = MakeFolders(state); made != 0) {
      error = made;
      return -1;
    }
  }
  int fd = ::open(state.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  std::string path = state;
  // With nothing below, `state` is itself the copies' folder, so it is the one to tighten.
  if (!FolderIsPrivate(fd, path, tighten && below.empty(), why, error)) {
    CloseFd(fd);
    return -1;
  }
  for (std::size_t i = 0; i < below.size(); ++i) {
    path += "/" + below[i];
    if (make && ::mkdirat(fd, below[i].c_str(), 0700) != 0 && errno != EEXIST) {
      error = errno;
      CloseFd(fd);
      return -1;
    }
    // Opened relative to the parent that was just checked, so renaming a folder further up cannot
    // lead this step elsewhere.
    const int next =
        ::openat(fd, below[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      // Kept before fstatat, which may overwrite errno.
      const int failed = errno;
      struct stat st {};
      // The difference matters to OpenOwnFolder: `why` sends the copies to the fallback, a bare
      // `error` does not.
      if (::fstatat(fd, below[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        why = "'" + path + "' is a symbolic link";
      } else {
        error = failed;
      }
      CloseFd(fd);
      return -1;
    }
    CloseFd(fd);
    fd = next;
    if (!FolderIsPrivate(fd, path, tighten && i + 1 == below.size(), why, error)) {
      CloseFd(fd);
      return -1;
    }
  }
  return fd;
}

// Reads the copy `name` in the folder whole, never through a link, and only
// the user's own regular file. The bytes, or what is wrong.
std::optional<std::string> ReadCopyFile(int dirFd, const std::string& name, std::string& fault,
                                        std::int64_t& modified) {
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO. What kind of file
  // it is gets checked afterwards, on the descriptor.
  const int fd =
      ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    fault = errno == ELOOP ? std::string("it is a symbolic link")
                           : "it could not be opened: " + SystemReason(errno);
    return std::nullopt;
  }
  struct stat st {};
  std::optional<std::string> bytes;
  if (::fstat(fd, &st) != 0) {
    fault = "it could not be read: " + SystemReason(errno);
  } else if (!S_ISREG(st.st_mode)) {
    fault = "it is not a regular file";
  } else if (st.st_uid != ::geteuid()) {
    fault = "it belongs to another user";
  } else {
    modified = static_cast<std::int64_t>(st.st_mtime);
    bytes.emplace();
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got == 0) break;
      if (got < 0) {
        // A read broken off by a signal is no fault; it is tried again.
        if (errno == EINTR) continue;
        fault = "it could not be read: " + SystemReason(errno);
        // Drops the part already read, so a copy that failed midway is not taken for a whole one.
        bytes.reset();
        break;
      }
      bytes->append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return bytes;
}

// Renames the broken copy `name` aside, to a name no start offers, never
// over another file. The new name, or empty when it could not be moved.
std::string SetAside(int dirFd, const std::string& name) {
  // sizeof counts the closing zero, hence the -1: "window-x.h4recovery" gives "window-x". The name
  // must end in kCopySuffix, which ClaimIn has checked.
  const std::string stem = name.substr(0, name.size() - (sizeof kCopySuffix - 1));
  for (int attempt = 0; attempt < 8; ++attempt) {
    // The first try is "window-x.broken", later ones add six random characters. Neither form ends
    // in kCopySuffix, so ClaimIn does not list it again.
    const std::string aside =
        stem + kAsideSuffix + (attempt == 0 ? std::string() : "-" + RandomPart(6));
#ifdef RENAME_NOREPLACE
    if (::renameat2(dirFd, name.c_str(), dirFd, aside.c_str(), RENAME_NOREPLACE) == 0) {
      return aside;
    }
    if (errno == EEXIST) continue;
    // EINVAL and ENOSYS mean the flag is not supported here, and the plain rename below is tried.
    // Any other error gives up and leaves the copy under its old name.
    if (errno != EINVAL && errno != ENOSYS) return {};
#endif
    // A system or file system without RENAME_NOREPLACE; the folder is the user's alone,
    // so what is free now stays free.
    struct stat st {};
    if (::fstatat(dirFd, aside.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (::renameat(dirFd, name.c_str(), dirFd, aside.c_str()) == 0) return aside;
    return {};
  }
  return {};
}

// Does not follow a link, so even a link that leads nowhere counts as a taken name.
bool Exists(int dirFd, const std::string& name) {
  struct stat st {};
  return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

// Holds two open descriptors but has no destructor: moving a claim between vectors closes nothing,
// and once it is in claims_ only Release closes them.
struct RecoveryStore::Claim {
  int dirFd = -1;      // the copy's folder
  std::string folder;  // its path
  std::string name;    // the copy's name there (before it was kept aside)
  int lock = -1;
  bool keptAside = false;
  std::string asideName;     // its name since it was kept aside
  bool freshFolder = false;  // a folder made when the state folder could not be used

  // Still the old name after the copy was set aside. LeftCopy::Path is filled from here, so
  // callers can go on naming the claim by it.
  std::string Path() const { return folder + "/" + name; }
  std::string LockName() const { return name + kLockSuffix; }
};

// Touches nothing on disk; the folder and the lock wait for the first Write.
RecoveryStore::RecoveryStore(RecoveryPlace place) : place_(std::move(place)) {
  place_.Folder = TrimSlashes(place_.Folder);
  folder_ = place_.Folder;
  copyName_ = NewCopyName();
  copyPath_ = folder_ + "/" + copyName_;
}

RecoveryStore::RecoveryStore(std::string folder) : RecoveryStore(RecoveryPlace{folder, {}, {}}) {}

RecoveryStore::~RecoveryStore() {
  ReleaseClaimed();
  if (ownLock_ >= 0) {
    // With no copy left, its lock file has nothing to guard.
    if (!Exists(folderFd_, copyName_)) {
      ::unlinkat(folderFd_, (copyName_ + kLockSuffix).c_str(), 0);
      ::unlinkat(folderFd_, (copyName_ + kPieceSuffix).c_str(), 0);
      // Comes after the lock and the piece are unlinked, since rmdir removes only an empty folder.
      DropEmptyFreshFolder();
    }
    // Held until the lock file is gone, so no start can take the lock in between.
    CloseFd(ownLock_);
  }
  CloseFd(folderFd_);
}

void RecoveryStore::DropEmptyFreshFolder() {
  // rmdir fails on a folder that still holds something, so this cannot take a copy with it.
  if (fresh_) ::rmdir(folder_.c_str());
}

std::vector<std::string> RecoveryStore::TakeFolderLines() {
  return std::exchange(folderLines_, {});
}

// Gives 0 or an errno value. An open folder is kept for the store's life, so later writes return
// at the first line.
int RecoveryStore::OpenOwnFolder() {
  if (folderFd_ >= 0) return 0;
  std::string why;
  int error = 0;
  folderFd_ = OpenPrivateFolder(place_.StateFolder, place_.Folder, true, true, why, error);
  if (folderFd_ >= 0) return 0;
  // A call that failed is handed back as it is, and the next Write tries again. Only a folder
  // refused for its owner, its mode or a link goes on to the fallback.
  if (why.empty()) return error != 0 ? error : EACCES;
  // Remembers whether the reason was logged by an earlier call, before the flag is set below; the
  // wording of the later lines depends on it.
  const bool whyGiven = folderLinesGiven_;
  if (!whyGiven) {
    folderLines_.push_back("Warning: The recovery copies are not kept in '" + place_.Folder +
                           "': " + why + ".");
  }
  folderLinesGiven_ = true;
  if (place_.FallbackParent.empty()) return EACCES;
  std::string parentWhy;
  int parentError = 0;
  // The fallback's parent is only checked: it is neither made when missing nor tightened.
  int parent = OpenPrivateFolder(place_.FallbackParent, place_.FallbackParent, false, false,
                                 parentWhy, parentError);
  if (parent < 0) {
    folderLines_.push_back(
        std::string(whyGiven ? "The recovery copies cannot be kept" : "       Nor") + " in '" +
        place_.FallbackParent +
        "': " + (parentWhy.empty() ? SystemReason(parentError) : parentWhy) + ".");
    return parentError != 0 ? parentError : EACCES;
  }
  for (int attempt = 0; attempt < 8 && folderFd_ < 0; ++attempt) {
    const std::string name = kFreshPrefix + RandomPart(6);
    if (::mkdirat(parent, name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      error = errno;
      break;
    }
    folderFd_ = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd_ < 0) error = errno;
    folder_ = TrimSlashes(place_.FallbackParent) + "/" + name;
  }
  CloseFd(parent);
  // No descriptor and no error means that all eight names were taken.
  if (folderFd_ < 0) return error != 0 ? error : EEXIST;
  // From here on the destructor tries to remove the folder, and ClaimLeftCopies passes over it as
  // this window's own.
  fresh_ = true;
  copyPath_ = folder_ + "/" + copyName_;
  // Said with the reason, or on its own when the reason was said at start.
  folderLines_.push_back((whyGiven ? "The recovery copies go to '" : "       They go to '") +
                         folder_ + "' instead, a new folder only you may enter.");
  return 0;
}

// Needs folderFd_ open, so Write calls OpenOwnFolder first. Gives 0 or an errno value.
int RecoveryStore::TakeName() {
  if (ownLock_ >= 0) return 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    // The first try keeps the name made in the constructor, so CopyPath changes only when that
    // name is taken.
    if (attempt > 0) copyName_ = NewCopyName();
    copyPath_ = folder_ + "/" + copyName_;
    const std::string lockName = copyName_ + kLockSuffix;
    // O_EXCL decides between two windows that picked the same name: only one of them can create
    // the lock file.
    int fd = ::openat(folderFd_, lockName.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    // A start that looks for left copies may hold it for a moment, and a
    // copy of this name without a lock file is a window's left work: either
    // way the name is not this window's.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || Exists(folderFd_, copyName_)) {
      ::unlinkat(folderFd_, lockName.c_str(), 0);
      CloseFd(fd);
      continue;
    }
    // The descriptor stays open on purpose, since closing it would end the lock.
    ownLock_ = fd;
    return 0;
  }
  return EEXIST;
}

ReplaceResult RecoveryStore::Write(const RecoveryCopy& copy) {
  if (const int error = OpenOwnFolder(); error != 0) {
    return {ReplaceStatus::kCannotOpen, error, {}};
  }
  if (const int error = TakeName(); error != 0) return {ReplaceStatus::kCannotOpen, error, {}};
  const std::string bytes = FormatRecoveryCopy(copy);
  const std::string piece = copyName_ + kPieceSuffix;
  // A piece is left only by this window's own write that was cut short.
  ::unlinkat(folderFd_, piece.c_str(), 0);
  int fd = ::openat(folderFd_, piece.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
  if (fd < 0) return {ReplaceStatus::kCannotOpen, errno, {}};
  FileSystem& fs = CurrentFileSystem();
  // Takes the error by value, before Close and unlinkat can change errno.
  const auto failed = [&](int error) {
    fs.Close(fd);
    ::unlinkat(folderFd_, piece.c_str(), 0);
    return ReplaceResult{ReplaceStatus::kWriteFailed, error, {}};
  };
  const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          bytes.size());
  if (const int error = WriteAllBytes(fs, fd, raw); error != 0) return failed(error);
  // Flushed before the rename, or a power cut could leave the copy's name on a file whose bytes
  // never reached the disk.
  if (fs.Fsync(fd) != 0) return failed(errno);
  // Does not go through `failed`, which would close the descriptor a second time.
  if (fs.Close(fd) != 0) {
    fd = -1;
    const int error = errno;
    ::unlinkat(folderFd_, piece.c_str(), 0);
    return {ReplaceStatus::kWriteFailed, error, {}};
  }
  if (::renameat(folderFd_, piece.c_str(), folderFd_, copyName_.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(folderFd_, piece.c_str(), 0);
    return {ReplaceStatus::kWriteFailed, error, {}};
  }
  ReplaceResult result;
  // The copy is already in place here, so a folder that cannot be flushed is a warning and not a
  // failed write.
  if (::fsync(folderFd_) != 0) {
    result.warnings.push_back({ReplaceWarningKind::kFolderNotFlushed, errno});
  }
  return result;
}

void RecoveryStore::Remove() {
  // The lock and its file stay, so a later Write goes on under the same name. Without the lock the
  // name is not yet this window's, and nothing is removed.
  if (folderFd_ >= 0 && ownLock_ >= 0) ::unlinkat(folderFd_, copyName_.c_str(), 0);
}

void RecoveryStore::ClaimIn(int dirFd, const std::string& folder, std::vector<LeftCopy>& found) {
  const int listFd = ::dup(dirFd);
  if (listFd < 0) return;
  DIR* dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.' || !EndsWith(name, kCopySuffix)) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  // The names are gathered before any file is locked or renamed, so the listing is not changed
  // while it is read. Sorting gives copies of equal time a steady order within their folder.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    Claim claim;
    claim.name = name;
    claim.folder = folder;
    // Locked before it is read, so two starts cannot both offer the same copy.
    claim.lock = TryLockFile(dirFd, claim.LockName());
    if (claim.lock < 0) continue;  // its window is running (or the lock is no lock)
    // The caller closes `dirFd` after this call, while the claim still needs the folder to unlink
    // files later.
    claim.dirFd = ::dup(dirFd);
    if (claim.dirFd < 0) {
      CloseFd(claim.lock);
      continue;
    }
    LeftCopy left;
    left.Path = claim.Path();
    std::int64_t modified = 0;
    const std::optional<std::string> bytes = ReadCopyFile(dirFd, name, left.Fault, modified);
    // Compares with the words ReadCopyFile puts in `fault`; the two texts must stay the same.
    if (!bytes && left.Fault.rfind("it could not be opened: ", 0) == 0 && !Exists(dirFd, name)) {
      // Deleted meanwhile by the start that claimed it before.
      CloseFd(claim.lock);
      CloseFd(claim.dirFd);
      continue;
    }
    if (bytes) {
      // A copy that does not parse whole is read again for the parts that can be saved, and those
      // come with a fault.
      if (std::optional<RecoveryCopy> copy = ParseRecoveryCopy(*bytes)) {
        left.Copy = std::move(*copy);
      } else {
        RecoveryCopyPart part = ReadRecoveryCopyPart(*bytes);
        left.Fault = std::move(part.Fault);
        left.Copy = std::move(part.Copy);
        left.Offerable = part.HasText;
        if (!part.HasText) left.Copy = RecoveryCopy();
      }
    } else {
      left.Offerable = false;
    }
    if (!left.Fault.empty()) {
      // Without a time of its own the copy is sorted by its file's time. That is 0 too when the
      // file was not read, which puts it behind the dated ones.
      if (left.Copy.SavedAt == 0) left.Copy.SavedAt = modified;
      // Done while the lock is held. If the move fails, keptAside stays false, and DeleteClaimed
      // then deletes the file under its old name.
      const std::string aside = SetAside(dirFd, name);
      claim.keptAside = !aside.empty();
      claim.asideName = aside;
      if (claim.keptAside) left.KeptAs = folder + "/" + aside;
    }
    // Both lists grow together, so found[i] and claims_[i] are the same copy until the sort.
    found.push_back(std::move(left));
    claims_.push_back(std::move(claim));
  }
}

std::vector<LeftCopy> RecoveryStore::ClaimLeftCopies() {
  // Also empties claims_, so that its indexes match those of `found` from the start.
  ReleaseClaimed();
  std::vector<LeftCopy> found;
  std::string why;
  int error = 0;
  // A window writing to a fresh folder still looks into the state folder, by opening it anew
  // below.
  if (folderFd_ >= 0 && !fresh_) {
    ClaimIn(folderFd_, folder_, found);
  } else {
    // Looking makes no folder. A missing one sets only `error`, which is passed over: there is
    // nothing left to claim.
    int fd = OpenPrivateFolder(place_.StateFolder, place_.Folder, false, true, why, error);
    if (fd >= 0) {
      ClaimIn(fd, place_.Folder, found);
      CloseFd(fd);
    } else if (!why.empty() && !folderLinesGiven_) {
      folderLines_.push_back("Warning: The recovery copies are not kept in '" + place_.Folder +
                             "': " + why + ".");
      folderLinesGiven_ = true;
    }
  }
  // The fresh folders of windows that could not use the state folder.
  if (!place_.FallbackParent.empty()) {
    const std::string parentPath = TrimSlashes(place_.FallbackParent);
    std::string parentWhy;
    int parentError = 0;
    int parent = OpenPrivateFolder(parentPath, parentPath, false, false, parentWhy, parentError);
    if (parent >= 0) {
      std::vector<std::string> names;
      if (const int listFd = ::dup(parent); listFd >= 0) {
        if (DIR* dir = ::fdopendir(listFd)) {
          while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.rfind(kFreshPrefix, 0) == 0) names.push_back(name);
          }
          ::closedir(dir);
        } else {
          ::close(listFd);
        }
      }
      for (const std::string& name : names) {
        int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        const std::string path = parentPath + "/" + name;
        // A fresh folder was made 0700, so a looser one is skipped here and not tightened.
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
            !(fresh_ && path == folder_)) {
          // Marks just the claims added by this call: with 2 before and 3 after, only index 2 is
          // marked, and Release will try to remove its folder.
          const std::size_t before = claims_.size();
          ClaimIn(fd, path, found);
          for (std::size_t i = before; i < claims_.size(); ++i) claims_[i].freshFolder = true;
        }
        CloseFd(fd);
      }
      CloseFd(parent);
    }
  }
  // Newest first; claims_ follows found.
  std::vector<std::size_t> order(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indexes, so that one order can be applied to both lists: times 10, 30, 20 give 1, 2, 0.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return found[a].Copy.SavedAt > found[b].Copy.SavedAt;
  });
  std::vector<LeftCopy> sorted;
  std::vector<Claim> claims;
  for (const std::size_t i : order) {
    sorted.push_back(std::move(found[i]));
    claims.push_back(std::move(claims_[i]));
  }
  claims_ = std::move(claims);
  return sorted;
}

std::optional<RecoveryCopy> RecoveryStore::ClaimLeftCopy() {
  std::vector<LeftCopy> left = ClaimLeftCopies();
  // The list is newest first, so the first copy without a fault is the one wanted. Its claim stays
  // held for DeleteClaimed or ReleaseClaimed.
  for (LeftCopy& copy : left) {
    if (copy.Fault.empty()) {
      ChooseClaimed(copy.Path);
      return std::move(copy.Copy);
    }
  }
  ReleaseClaimed();
  return std::nullopt;
}

void RecoveryStore::Release(std::size_t index) {
  Claim& claim = claims_[index];
  // A copy kept aside leaves its lock file with nothing to guard.
  if (claim.keptAside) ::unlinkat(claim.dirFd, claim.LockName().c_str(), 0);
  CloseFd(claim.lock);
  CloseFd(claim.dirFd);
  // Works only once the folder is empty, so it stays while other copies are in it.
  if (claim.freshFolder) ::rmdir(claim.folder.c_str());
  // Moves the later claims down by one, so callers go from the back or stop after one call.
  claims_.erase(claims_.begin() + static_cast<std::ptrdiff_t>(index));
}

void RecoveryStore::ChooseClaimed(const std::string& path) {
  // Runs from the back because Release erases: with three claims `i` is 2, 1, 0, and with none the
  // body is not entered.
  for (std::size_t i = claims_.size(); i-- > 0;) {
    if (claims_[i].Path() != path) Release(i);
  }
}

void RecoveryStore::DeleteClaimed(const std::string& path) {
  for (std::size_t i = 0; i < claims_.size(); ++i) {
    Claim& claim = claims_[i];
    if (claim.Path() != path) continue;
    // A copy set aside is kept for the user; Release then removes only its lock file.
    if (!claim.keptAside) {
      ::unlinkat(claim.dirFd, claim.name.c_str(), 0);
      ::unlinkat(claim.dirFd, (claim.name + kPieceSuffix).c_str(), 0);
      ::unlinkat(claim.dirFd, claim.LockName().c_str(), 0);
    }
    // Lets go of the lock after the files are gone. `claim` refers to an erased element from here
    // on, hence the return.
    Release(i);
    return;
  }
}

void RecoveryStore::DeleteClaimed() {
  // With several claims none has been chosen, so nothing is deleted.
  if (claims_.size() == 1) DeleteClaimed(claims_.front().Path());
}

void RecoveryStore::ReleaseClaimed() {
  while (!claims_.empty()) Release(claims_.size() - 1);
}

std::string RecoveryStore::ClaimedPath() const {
  // Empty when there is no claim, or more than one.
  if (claims_.size() != 1) return {};
  const Claim& claim = claims_.front();
  return claim.keptAside ? claim.folder + "/" + claim.asideName : claim.Path();
}

}  // namespace h4
