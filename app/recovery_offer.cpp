#include "app/recovery_offer.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace h4 {

std::string LocalTimeText(std::int64_t seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[64] = "an unknown time";
  if (localtime_r(&when, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  }
  return text;
}

std::string RecoveryQuestion(const RecoveryCopy& copy) {
  return "Unsaved work from " + LocalTimeText(copy.SavedAt) + " was found. Recover it?";
}
// --- Offering and putting back -------------------------------------------------------

RecoveryOffer OfferLeftCopy(RecoveryStore& store, WindowLayer& window, RecoveryCopy& copy) {
  std::vector<LeftCopy> left = store.ClaimLeftCopies();
  for (const std::string& line : store.TakeFolderLines()) window.AppendLog(line);
  RecoveryOffer offer = RecoveryOffer::kNone;
  for (LeftCopy& each : left) {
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
    switch (
        window.AskYesNo(RecoveryQuestion(each.Copy), kRecoveryCaption, EscapeAnswers::kCancelled)) {
      case YesNoAnswer::kYes:
        copy = std::move(each.Copy);
        store.ChooseClaimed(each.Path);
        return RecoveryOffer::kRecover;
      case YesNoAnswer::kNo:
        store.DeleteClaimed(each.Path);
        if (offer == RecoveryOffer::kNone) offer = RecoveryOffer::kDeleted;
        break;
      case YesNoAnswer::kCancelled:
        offer = RecoveryOffer::kKept;
        break;
    }
  }
  store.ReleaseClaimed();
  return offer;
}

bool RestoreRecoveredImage(RomImage& rom, WindowLayer& window, const RecoveryCopy& copy) {
  if (!copy.RomChanges) return true;
  const ImageChanges& changes = *copy.RomChanges;
  const std::string name = "'" + copy.RomPath + "'";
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
      if (known && change.Before[i] == change.After[i]) continue;
      if (at >= data.size()) continue;  // counted by the size
      if (data[at] == change.After[i]) continue;
      if (known && data[at] == change.Before[i]) continue;
      if (known) {
        ++differing;
      } else {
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
    if (from < to) rom.Buffers->Loaded.KeepBefore(data, from, to);
    for (std::size_t i = 0; i < change.After.size(); ++i) {
      if (known && change.Before[i] == change.After[i]) continue;
      const std::uint64_t at = change.Offset + i;
      if (at >= data.size()) {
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
    return false;
  }
  return true;
}

}  // namespace h4
