/*
 * Offers the work left by windows that are gone, and puts a chosen piece back into a session.
 * OfferLeftCopy claims the left copies from the store, has AskAboutLeftWork settle an answer for
 * each through the window, and turns the answers into deletions, releases or one chosen copy.
 * PutBackWork then reopens that copy's image and table, with RestoreRecoveredImage laying the
 * unsaved bytes over the file as it is now, while PutBackView sets the view's state.
 * SnapshotOfWork goes the other way, from a session to a copy. Results that keep a copy for the
 * next start matter throughout: work is dropped only on an explicit answer.
 */
#include "app/recovery_offer.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "app/text_view.h"
#include "rom/rom_commands.h"
#include "table/char_table.h"

namespace h4 {

std::string LocalTimeText(std::int64_t seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  // localtime_r fails when the year does not fit the tm's int, so a damaged time still gives a
  // question that can be read.
  if (localtime_r(&when, &local) == nullptr) return "an unknown time";
  // strftime's "%Y-%m-%d %H:%M:%S", written out: the page's C library does
  // strftime in its script, a few kilobytes the page would download for
  // this alone.
  const auto two = [](int n) {
    // Two digits for 0 to 99, with a leading zero: 7 gives "07", 42 gives "42".
    return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
  };
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become "2024-01".
  return std::to_string(local.tm_year + 1900L) + '-' + two(local.tm_mon + 1) + '-' +
         two(local.tm_mday) + ' ' + two(local.tm_hour) + ':' + two(local.tm_min) + ':' +
         two(local.tm_sec);
}

std::string RecoveryQuestion(const RecoveryCopy& copy) {
  return "Unsaved work from " + LocalTimeText(copy.SavedAt) + " was found. Recover it?";
}
// --- Offering and putting back -------------------------------------------------------

std::string LeftWorkFiles(const RecoveryCopy& copy) {
  std::string files;
  for (const std::string* path : {&copy.RomPath, &copy.TablePath, &copy.TextPath}) {
    if (path->empty()) continue;
    files += (files.empty() ? "'" : ", '") + *path + "'";
  }
  // Text without a file is named too, whether or not it is marked as changed. A copy with an image
  // and typed text gives "'a.rom', the text view".
  if (copy.TextPath.empty() && !copy.Text.empty()) {
    files += std::string(files.empty() ? "" : ", ") + "the text view";
  }
  return files.empty() ? std::string("the text view") : files;
}

namespace {

std::string WorkNamed(const RecoveryCopy& copy) {
  return "the unsaved work from " + LocalTimeText(copy.SavedAt) + " (" + LeftWorkFiles(copy) + ")";
}

// "Discard the unsaved work from <date and time> (<files>)? It cannot be
// brought back.", each piece named.
std::string DiscardQuestion(const std::vector<const RecoveryCopy*>& discarded) {
  std::string pieces;
  for (std::size_t i = 0; i < discarded.size(); ++i) {
    std::string piece = WorkNamed(*discarded[i]);
    // Only the first piece keeps the words "the unsaved work"; the others begin at " from". Three
    // pieces read "the unsaved work from A (...), from B (...) and from C (...)". The length cut
    // here relies on WorkNamed beginning with exactly these words.
    if (i > 0) piece.replace(0, std::string("the unsaved work").size(), "");
    pieces += (i == 0 ? "" : i + 1 == discarded.size() ? " and" : ",") + piece;
  }
  return "Discard " + pieces + "? It cannot be brought back.";
}

}  // namespace

std::vector<LeftWorkAnswer> AskAboutLeftWork(WindowLayer& window,
                                             const std::vector<RecoveryCopy>& left) {
  std::vector<LeftWorkAnswer> answers;
  if (left.empty()) return answers;
  if (left.size() == 1) {
    switch (window.AskYesNo(RecoveryQuestion(left.front()), kRecoveryCaption,
                            EscapeAnswers::kCancelled)) {
      case YesNoAnswer::kYes:
        answers.push_back(LeftWorkAnswer::kRecover);
        break;
      case YesNoAnswer::kNo:
        answers.push_back(LeftWorkAnswer::kDiscard);
        break;
      case YesNoAnswer::kCancelled:
        answers.push_back(LeftWorkAnswer::kLater);
        break;
    }
  } else {
    std::vector<LeftWorkEntry> entries;
    for (const RecoveryCopy& copy : left) {
      entries.push_back({LocalTimeText(copy.SavedAt), LeftWorkFiles(copy)});
    }
    answers = window.AskLeftWork(std::to_string(left.size()) +
                                     " pieces of unsaved work were found. Recover one of them; "
                                     "discard the others, or keep them for the next start.",
                                 kRecoveryCaption, entries);
    // The callers index the answers by piece, so there must be one for each. A piece the list gave
    // no answer for is kept, never discarded.
    answers.resize(left.size(), LeftWorkAnswer::kLater);
    // One window holds one piece of work.
    bool recovering = false;
    // The first Recover stands and later ones turn into Later, so Recover, Discard, Recover
    // becomes Recover, Discard, Later.
    for (LeftWorkAnswer& answer : answers) {
      if (answer != LeftWorkAnswer::kRecover) continue;
      if (recovering) answer = LeftWorkAnswer::kLater;
      recovering = true;
    }
  }
  std::vector<const RecoveryCopy*> discarded;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (answers[i] == LeftWorkAnswer::kDiscard) discarded.push_back(&left[i]);
  }
  if (discarded.empty()) return answers;
  // One question covers all the pieces to discard. Anything but Yes, Escape included, turns every
  // Discard into Later and leaves the other answers as they are.
  const bool sure = window.AskYesNo(DiscardQuestion(discarded), kRecoveryCaption,
                                    EscapeAnswers::kCancelled) == YesNoAnswer::kYes;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (answers[i] != LeftWorkAnswer::kDiscard) continue;
    if (!sure) {
      answers[i] = LeftWorkAnswer::kLater;
      continue;
    }
    std::string line = WorkNamed(left[i]);
    // WorkNamed begins with a small "the"; here it opens a sentence.
    line[0] = 'T';
    window.AppendLog(line + " was discarded.");
  }
  return answers;
}

RecoveryOffer OfferLeftCopy(RecoveryStore& store, WindowLayer& window, RecoveryCopy& copy) {
  std::vector<LeftCopy> found = store.ClaimLeftCopies();
  for (const std::string& line : store.TakeFolderLines()) window.AppendLog(line);
  // offered and left grow together, so index i means the same copy in both and in the answers. The
  // pointers lead into found, which must not change while they are used.
  std::vector<const LeftCopy*> offered;
  std::vector<RecoveryCopy> left;
  for (const LeftCopy& each : found) {
    if (!each.Fault.empty()) {
      window.AppendLog("Error: The recovery copy '" + each.Path +
                       "' cannot be read whole: " + each.Fault + ".");
      window.AppendLog(each.KeptAs.empty() ? "       It stays where it is."
                                           : "       It is kept aside as '" + each.KeptAs + "'.");
      if (!each.Offerable) {
        window.AppendLog("       Nothing of it can be recovered.");
        continue;
      }
      window.AppendLog("       Its text, read whole, is offered.");
    }
    offered.push_back(&each);
    left.push_back(each.Copy);
  }
  const std::vector<LeftWorkAnswer> answers = AskAboutLeftWork(window, left);
  RecoveryOffer offer = RecoveryOffer::kNone;
  const LeftCopy* recovered = nullptr;
  for (std::size_t i = 0; i < offered.size(); ++i) {
    switch (answers[i]) {
      case LeftWorkAnswer::kRecover:
        recovered = offered[i];
        break;
      case LeftWorkAnswer::kDiscard:
        store.DeleteClaimed(offered[i]->Path);
        // Only a first result is replaced here, so a piece kept for later wins in either order:
        // Discard then Later, or Later then Discard, both end as kKept.
        if (offer == RecoveryOffer::kNone) offer = RecoveryOffer::kDeleted;
        break;
      case LeftWorkAnswer::kLater:
        offer = RecoveryOffer::kKept;
        break;
    }
  }
  // With nothing to recover no claim is needed any longer, and the copies not deleted are let go
  // for the next start.
  if (recovered == nullptr) {
    store.ReleaseClaimed();
    return offer;
  }
  // Copied out because found, which recovered points into, ends with this call.
  copy = recovered->Copy;
  store.ChooseClaimed(recovered->Path);
  return RecoveryOffer::kRecover;
}

bool RestoreRecoveredImage(RomImage& rom, WindowLayer& window, const RecoveryCopy& copy) {
  if (!copy.RomChanges) return true;
  const ImageChanges& changes = *copy.RomChanges;
  const std::string name = "'" + copy.RomPath + "'";
  // The path is compared as well, so that the changes of one image are never written over another
  // one that happens to be loaded.
  if (!IsRomLoaded(rom) || rom.RomPath != copy.RomPath) {
    window.AppendLog("Error: The unsaved changes of " + name + " could not be put back.");
    window.AppendLog("       The ROM file could not be opened.");
    return false;
  }
  std::vector<std::uint8_t>& data = rom.Buffers->RomData;
  // What another program did to the file since: bytes the changes replace
  // that hold neither the loaded byte nor the changed one.
  std::uint64_t differing = 0;
  bool unknown = false;
  for (const ImageChange& change : changes.Changes) {
    for (std::size_t i = 0; i < change.After.size(); ++i) {
      const std::uint64_t at = change.Offset + i;
      const bool known = !change.Before.empty();
      // A byte the run only carries along is no change, so what the file holds there now does not
      // matter. With Before 10 20 30, After 11 20 33 and the file now at 11 25 40, the first byte
      // is already as wanted, the second is skipped and only the third counts as differing.
      if (known && change.Before[i] == change.After[i]) continue;
      if (at >= data.size()) continue;  // counted by the size
      if (data[at] == change.After[i]) continue;
      if (known && data[at] == change.Before[i]) continue;
      if (known) {
        ++differing;
      } else {
        // Without the loaded bytes nobody can tell whether the file changed, so the user is asked,
        // but only when the file's byte is not already the wanted one.
        unknown = true;
      }
    }
  }
  const bool resized = data.size() != changes.RomSize;
  if (resized || differing > 0 || unknown) {
    std::string what;
    if (resized) {
      what = "it now holds " + std::to_string(data.size()) + " bytes, not " +
             std::to_string(changes.RomSize);
    }
    if (differing > 0) {
      what += std::string(what.empty() ? "" : ", and ") + std::to_string(differing) +
              (differing == 1 ? " byte" : " bytes") +
              " that the unsaved changes replace hold something else now";
    }
    if (unknown) {
      what += std::string(what.empty() ? "" : ", and ") +
              "the bytes the unsaved changes replace are not known";
    }
    const std::string question = name + " has changed since the unsaved work was kept: " + what +
                                 ". Keep the unsaved changes (Yes) or the file as it is now (No)?";
    switch (window.AskYesNo(question, kRecoveryCaption, EscapeAnswers::kCancelled)) {
      case YesNoAnswer::kYes:
        break;
      case YesNoAnswer::kNo:
        window.AppendLog("The unsaved changes of " + name +
                         " were dropped; it stays as it is now.");
        // Dropping the changes is a decision, so the image part counts as done and the copy need
        // not stay for it.
        return true;
      case YesNoAnswer::kCancelled:
        window.AppendLog("The unsaved changes of " + name +
                         " were not put back; they stay for the next start.");
        return false;
    }
  }
  std::uint64_t pastTheEnd = 0;
  for (const ImageChange& change : changes.Changes) {
    const bool known = !change.Before.empty();
    const std::size_t from =
        static_cast<std::size_t>(std::min<std::uint64_t>(change.Offset, data.size()));
    const std::size_t to = static_cast<std::size_t>(
        std::min<std::uint64_t>(change.Offset + change.After.size(), data.size()));
    // The bytes must be kept before the loop below overwrites them: ChangesInKeptPages looks only
    // at kept pages, and the next snapshot would miss these changes. The range is cut to the
    // image; a run wholly past the end keeps nothing.
    if (from < to) rom.Buffers->Loaded.KeepBefore(data, from, to);
    for (std::size_t i = 0; i < change.After.size(); ++i) {
      // Bytes unchanged inside a run are not written, so what another program put there since
      // stays.
      if (known && change.Before[i] == change.After[i]) continue;
      const std::uint64_t at = change.Offset + i;
      if (at >= data.size()) {
        // In an image of 100 bytes, a run of 4 changed bytes at 98 puts two back and counts two
        // here.
        ++pastTheEnd;
        continue;
      }
      data[static_cast<std::size_t>(at)] = change.After[i];
    }
  }
  rom.RomModified = true;
  window.AppendLog("Recovered the unsaved changes of " + name + ".");
  if (pastTheEnd > 0) {
    window.AppendLog("Error: " + std::to_string(pastTheEnd) +
                     (pastTheEnd == 1 ? " byte" : " bytes") +
                     " of the unsaved changes lie past the end of " + name +
                     " and could not be put back; they stay for the next start.");
    // The bytes that fit are back and marked as unsaved, yet false is returned so that the copy
    // with the rest is kept.
    return false;
  }
  return true;
}

RecoveryCopy SnapshotOfWork(const Session& session, std::u16string text, std::int64_t savedAt) {
  RecoveryCopy copy;
  copy.SavedAt = savedAt;
  if (IsRomLoaded(session.RomImage)) {
    // RomPath is set for any loaded image, RomChanges only for a modified one, so a copy can name
    // an image without holding work on it.
    copy.RomPath = session.RomImage.RomPath;
    // From the pages written since the load: not a copy of the image.
    if (session.RomImage.RomModified) copy.RomChanges = ChangesInKeptPages(session.RomImage);
  }
  copy.TablePath = session.CharTable.TablePath;
  copy.TextPath = session.TextView.TextPath;
  copy.Encoding = session.ViewEncoding;
  copy.TextModified = session.TextView.TextModified;
  copy.Text = std::move(text);
  return copy;
}

bool HoldsUnsavedWork(const RecoveryCopy& copy) {
  // The presence of RomChanges decides, not whether its list holds any run.
  return copy.TextModified || copy.RomChanges.has_value();
}

PutBack PutBackWork(Session& session, WindowLayer& window, const RecoveryCopy& copy) {
  PutBack back;
  if (!copy.RomPath.empty()) {
    if (copy.RomFile) {
      OpenRomBytes(session.RomImage, window, copy.RomPath,
                   std::span(reinterpret_cast<const std::uint8_t*>(copy.RomFile->data()),
                             copy.RomFile->size()));
    } else {
      OpenRomFile(session.RomImage, window, copy.RomPath);
    }
    // A different image that is still loaded does not count as this copy's.
    back.image = IsRomLoaded(session.RomImage) && session.RomImage.RomPath == copy.RomPath;
    back.whole = RestoreRecoveredImage(session.RomImage, window, copy) && back.whole;
  }
  if (!copy.TablePath.empty()) {
    // Both loaders return 0 on success. A table that fails leaves the image back in place and only
    // clears whole.
    back.table =
        (copy.TableFile ? LoadTableBytes(session.CharTable, window, copy.TablePath, *copy.TableFile)
                        : LoadTableFileFrom(session.CharTable, window, copy.TablePath)) == 0;
    back.whole = back.table && back.whole;
  }
  return back;
}

ViewBack PutBackView(Session& session, const RecoveryCopy& copy) {
  session.ViewEncoding = copy.Encoding;
  TextViewState& view = session.TextView;
  view.TextModified = copy.TextModified;
  view.TextPath = copy.TextPath;
  // The stamp is taken from the file as it is now, not as it was when the copy was written; text
  // of no file has none.
  view.TextFileStamp = copy.TextPath.empty() ? std::nullopt : ContentStampOfFile(copy.TextPath);
  return {copy.TextPath.empty() ? std::string("the text view") : "'" + copy.TextPath + "'",
          copy.TextModified};
}

}  // namespace h4
