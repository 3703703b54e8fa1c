#pragma once

// Where the recovery copies are kept: their folder, each window's own copy
// and its lock, and the copies left by windows that are gone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/recovery_format.h"
#include "common/atomic_file.h"

namespace h4 {

// Where a window's recovery copies go.
struct RecoveryPlace {
  // The folder of the copies, made when missing: Folder itself, or a folder
  // inside StateFolder.
  std::string Folder;
  // The user's state folder. It and every folder between it and Folder are
  // used only when they belong to the user and nobody else may write them;
  // Folder itself is made 0700 when it is looser. Empty: Folder alone.
  std::string StateFolder;
  // When the state folder cannot be used so, the copies go to a fresh
  // folder made here (".h4text-recovery-" and six random characters, 0700),
  // which must be the user's alone too; a start looks into those as well.
  // Empty: no such folder, and writing fails.
  std::string FallbackParent;
};

// A copy a window that is gone left behind, claimed (its lock held) while
// the start offers it.
struct LeftCopy {
  std::string Path;
  // What it holds; for a copy that cannot be read whole, what could be.
  RecoveryCopy Copy;
  // Empty when it was read whole, else what is wrong with it.
  std::string Fault;
  // Whether there is anything to offer (a broken copy's text may be lost).
  bool Offerable = true;
  // Where a broken copy was kept aside; empty when it could not be moved.
  std::string KeptAs;
};

// The recovery copies of one place. Each window has its own copy,
// "window-<random part>.h4recovery", a name made when the first copy is
// written and taken only when no file of that name or of its lock exists.
// While the window lives it holds a lock on its "<copy>.lock" file, so that
// a window that is running keeps its copy to itself; a copy whose lock
// nobody holds was left by a window that ended without closing (a crash, a
// kill) and is offered to the next. Who owns a copy is its lock alone. The
// locks are the system's advisory file locks (flock), which end with the
// process, however it ends.
//
// Copies and locks are made 0600 in a 0700 folder; a link at a copy's or a
// lock's name is never followed, and a file that is not the user's own
// regular file is never read as a copy.
class RecoveryStore {
 public:
  explicit RecoveryStore(RecoveryPlace place);
  // Copies in `folder`, with no state folder above it and no fallback.
  explicit RecoveryStore(std::string folder);
  RecoveryStore(const RecoveryStore&) = delete;
  RecoveryStore& operator=(const RecoveryStore&) = delete;
  // Lets go of the locks. This window's copy stays where it is: a window
  // that goes without closing (its copy not removed) leaves its work behind.
  ~RecoveryStore();

  // The folder the copies go to: the place's, or the fresh one made instead.
  const std::string& Folder() const { return folder_; }
  // Full path of this window's copy (written or not); it may change at the
  // first Write, when the name is taken or the folder moves.
  const std::string& CopyPath() const { return copyPath_; }

  // Writes this window's copy: a new file, flushed to disk, then renamed
  // over the copy (never half written). A folder that cannot be made or
  // used fails as kCannotOpen, a failed write as kWriteFailed; the copy
  // written before stays then.
  [[nodiscard]] ReplaceResult Write(const RecoveryCopy& copy);
  // Removes this window's copy, when there is one.
  void Remove();

  // Log lines about the folder, each given once: why the state folder is
  // not used and where the copies go instead.
  std::vector<std::string> TakeFolderLines();

  // Claims every copy left by a window that is gone (holds its lock), so
  // that no other window offers it meanwhile, newest first (by the time it
  // was written, or its file's time when that cannot be read). A copy that
  // cannot be read whole is renamed aside at once (KeptAs) and never
  // offered again. Claims made before are let go first.
  std::vector<LeftCopy> ClaimLeftCopies();
  // The newest claimed copy that was read whole; the others are let go.
  std::optional<RecoveryCopy> ClaimLeftCopy();
  // Chooses the claimed copy at `path`: every other claim is let go. The
  // two below act on the chosen one.
  void ChooseClaimed(const std::string& path);
  // Deletes the claimed copy at `path` (nothing when it was kept aside),
  // and lets it go.
  void DeleteClaimed(const std::string& path);
  // After ClaimLeftCopy or ChooseClaimed: deletes the chosen copy (a copy
  // kept aside stays), or lets it go as it is for the next start.
  void DeleteClaimed();
  void ReleaseClaimed();
  // The chosen claimed copy's path (where it is now, for one kept aside).
  std::string ClaimedPath() const;

 private:
  struct Claim;

  [[nodiscard]] int OpenOwnFolder();
  [[nodiscard]] int TakeName();
  void ClaimIn(int dirFd, const std::string& folder, std::vector<LeftCopy>& found);
  void Release(std::size_t index);
  void DropEmptyFreshFolder();

  RecoveryPlace place_;
  std::string folder_;
  std::string copyPath_;
  std::string copyName_;
  int folderFd_ = -1;
  bool fresh_ = false;
  int ownLock_ = -1;
  std::vector<std::string> folderLines_;
  bool folderLinesGiven_ = false;
  std::vector<Claim> claims_;
};

}  // namespace h4
