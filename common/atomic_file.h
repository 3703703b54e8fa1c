#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace h4 {

enum class ReplaceStatus {
  kOk,
  // The file cannot be opened for writing (read-only, a folder, no such
  // folder, no new file can be made where a missing file would go...).
  // Nothing was changed.
  kCannotOpen,
  // Making, writing, flushing or renaming the new file, or giving it the old
  // one's attributes, failed. The file at the path is as it was.
  kWriteFailed,
};

// Something that did not work out in a save that did.
enum class ReplaceWarningKind {
  // After the rename, the folder could not be opened or flushed: the new
  // content is in place, but the system may not have recorded the rename on
  // disk yet.
  kFolderNotFlushed,
  // The new file could not be given the old one's inode flags (chattr).
  kInodeFlagsNotKept,
  // The new file could not be given the old one's owner: it is the saving
  // user's now, and the old owner has only the rights the file gives its
  // group, the others, or the old owner by name in its access control list.
  kOwnerNotKept,
  // The new file could not be given the old one's group: it has the saving
  // user's group, without the old group's rights.
  kGroupNotKept,
  // The old file had other names (hard links): the saved name is a new
  // file, and the others keep the old content. Nothing failed (`error` 0);
  // `links` is how many names the old file had.
  kHardLinksSplit,
};

struct ReplaceWarning {
  ReplaceWarningKind kind;
  // The errno value of the call that failed.
  int error = 0;
  // kHardLinksSplit: the old file's count of names, this one included.
  std::uint64_t links = 0;
};

struct ReplaceResult {
  ReplaceStatus status = ReplaceStatus::kOk;
  // The errno value of the call that failed; 0 when nothing failed.
  int error = 0;
  // What did not work out although the save succeeded, in the order met.
  std::vector<ReplaceWarning> warnings;

  bool Ok() const { return status == ReplaceStatus::kOk; }
  // Why it failed, in the system's words ("No space left on device").
  // The Log lines of its warnings are worded above this layer
  // (rom/save_lines.h).
  std::string Reason() const;
};

// What the new file is called while it is written, in the target's folder,
// followed by six random characters. A save that was killed (SIGKILL, a
// crash, a power cut) can leave one such file behind; it may be deleted.
// SIGINT, SIGTERM and SIGHUP, while the program leaves them to their default
// action, remove it before they end the program, whichever of its threads
// they come to.
inline constexpr char kTempFilePrefix[] = ".h4tmp-";

// Replaces the whole content of the file at `path` with `bytes`, through
// CurrentFileSystem().
//
// A path that names an open descriptor of this process (/dev/stdout,
// /dev/stderr, /dev/stdin, or N in a folder that resolves to /proc/PID/fd or
// /proc/PID/task/TID/fd, such as /dev/fd/N, /proc/self/fd/N and
// /proc/thread-self/fd/N), however it is spelt (relative, through symbolic
// links in any part), is written through that descriptor, at its offset or
// at the end when it was opened for appending, whatever it refers to (a
// regular file included, a deleted one too); nothing is opened, replaced or
// closed. A descriptor that is not open for writing gives kCannotOpen with
// EBADF. Another process's descriptor (/proc/PID/fd/N) is written into when
// it refers to a pipe, a terminal or a device; a file behind it gives
// kCannotOpen with EPERM, as it could only be opened anew, not written
// through that descriptor.
//
// A regular file (or a missing one) is never written in place: the bytes go
// to a new file, named kTempFilePrefix + six characters, in the same folder;
// it gets the old file's inode flags (chattr; where the file system takes
// them, else a warning), then the bytes, then the old file's owner and
// group (each where the user may set it), its permission bits (set-user-ID
// and set-group-ID included) and then its extended attributes in every
// namespace the user may read, the access control list among them. An
// access control list the new file inherited from the folder while the old
// file had none is taken off. When an attribute cannot be copied the save
// fails: it must never widen who may read or write the file. So set-user-ID
// goes only with an owner that cannot be kept; a group that cannot be kept
// takes along set-group-ID, the mode's group bits and, in the access
// control list, the owning group's entry, which would otherwise now be the
// rights of the saver's group (the users and groups the list names keep
// theirs, under its mask, which the mode's group bits then show). Each one
// not kept is a warning. The new file is flushed to disk and renamed over
// the old file, and then the folder is flushed; a failure of
// that last step is a warning, as the new content is in place. A symbolic
// link is followed and the file it names is replaced. The path is never
// created, emptied or removed before the rename, so when any step up to the
// rename fails the old file is exactly as it was and a missing file stays
// missing. Other hard links to the old file keep the old content: a
// warning (kHardLinksSplit) with the old file's count of links.
//
// A character device, a FIFO, a socket or any other file that is not a
// regular file (such as /dev/stdout) is not replaced: the bytes are written
// into it directly, as a stream, and it stays what it was.
[[nodiscard]] ReplaceResult ReplaceFileContent(const std::string& path,
                                               std::span<const std::uint8_t> bytes);

// Whether `path` names an open descriptor, of this process or another, by
// the rules of ReplaceFileContent above: a save to it writes into what the
// descriptor refers to (or is refused) and replaces no file.
bool NamesOpenDescriptor(const std::string& path);

}  // namespace h4
