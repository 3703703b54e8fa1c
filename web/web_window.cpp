#include "web/web_window.h"

#include <utility>

namespace h4 {

std::optional<std::string> WebWindow::TakeText() { return std::exchange(text_, std::nullopt); }

std::optional<std::vector<std::string>> WebWindow::NextAnswer(bool several) {
  if (answers_.empty() || answers_.front().several != several) return std::nullopt;
  std::vector<std::string> paths = std::move(answers_.front().paths);
  answers_.pop_front();
  if (paths.empty()) return std::nullopt;
  return paths;
}

std::optional<std::string> WebWindow::AskOpenFile(const FileDialogSetup&) {
  std::optional<std::vector<std::string>> answer = NextAnswer(false);
  if (!answer || answer->size() != 1) return std::nullopt;
  return std::move(answer->front());
}

std::optional<std::vector<std::string>> WebWindow::AskOpenFiles(const FileDialogSetup&) {
  return NextAnswer(true);
}

std::optional<std::string> WebWindow::AskSaveFile(const FileDialogSetup& setup) {
  return AskOpenFile(setup);
}

void WebWindow::ShowMessage(const std::string& text) {
  if (hooks_.alert) hooks_.alert(text);
}

YesNoAnswer WebWindow::AskYesNo(const std::string& text, const std::string& caption,
                                EscapeAnswers escape) {
  if (hooks_.confirm && hooks_.confirm(text, caption)) return YesNoAnswer::kYes;
  // The page's confirm box has OK and Cancel; Cancel is what Escape is.
  return escape == EscapeAnswers::kCancelled ? YesNoAnswer::kCancelled : YesNoAnswer::kNo;
}

void WebWindow::AppendLog(const std::string& line) {
  if (hooks_.appendLog) hooks_.appendLog(line);
}

void WebWindow::ReplaceText(const std::string& text) { text_ = text; }

}  // namespace h4
