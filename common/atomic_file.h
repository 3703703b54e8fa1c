#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace h4 {

enum class ReplaceStatus {
  kOk,
  // The file cannot be opened for writing (read-only, a folder, no such
  // folder, no new file can be made where a missing file would go...).
  // Nothing was changed.
  kCannotOpen,
  // Making, writing, flushing or renaming the new file failed. The file at
  // the path is as it was (see ReplaceFileContent for the one exception).
  kWriteFailed,
};

struct ReplaceResult {
  ReplaceStatus status = ReplaceStatus::kOk;
  // The errno value of the call that failed; 0 when nothing failed.
  int error = 0;

  bool Ok() const { return status == ReplaceStatus::kOk; }
  // Why it failed, in the system's words ("No space left on device").
  std::string Reason() const;
};

// What the new file is called while it is written, in the target's folder,
// followed by six random characters. A save that was killed can leave one
// such file behind; it may be deleted.
inline constexpr char kTempFilePrefix[] = ".h4tmp-";

// Replaces the whole content of the file at `path` with `bytes`, through
// CurrentFileSystem().
//
// A regular file (or a missing one) is never written in place: the bytes go
// to a new file, named kTempFilePrefix + six characters, in the same folder;
// it gets the old file's owner (where the user may set it) and then its
// permission bits, set-user-ID and set-group-ID included; it is flushed to
// disk and renamed over the old file, and then the folder is flushed. A
// symbolic link is followed and the file it names is replaced. The path is
// never created, emptied or removed before the rename, so when any step up
// to the rename fails the old file is exactly as it was and a missing file
// stays missing. Only when flushing the folder fails after the rename is the
// new content already in place (complete) while the save is reported failed.
// Other hard links to the old file keep the old content.
//
// A character device, a FIFO, a socket or any other file that is not a
// regular file (such as /dev/stdout) is not replaced: the bytes are written
// into it directly, as a stream, and it stays what it was.
[[nodiscard]] ReplaceResult ReplaceFileContent(const std::string& path,
                                               std::span<const std::uint8_t> bytes);

}  // namespace h4
