#include "cli/cli_window.h"

#include <filesystem>
#include <system_error>

#include "cli/paths.h"

namespace h4 {

CliWindow::CliWindow(std::FILE* err) : err_(err) {
  std::error_code ec;
  const std::filesystem::path current = std::filesystem::current_path(ec);
  if (!ec) startDir_ = current.string();
}

void CliWindow::AddFileAnswer(const std::string& path) { answers_.push_back({FullPath(path)}); }

void CliWindow::AddFilesAnswer(const std::vector<std::string>& paths) {
  std::vector<std::string> full;
  full.reserve(paths.size());
  for (const std::string& path : paths) full.push_back(FullPath(path));
  answers_.push_back(std::move(full));
}

std::optional<std::vector<std::string>> CliWindow::NextAnswer() {
  if (answers_.empty()) return std::nullopt;
  std::vector<std::string> answer = std::move(answers_.front());
  answers_.pop_front();
  if (answer.empty()) return std::nullopt;
  return answer;
}

std::optional<std::string> CliWindow::NextSingleAnswer() {
  std::optional<std::vector<std::string>> answer = NextAnswer();
  if (!answer || answer->size() != 1) return std::nullopt;
  return std::move(answer->front());
}

std::optional<std::string> CliWindow::AskOpenFile(const FileDialogSetup&) {
  return NextSingleAnswer();
}

std::optional<std::vector<std::string>> CliWindow::AskOpenFiles(const FileDialogSetup&) {
  return NextAnswer();
}

std::optional<std::string> CliWindow::AskSaveFile(const FileDialogSetup&) {
  return NextSingleAnswer();
}

void CliWindow::ShowMessage(const std::string& text) { WriteLine(text); }

YesNoAnswer CliWindow::AskYesNo(const std::string&, const std::string&, EscapeAnswers) {
  return yesNoAnswer_ ? YesNoAnswer::kYes : YesNoAnswer::kNo;
}

void CliWindow::AppendLog(const std::string& line) { WriteLine(line); }

void CliWindow::ReplaceText(const std::string& text) { text_ = text; }

void CliWindow::CloseMainWindow() { closeRequested_ = true; }

void CliWindow::WriteLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fputc('\n', err_);
  std::fflush(err_);
}

}  // namespace h4
