#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/atomic_file.h"
#include "common/window_layer.h"
#include "rom/rom_image.h"
#include "table/table_encoding.h"

namespace h4 {

// Unsaved work as the window keeps it for after a crash: the view's text, and
// the image while it holds unsaved changes, with the names of the files they
// belong to. It lives in the user's state folder, never beside the user's
// files.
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
  // The whole image, while it had unsaved changes.
  std::optional<std::vector<std::uint8_t>> RomData;
};

// The file format of a copy: a first line naming the format, then one field
// per line, each text field by its length in bytes so that any byte is kept
// (the text as UTF-16LE). ParseRecoveryCopy takes exactly what
// FormatRecoveryCopy gives and refuses anything else (a copy cut short, of
// another version) with nullopt.
std::string FormatRecoveryCopy(const RecoveryCopy& copy);
std::optional<RecoveryCopy> ParseRecoveryCopy(std::string_view bytes);

// "Unsaved work from <date and time> was found. Recover it?", the time in the
// local time zone.
std::string RecoveryQuestion(const RecoveryCopy& copy);
inline constexpr char kRecoveryCaption[] = "Recover unsaved work...";

// The recovery copies of one state folder. Each window has its own copy,
// "window-<process id>-<n>.h4recovery", and holds a lock on its
// "<name>.lock" file while it lives, so that a window that is running keeps
// its copy to itself; a copy whose lock nobody holds was left by a window
// that ended without closing (a crash, a kill) and is offered to the next.
// The locks are the system's advisory file locks, which end with the
// process, however it ends.
class RecoveryStore {
 public:
  // `folder` is made (only the user may enter it) at the first Write.
  explicit RecoveryStore(std::string folder);
  RecoveryStore(const RecoveryStore&) = delete;
  RecoveryStore& operator=(const RecoveryStore&) = delete;
  // Lets go of the locks. This window's copy stays where it is: a window
  // that goes without closing (its copy not removed) leaves its work behind.
  ~RecoveryStore();

  const std::string& Folder() const { return folder_; }
  // Full path of this window's copy (written or not).
  const std::string& CopyPath() const { return copyPath_; }

  // Writes this window's copy through ReplaceFileContent (never half
  // written). A folder that cannot be made fails as kCannotOpen.
  [[nodiscard]] ReplaceResult Write(const RecoveryCopy& copy);
  // Removes this window's copy, when there is one.
  void Remove();

  // Finds the newest copy left by a window that is gone and claims it (holds
  // its lock), so that no other window offers it meanwhile. nullopt when
  // there is none. Copies that cannot be read are left alone.
  std::optional<RecoveryCopy> ClaimLeftCopy();
  // After ClaimLeftCopy: deletes the claimed copy, or lets it go as it is
  // for the next start.
  void DeleteClaimed();
  void ReleaseClaimed();

 private:
  bool LockOwn();

  std::string folder_;
  std::string copyPath_;
  int ownLock_ = -1;
  std::string claimedPath_;
  int claimedLock_ = -1;
};

// What became of offering a left copy.
enum class RecoveryOffer {
  kNone,     // no copy was left
  kRecover,  // Yes: the caller puts the work back, then DeleteClaimed
  kDeleted,  // No: the copy is gone
  kKept,     // Escape: the copy stays for the next start
};

// At start: claims a left copy and asks RecoveryQuestion (caption
// kRecoveryCaption; Escape keeps the copy). On Yes, `copy` gets it and the
// claim is kept until the caller calls DeleteClaimed or ReleaseClaimed.
[[nodiscard]] RecoveryOffer OfferLeftCopy(RecoveryStore& store, WindowLayer& window,
                                          RecoveryCopy& copy);

// Puts a recovered image's changes back into `rom`, which the caller has just
// loaded from copy.RomPath: the copy's bytes replace RomData (the file's own
// bytes stay the base of patches) and RomModified is set, so the questions
// before losing work still protect them. Logs "Recovered the unsaved changes
// of '" + RomPath + "'." or, when the image could not be loaded or is no
// longer of the copy's size, "Error: The unsaved changes of '" + RomPath +
// "' could not be put back." and why. Returns whether they were put back;
// true also when the copy held no image changes.
bool RestoreRecoveredImage(RomImage& rom, WindowLayer& window, const RecoveryCopy& copy);

}  // namespace h4
