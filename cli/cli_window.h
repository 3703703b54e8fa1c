#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/window_layer.h"

namespace h4 {

// Writes `line` and its end to `err` in one write, every control character
// shown as "\xNN" (ShownText): a name holding a line feed never makes a
// line of its own, an escape code never reaches the terminal.
void WriteLine(std::FILE* err, const std::string& line);

// The window layer of the command-line companion. There is no one to ask:
//  - there are no file dialogs: the subcommands call the commands' path
//    forms with the files of the command line, so a dialog a command still
//    asks for is cancelled;
//  - yes/no questions get the subcommand's standing answer, No unless it says
//    otherwise (never a cancel); the question itself is not shown;
//  - Log lines and modal messages are written to `err` (normally standard
//    error), each as one line ending in "\n" (WriteLine), as the window
//    shows them;
//  - the text view is kept in memory for the subcommand to write out;
//  - a request to close the main window is recorded.
// The window does not own `err`.
class CliWindow : public WindowLayer {
 public:
  // Records the current directory as StartDir, as the main window does when
  // it is created (empty when it cannot be read).
  explicit CliWindow(std::FILE* err);

  // The initial directory of every file dialog.
  std::string StartDir() const override { return startDir_; }

  void SetYesNoAnswer(bool yes) { yesNoAnswer_ = yes; }

  // The text view: nullopt until a command replaced its content.
  const std::optional<std::string>& Text() const { return text_; }
  bool CloseRequested() const { return closeRequested_; }
  // How many Log lines so far began "Warning: " (the image's, the table's,
  // the scripts', the saves'): what --strict counts.
  std::size_t WarningLines() const { return warningLines_; }

  std::optional<std::string> AskOpenFile(const FileDialogSetup& setup) override;
  std::optional<std::vector<std::string>> AskOpenFiles(const FileDialogSetup& setup) override;
  std::optional<std::string> AskSaveFile(const FileDialogSetup& setup) override;
  void ShowMessage(const std::string& text) override;
  YesNoAnswer AskYesNo(const std::string& text, const std::string& caption,
                       EscapeAnswers escape) override;
  void AppendLog(const std::string& line) override;
  void ReplaceText(const std::string& text) override;
  void CloseMainWindow() override;

 private:
  std::FILE* err_;
  std::string startDir_;
  bool yesNoAnswer_ = false;
  std::optional<std::string> text_;
  bool closeRequested_ = false;
  std::size_t warningLines_ = 0;
};

}  // namespace h4
