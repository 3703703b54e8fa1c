#include "app/text_view.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "app/save_text_data.h"
#include "common/crc32.h"
#include "common/output_target.h"
#include "common/program.h"
#include "common/unique_file.h"
#include "insert/insert_command.h"

namespace h4 {

ContentStamp ContentStampOfBytes(std::string_view bytes) {
  return {bytes.size(),
          Crc32(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))};
}

std::optional<ContentStamp> ContentStampOfFile(const std::string& path) {
  // A C stream, not a C++ one: the page links this too, and a file stream
  // would bring it the whole of the C++ library's locale support.
  const UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  ContentStamp stamp;
  std::uint32_t crc = 0;
  char buffer[64 * 1024];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get())) {
    crc = Crc32(std::span(reinterpret_cast<const std::uint8_t*>(buffer), got), crc);
    stamp.size += got;
  }
  if (std::ferror(file.get())) return std::nullopt;
  stamp.crc = crc;
  return stamp;
}

bool ViewFileChangedOnDisk(const TextViewState& view) {
  if (view.TextPath.empty() || !view.TextFileStamp) return false;
  return ContentStampOfFile(view.TextPath) != view.TextFileStamp;
}

bool OfferToSaveInsertedView(const RomImage& rom, const CharTable& table, WindowLayer& window,
                             TextViewState& view, const ReadTextView& read,
                             const std::vector<std::string>& chosen) {
  if (!view.TextModified || view.TextPath.empty()) return true;
  const auto held = std::find_if(chosen.begin(), chosen.end(), [&view](const std::string& path) {
    return path == view.TextPath || SameExistingFile(path, view.TextPath);
  });
  if (held == chosen.end()) return true;
  const std::string question =
      "'" + *held +
      "' is open in the text view with changes that are not saved to it. Save the text view "
      "to it and insert it, or insert the file as it is on disk?";
  const std::optional<std::size_t> answer = window.AskChoice(
      question, kInsertViewCaption, {"&Save and insert", "Insert the file on &disk", "Cancel"});
  if (answer == 0u) return SaveTextData(rom, table, window, view.TextPath, view, read) == 0;
  return answer == 1u;
}

std::string FileOfViewText(const TextViewState& view) {
  return view.TextModified ? std::string() : view.TextPath;
}

std::string InsertedViewName(const TextViewState& view) { return FileOfViewText(view); }

bool ReportIsOfView(const std::string& path, const TextViewState& view) {
  if (path == kTextViewName) return true;
  return !view.TextPath.empty() && (path == view.TextPath || SameExistingFile(path, view.TextPath));
}

namespace {

// Save TEXT DATA to a file for a frontend that saves files itself: the
// view's bytes handed to it, and saved only once it says so. A save handed
// on (a download) lets the action go on, as after any Yes; one cancelled or
// refused keeps the text and its changed mark.
bool SaveTextItself(const RomImage& rom, WindowLayer& window, TextViewState& view,
                    const ReadTextView& read) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kRomNotLoaded);
    return false;
  }
  const TextViewBytes text = read();
  if (!text) {
    window.AppendLog(TextNotSingleByteLine(text));
    return false;
  }
  const OwnSave saved = window.SaveFileItself(SavedFileKind::kScript, view.TextPath, *text);
  switch (saved.outcome) {
    case OwnSaveOutcome::kSaved:
      window.AppendLog("Success: TEXT data saved to '" + saved.name + "'.");
      view.TextPath = saved.name;
      view.TextModified = false;
      view.TextFileStamp.reset();
      return true;
    case OwnSaveOutcome::kHandedOver:
      return true;
    case OwnSaveOutcome::kCancelled:
    case OwnSaveOutcome::kFailed:
      break;
  }
  return false;
}

}  // namespace

bool OfferToSaveText(const RomImage& rom, const CharTable& table, WindowLayer& window,
                     TextViewState& view, const ReadTextView& read) {
  if (!view.TextModified) return true;
  switch (window.AskYesNo("TEXT data modified. Save it to a file?", "Save modified TEXT data...",
                          EscapeAnswers::kCancelled)) {
    case YesNoAnswer::kYes:
      if (window.SavesFilesItself()) return SaveTextItself(rom, window, view, read);
      return SaveTextDataCommand(rom, table, window, view, read) == 0;
    case YesNoAnswer::kNo:
      return true;
    case YesNoAnswer::kCancelled:
      break;
  }
  return false;
}

}  // namespace h4
