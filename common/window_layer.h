#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace h4 {

// How a file dialog is set up before it is shown.
struct FileDialogSetup {
  std::string title;
  // One entry, "description|pattern", such as "Nes file|*.nes".
  std::string filter;
  std::string initialDir;
  // The preset file name. nullopt leaves the name the dialog held from its
  // last use (the open dialog is shared by several commands).
  std::optional<std::string> fileName;
  // Save dialogs: the extension (without its dot, such as "ips") added to a
  // chosen name that has none, as the toolkit's save dialogs add their
  // filter's; empty adds none.
  std::string defaultSuffix = {};
  // Save dialogs: whether an existing file is replaced only after the
  // dialog's own question, and the one file it replaces without asking
  // (the file the view already holds); false replaces any without a question.
  bool askBeforeReplacing = false;
  std::string replacedWithoutAsking = {};
};

// The answer to a yes/no question.
enum class YesNoAnswer { kYes, kNo, kCancelled };

// What Escape, or closing the question's box, answers.
enum class EscapeAnswers {
  kNo,        // the question cannot be cancelled: Escape is No
  kCancelled  // a question before losing work: Escape cancels the action
};

// What Escape, or closing the question's box, answers a question asked with
// `escape`; every window layer answers through this.
constexpr YesNoAnswer EscapeAnswer(EscapeAnswers escape) {
  return escape == EscapeAnswers::kCancelled ? YesNoAnswer::kCancelled : YesNoAnswer::kNo;
}

// One piece of work left behind (by a window or a page that ended without
// saving) as a list of them shows it: when it was kept, and the files it
// belongs to.
struct LeftWorkEntry {
  std::string when;
  std::string files;

  bool operator==(const LeftWorkEntry&) const = default;
};

// What becomes of one piece of left work.
enum class LeftWorkAnswer {
  kRecover,  // put back into this window
  kDiscard,  // deleted (after a question that names what would be lost)
  kLater,    // kept for the next start
};

// The file a question's Yes saves before work is replaced, where the
// frontend saves files itself (WindowLayer::SaveFileItself).
enum class SavedFileKind { kImage, kScript };

// What became of a file the frontend saved itself.
enum class OwnSaveOutcome {
  kSaved,       // written where the user chose: `name`
  kHandedOver,  // handed on (a download) without knowing whether it landed
  kCancelled,   // the user cancelled the save (its dialog, its picker)
  kFailed,      // it could not be written (the frontend said why)
};
struct OwnSave {
  OwnSaveOutcome outcome = OwnSaveOutcome::kCancelled;
  // The file as the user named it where it went (kSaved).
  std::string name = {};
};

// What a Log line tells.
enum class LogKind { kInfo, kWarning, kError };

// One Log line of a command's report, with what it tells and, when it is
// about a place in a script, where: the file as the command was given it,
// the line and the column (in bytes) from 1; line 0 when it has no place.
struct ReportLine {
  LogKind kind = LogKind::kInfo;
  std::string text;
  std::string path;
  std::int64_t line = 0;
  std::int64_t column = 0;

  friend bool operator==(const ReportLine&, const ReportLine&) = default;
};

// Where a routine's Log lines go: the window's Log (every WindowLayer is
// one), or a routine of the core's own that keeps or drops them (a trial
// insertion the user is not shown). Routines that only ever log take this,
// not the whole window.
class LogSink {
 public:
  virtual ~LogSink() = default;

  // Appends one whole line to the Log.
  virtual void AppendLog(const std::string& line) = 0;

  // Appends a report's line: its text, as AppendLog does. A frontend that
  // can take the user to a line's place (the window, on a double click)
  // keeps the place with the line; the place is never worded into the text.
  virtual void AppendReportLine(const ReportLine& line) { AppendLog(line.text); }
};

// Everything the core needs of the window it runs in. The core never talks to
// a toolkit directly: the Qt main window, the command-line companion and the
// tests each implement this; the core itself never does. All calls are
// modal: they return once the user has answered.
class WindowLayer : public LogSink {
 public:
  // Asks for one file to open. Returns the chosen full path, or nullopt when
  // the user cancelled. The file need not exist.
  virtual std::optional<std::string> AskOpenFile(const FileDialogSetup& setup) = 0;

  // Asks for one or more files to open. Returns the chosen full paths in the
  // dialog's order (never empty), or nullopt when the user cancelled.
  virtual std::optional<std::vector<std::string>> AskOpenFiles(const FileDialogSetup& setup) = 0;

  // Asks for a file to save to. An existing file is replaced without a
  // question unless setup.askBeforeReplacing; a name chosen without an
  // extension gets setup.defaultSuffix, and no other is added. nullopt when
  // the user cancelled (also at the question before replacing a file).
  virtual std::optional<std::string> AskSaveFile(const FileDialogSetup& setup) = 0;

  // Shows a modal message with an OK button, captioned with the program title.
  virtual void ShowMessage(const std::string& text) = 0;

  // Asks a yes/no question (question icon) with Yes and No buttons. Escape,
  // or closing the box, answers as `escape` says; kCancelled is answered
  // only then.
  virtual YesNoAnswer AskYesNo(const std::string& text, const std::string& caption,
                               EscapeAnswers escape) = 0;

  // Shows several pieces of left work as one list (`text` above it,
  // captioned `caption`), each entry with Recover, Discard and Later, and
  // the same for all entries at once; only one entry can be recovered, as
  // a window holds one piece of work. Returns one answer per entry, in
  // order. Escape, or closing the list, answers Later for every entry. A
  // window layer that shows no such list keeps every entry for later.
  virtual std::vector<LeftWorkAnswer> AskLeftWork(const std::string& text,
                                                  const std::string& caption,
                                                  const std::vector<LeftWorkEntry>& entries) {
    static_cast<void>(text);
    static_cast<void>(caption);
    return std::vector<LeftWorkAnswer>(entries.size(), LeftWorkAnswer::kLater);
  }

  // Asks a question (question icon) whose answers are the buttons
  // `choices`, in order, the first one the default. Returns the index of
  // the one pressed; nullopt for Escape or closing the box, which cancel
  // the action. A window layer that shows no such question cancels.
  virtual std::optional<std::size_t> AskChoice(const std::string& text, const std::string& caption,
                                               const std::vector<std::string>& choices) {
    static_cast<void>(text);
    static_cast<void>(caption);
    static_cast<void>(choices);
    return std::nullopt;
  }

  // Replaces the whole content of the text view in one step; each byte of
  // `text` is one character of the view.
  virtual void ReplaceText(const std::string& text) = 0;

  // Closes the main window through its ordinary close path (the close query
  // runs), which ends the program.
  virtual void CloseMainWindow() = 0;

  // The folder every file dialog opens in, every time: the current folder
  // when the main window was created. The commands give it to each dialog
  // (FileDialogSetup::initialDir).
  virtual std::string StartDir() const = 0;

  // Whether this frontend saves the files of a question's Yes itself (a
  // page, whose files are no paths of this machine, hands their bytes to
  // the browser): the questions before work is replaced then hand the
  // file's bytes to SaveFileItself instead of writing a path.
  virtual bool SavesFilesItself() const { return false; }
  // Saves `bytes` as the file of kind `kind` the work knows as `name` (empty
  // when it has none); returns once it is saved, refused or cancelled, the
  // Log told of anything but a save (kSaved: the caller says it). Only
  // asked where SavesFilesItself.
  virtual OwnSave SaveFileItself(SavedFileKind kind, const std::string& name,
                                 std::string_view bytes) {
    static_cast<void>(kind);
    static_cast<void>(name);
    static_cast<void>(bytes);
    return {};
  }
};

}  // namespace h4
