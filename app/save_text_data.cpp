#include "app/save_text_data.h"

#include <cstdint>
#include <span>
#include <stdexcept>

#include "common/atomic_file.h"
#include "common/output_target.h"
#include "common/program.h"
#include "common/reason_line.h"
#include "rom/save_lines.h"

namespace h4 {

namespace {

// The view's bytes to write, or nullopt after the line that says why there
// are none (a character that is not a single byte).
TextViewBytes BytesToSave(WindowLayer& window, const ReadTextView& read) {
  TextViewBytes text = read();
  if (!text) window.AppendLog(TextNotSingleByteLine(text));
  return text;
}

// The end of every save of the view's text, wherever it went: its line, and
// the view holds `name`, unchanged.
void TextSaved(WindowLayer& window, TextViewState& view, const std::string& name) {
  window.AppendLog("Success: TEXT data saved to '" + name + "'.");
  view.TextPath = name;
  view.TextModified = false;
}

}  // namespace

int SaveTextDataCommand(const RomImage& rom, const CharTable& table, WindowLayer& window,
                        TextViewState& view, const ReadTextView& read) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kRomNotLoaded);
    return -1;
  }
  const std::optional<std::string> path = window.AskSaveFile({
      .title = "Text file to DUMP text data to...",
      .filter = "All files|*.*",
      .initialDir = window.StartDir(),
      .fileName = view.TextPath,
      .askBeforeReplacing = true,
      .replacedWithoutAsking = view.TextPath,
  });
  if (!path) return -1;
  return SaveTextData(rom, table, window, *path, view, read);
}

int SaveTextData(const RomImage& rom, const CharTable& table, WindowLayer& window,
                 const std::string& path, TextViewState& view, const ReadTextView& read) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kRomNotLoaded);
    return -1;
  }
  // The script may go over the view's own file, never over the image's or
  // the table's.
  if (const std::optional<ReplacedInput> input = InputReplacedBy(
          path, OutputKind::kScript, WorkInputs{rom.RomPath, table.TablePath, {}})) {
    window.AppendLog(RefusedTargetLine(path, *input));
    return -1;
  }
  // Another program changed the view's file since the view read it: its
  // changes would be lost without a word.
  const bool ownFile = path == view.TextPath || SameExistingFile(path, view.TextPath);
  if (ownFile && ViewFileChangedOnDisk(view) && ContentStampOfFile(path)) {
    switch (window.AskYesNo("'" + path +
                                "' was changed by another program since the text view read it. "
                                "Replace it with the text view's text?",
                            kChangedOnDiskCaption, EscapeAnswers::kCancelled)) {
      case YesNoAnswer::kYes:
        break;
      case YesNoAnswer::kNo:
      case YesNoAnswer::kCancelled:
        return -1;
    }
  }
  const TextViewBytes text = BytesToSave(window, read);
  if (!text) return -1;

  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text->data()),
                                            text->size());
  const ReplaceResult saved = ReplaceFileContent(path, bytes);
  if (!saved.Ok()) {
    for (const std::string& line : TextNotWrittenLines(path, saved)) window.AppendLog(line);
    // The error box says what failed; the Log keeps it, and why.
    if (saved.status == ReplaceStatus::kWriteFailed) {
      throw std::runtime_error("Could not write the TEXT file '" + path + "'.");
    }
    return -1;
  }
  TextSaved(window, view, path);
  for (const std::string& line : SaveWarningLines(path, saved)) window.AppendLog(line);
  view.TextFileStamp = ContentStampOfBytes(*text);
  return 0;
}

std::optional<std::string> TextDataToSave(const RomImage& rom, const CharTable& table,
                                          WindowLayer& window, const std::string& name,
                                          TextViewState& view, const ReadTextView& read) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kRomNotLoaded);
    return std::nullopt;
  }
  // No file of the work is written: the caller's file replaces none.
  static_cast<void>(table);
  TextViewBytes text = BytesToSave(window, read);
  if (!text) return std::nullopt;
  TextSaved(window, view, name);
  return std::move(*text);
}

std::vector<std::string> TextNotWrittenLines(const std::string& path, const ReplaceResult& saved) {
  switch (saved.status) {
    case ReplaceStatus::kCannotOpen:
      return {"Error: TEXT file not opened. '" + path + "'.", ReasonLine(saved.Reason())};
    case ReplaceStatus::kWriteFailed:
      return {"Error: Could not write TEXT file '" + path + "'.", ReasonLine(saved.Reason())};
    case ReplaceStatus::kOk:
      break;
  }
  return {};
}

int SaveTextDataCommand(const RomImage& rom, const CharTable& table, WindowLayer& window,
                        const TextViewBytes& text) {
  TextViewState view;
  return SaveTextDataCommand(rom, table, window, view, [&text] { return text; });
}

}  // namespace h4
