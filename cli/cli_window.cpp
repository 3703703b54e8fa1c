#include "cli/cli_window.h"

#include <filesystem>
#include <system_error>

#include "common/file_warning.h"

namespace h4 {

CliWindow::CliWindow(std::FILE* err) : err_(err) {
  std::error_code ec;
  const std::filesystem::path current = std::filesystem::current_path(ec);
  // The error_code overload does not throw, so a failure just leaves startDir_ empty.
  if (!ec) startDir_ = current.string();
}

std::optional<std::string> CliWindow::AskOpenFile(const FileDialogSetup&) { return std::nullopt; }

std::optional<std::vector<std::string>> CliWindow::AskOpenFiles(const FileDialogSetup&) {
  return std::nullopt;
}

std::optional<std::string> CliWindow::AskSaveFile(const FileDialogSetup&) { return std::nullopt; }

void CliWindow::ShowMessage(const std::string& text) { WriteLine(err_, text); }

YesNoAnswer CliWindow::AskYesNo(const std::string&, const std::string&, EscapeAnswers) {
  return yesNoAnswer_ ? YesNoAnswer::kYes : YesNoAnswer::kNo;
}

void CliWindow::AppendLog(const std::string& line) {
  if (line.starts_with("Warning: ")) ++warningLines_;
  WriteLine(err_, line);
}

void CliWindow::ReplaceText(const std::string& text) { text_ = text; }

void CliWindow::CloseMainWindow() { closeRequested_ = true; }

void WriteLine(std::FILE* err, const std::string& line) {
  // One write a line: on an unbuffered stream (standard error) the line and
  // its end would be two, and another program's output could come between.
  const std::string whole = ShownText(line) + '\n';
  std::fwrite(whole.data(), 1, whole.size(), err);
  std::fflush(err);
}

}  // namespace h4
