#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/atomic_file.h"
#include "common/window_layer.h"
#include "rom/rom_image.h"
#include "table/table_encoding.h"

namespace h4 {

// One run of bytes the user changed in the image: at Offset, the loaded
// bytes Before (what the file held) and the bytes After that replace them,
// of the same length. Inside a run a byte may be unchanged (Before and After
// agree there): short gaps go with the run around them. An empty Before
// means the loaded bytes were not known; After then is the image from
// Offset on as it stood.
struct ImageChange {
  std::uint64_t Offset = 0;
  std::vector<std::uint8_t> Before;
  std::vector<std::uint8_t> After;

  bool operator==(const ImageChange&) const = default;
};

// The unsaved changes of an image, against the file as it was loaded.
struct ImageChanges {
  // The file's size when it was loaded.
  std::uint64_t RomSize = 0;
  // In ascending order of Offset, never overlapping.
  std::vector<ImageChange> Changes;

  bool operator==(const ImageChanges&) const = default;
};

// The runs in which `now` differs from `loaded` (of the same size).
ImageChanges ChangesBetween(std::span<const std::uint8_t> loaded,
                            std::span<const std::uint8_t> now);

// The changes of a loaded image since its file was read. When the loaded
// bytes are lost (LoadedBytes::Rebuild fails), one change holds the whole
// image with its Before unknown.
ImageChanges ChangesSinceLoad(const RomBuffers& buffers);
// The same for a loaded image; no changes when none is loaded.
ImageChanges ChangesSinceLoad(const RomImage& rom);

// Unsaved work as the window keeps it for after a crash: the view's text, and
// the image's changes while it holds unsaved changes, with the names of the
// files they belong to. It lives in the user's state folder, never beside
// the user's files.
struct RecoveryCopy {
  // When the copy was written, in seconds since 1970 (UTC).
  std::int64_t SavedAt = 0;
  // The files the work belongs to; empty when there was none.
  std::string RomPath;
  std::string TablePath;
  std::string TextPath;
  // How the view showed the text's bytes.
  TextEncoding Encoding = TextEncoding::kLatin1;
  // Whether the text differed from its file (or from what filled the view).
  bool TextModified = false;
  // The view's text exactly as it stood, lines separated by '\n'. It may hold
  // characters no encoding can save yet: they are work too.
  std::u16string Text;
  // The image's unsaved changes, while it had some.
  std::optional<ImageChanges> RomChanges;
};

// The file format of a copy: a first line naming the format, then one field
// per line, each text field by its length in bytes so that any byte is kept
// (the text as UTF-16LE), the text before the image's changes, and a last
// line with the CRC-32 of all before it. ParseRecoveryCopy takes exactly
// what FormatRecoveryCopy gives (and the first version's copies, which kept
// the whole image: it comes as one change of unknown replaced bytes) and
// refuses anything else (a copy cut short, changed, of another version) with
// nullopt.
std::string FormatRecoveryCopy(const RecoveryCopy& copy);
std::optional<RecoveryCopy> ParseRecoveryCopy(std::string_view bytes);

// What can be read of a copy that ParseRecoveryCopy refuses.
struct RecoveryCopyPart {
  // What is wrong with it, as a Log line ends: "it is cut short after 120
  // bytes", "its check sum does not match its content", ...
  std::string Fault;
  // The fields read up to the fault; RomChanges is never set, as a part of
  // the image's changes is no work to put back.
  RecoveryCopy Copy;
  // Whether the text field was read whole (Copy.Text holds it).
  bool HasText = false;
};
RecoveryCopyPart ReadRecoveryCopyPart(std::string_view bytes);

// `seconds` (since 1970, UTC) as "YYYY-MM-DD HH:MM:SS" in the local time
// zone, as the recovery question and the page's Log give times.
std::string LocalTimeText(std::int64_t seconds);

// "Unsaved work from <date and time> was found. Recover it?", the time in the
// local time zone (LocalTimeText).
std::string RecoveryQuestion(const RecoveryCopy& copy);
inline constexpr char kRecoveryCaption[] = "Recover unsaved work...";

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

// What became of offering the left copies.
enum class RecoveryOffer {
  kNone,     // no copy was offered
  kRecover,  // Yes: the caller puts the work back, then DeleteClaimed
  kDeleted,  // No to every copy offered: they are gone
  kKept,     // Escape to one at least: it stays for the next start
};

// At start: claims the copies left by windows that are gone and offers them
// newest first, one question each (RecoveryQuestion, caption
// kRecoveryCaption): No deletes the copy, Escape keeps it for the next
// start, and the next is offered; Yes gives `copy` that one and ends the
// offer, its claim kept until the caller calls DeleteClaimed or
// ReleaseClaimed. A copy that cannot be read whole is told in the Log with
// its path, what is wrong and where it was kept aside, and what could be
// read of it (its text) is offered. The folder's lines (TakeFolderLines)
// come first.
[[nodiscard]] RecoveryOffer OfferLeftCopy(RecoveryStore& store, WindowLayer& window,
                                          RecoveryCopy& copy);

// Puts a recovered image's changes back into `rom`, which the caller has just
// loaded from copy.RomPath, over the file as it is now: each change replaces
// the bytes it changed when the file still holds there what the change
// replaced (the file's own bytes stay the base of patches) and RomModified
// is set, so the questions before losing work still protect them. When
// another program changed those bytes or the file's size since, it says so
// and asks which to keep (caption kRecoveryCaption): Yes puts the unsaved
// changes back over the other program's, No keeps the file as it is and
// drops them, Escape keeps the file as it is and the copy for the next start.
// Logs "Recovered the unsaved changes of '" + RomPath + "'." or, when the
// image could not be loaded, "Error: The unsaved changes of '" + RomPath +
// "' could not be put back." and why. Returns whether the copy's image part
// is done with (put back, dropped on purpose, or there was none); false
// keeps the copy.
bool RestoreRecoveredImage(RomImage& rom, WindowLayer& window, const RecoveryCopy& copy);

}  // namespace h4
