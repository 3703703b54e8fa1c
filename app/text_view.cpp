#include "app/text_view.h"

#include "app/save_text_data.h"
#include "common/output_target.h"
#include "insert/insert_command.h"

namespace h4 {

std::string FileOfViewText(const TextViewState& view) {
  return view.TextModified ? std::string() : view.TextPath;
}

std::string InsertedViewName(const TextViewState& view) { return FileOfViewText(view); }

bool ReportIsOfView(const std::string& path, const TextViewState& view) {
  if (path == kTextViewName) return true;
  return !view.TextPath.empty() && (path == view.TextPath || SameExistingFile(path, view.TextPath));
}

bool OfferToSaveText(const RomImage& rom, const CharTable& table, WindowLayer& window,
                     const std::string& StartDir, TextViewState& view, const ReadTextView& read) {
  if (!view.TextModified) return true;
  switch (window.AskYesNo("TEXT data modified. Save it to a file?", "Save modified TEXT data...",
                          EscapeAnswers::kCancelled)) {
    case YesNoAnswer::kYes:
      return SaveTextDataCommand(rom, table, window, StartDir, view, read) == 0;
    case YesNoAnswer::kNo:
      return true;
    case YesNoAnswer::kCancelled:
      break;
  }
  return false;
}

}  // namespace h4
