#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "common/file_access.h"
#include "common/file_attributes.h"
#include "common/file_system.h"
#include "common/named_descriptor.h"
#include "common/reason_line.h"
#include "common/temp_file_signals.h"

namespace h4 {

std::string ReplaceResult::Reason() const { return SystemReason(error); }

namespace {

// How many temporary names are tried before giving up.
constexpr int kTempNameTries = 100;

ReplaceResult Failed(ReplaceStatus status, int error) { return {status, error, {}}; }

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

// A name for the new file in `folder`: short, hidden, the same length
// whatever the target's name, so it fits wherever the target's name fits.
std::string TempName(const std::string& folder) {
  return (folder == "/" ? "/" : folder + "/") + kTempFilePrefix + RandomName(6);
}

// Writes into a file that is not a regular file (a device, a FIFO, a
// socket), as a stream.
ReplaceResult WriteStream(FileSystem& fs, const std::string& path, const struct stat& st,
                          std::span<const std::uint8_t> bytes) {
  OwnedDescriptor fd(fs, S_ISSOCK(st.st_mode) ? fs.ConnectSocket(path)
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
  std::string temp;
  int fdNumber = -1;
  std::optional<TempFileWatch> watch;
  {
    // A signal between making the file and watching it would leave it.
    const SignalsHeld held;
    for (int tries = 0; fdNumber < 0; ++tries) {
      temp = TempName(folder);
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
  OwnedDescriptor fd(fs, fdNumber);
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
  // The other names of the old file still name it, with the old content.
  if (old != nullptr && old->st_nlink > 1) {
    result.warnings.push_back(
        {ReplaceWarningKind::kHardLinksSplit, 0, static_cast<std::uint64_t>(old->st_nlink)});
  }

  // Make the rename itself durable. The new content is in place whatever
  // happens here (a folder the user may write to but not read cannot be
  // opened): a failure is a warning.
  OwnedDescriptor dir(fs, fs.Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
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
  OwnedDescriptor probe(fs, fs.Open(target, O_WRONLY | O_CLOEXEC | O_NOCTTY, 0));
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
