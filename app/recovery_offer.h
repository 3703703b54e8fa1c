#pragma once

// Offering the work that windows which are gone left behind, and putting it
// back.

#include <cstdint>
#include <string>
#include <vector>

#include "app/recovery_format.h"
#include "app/recovery_store.h"
#include "app/session.h"
#include "common/window_layer.h"
#include "rom/rom_image.h"

namespace h4 {

// `seconds` (since 1970, UTC) as "YYYY-MM-DD HH:MM:SS" in the local time
// zone, as the recovery question and the page's Log give times.
std::string LocalTimeText(std::int64_t seconds);

// "Unsaved work from <date and time> was found. Recover it?", the time in the
// local time zone (LocalTimeText).
std::string RecoveryQuestion(const RecoveryCopy& copy);
inline constexpr char kRecoveryCaption[] = "Recover unsaved work...";

// What became of offering the left copies.
enum class RecoveryOffer {
  kNone,     // no copy was offered
  kRecover,  // Yes: the caller puts the work back, then DeleteClaimed
  kDeleted,  // every copy offered was discarded: they are gone
  kKept,     // one at least stays for the next start
};

// The files `copy` belongs to, as the recovery's questions name them:
// "'<image>', '<table>', '<script>'" (those it names), "the text view" for
// typed text of no file.
std::string LeftWorkFiles(const RecoveryCopy& copy);

// What becomes of the work left behind, asked once, however many pieces
// there are: one piece with RecoveryQuestion (caption kRecoveryCaption; Yes
// recovers it, No discards it, Escape keeps it for the next start), several
// with one list (WindowLayer::AskLeftWork) of Recover, Discard and Later
// for each or for all. Work to discard is asked about again, naming what
// would be lost ("Discard the unsaved work from <date and time> (<files>)?
// It cannot be brought back."): Yes discards it, with a Log line for each
// piece, No or Escape keeps it for later. One answer per piece, at most one
// kRecover.
std::vector<LeftWorkAnswer> AskAboutLeftWork(WindowLayer& window,
                                             const std::vector<RecoveryCopy>& left);

// At start: claims the copies left by windows that are gone and asks about
// those there is something of to offer, newest first (AskAboutLeftWork):
// a discarded copy is deleted, one kept for later is let go for the next
// start, and the recovered one goes to `copy`, its claim kept until the
// caller calls DeleteClaimed or ReleaseClaimed. A copy that cannot be read
// whole is told in the Log first, with its path, what is wrong and where
// it was kept aside, and what could be read of it (its text) is offered.
// The folder's lines (TakeFolderLines) come first.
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

// The work of `session` as a recovery copy keeps it, kept at `savedAt`: the
// image's and the table's files, the view's file, changed mark, encoding and
// `text` (the view's, which the frontend holds), and the image's changes
// while it holds unsaved ones (read from the pages kept since the load, not
// a copy of the image). The window's copy and the page's stored work alike.
RecoveryCopy SnapshotOfWork(const Session& session, std::u16string text, std::int64_t savedAt);

// Whether `copy` holds work its files do not: the image's unsaved changes
// (set while the image had any, RomModified) or text changed since it was
// filled or saved; the rule of HasUnsavedWork, for kept work.
bool HoldsUnsavedWork(const RecoveryCopy& copy);

// What PutBackWork brought back.
struct PutBack {
  // The copy's image is loaded (its unsaved changes back, when it had
  // some), and its table.
  bool image = false;
  bool table = false;
  // Nothing of the copy stayed behind: every part it names came back.
  bool whole = true;
};

// Puts recovered work back into `session`, as the start does after Yes and
// the page after a reload: the copy's image opened (OpenRomFile of RomPath,
// or OpenRomBytes of RomFile under that name) with its unsaved changes put
// back over it (RestoreRecoveredImage), then its table loaded
// (LoadTableFileFrom, or LoadTableBytes of TableFile), each with its Log
// lines and questions through `window`. The view (its text, encoding, file
// and mark) is PutBackView's.
PutBack PutBackWork(Session& session, WindowLayer& window, const RecoveryCopy& copy);

// What PutBackView brought back into the view.
struct ViewBack {
  // The text as the lines about recovered work name it: "'<file>'" for the
  // text of a file, "the text view" for text of none.
  std::string name;
  // The text was changed since it was filled or saved (TextModified).
  bool changed = false;
};

// Puts the view's part of `copy` back into `session`, as the window after Yes
// and the page after a reload do: its encoding, its changed mark and its
// file, kept whether the text changed or not (Save TEXT DATA offers it, and
// the file as it is now, when it can be read, is what the text's changes
// are told against). The text itself is the frontend's editor's.
ViewBack PutBackView(Session& session, const RecoveryCopy& copy);

}  // namespace h4
