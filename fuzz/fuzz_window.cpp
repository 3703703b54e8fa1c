/*
 * Stands in for the user: file dialogs take their answers from the front of a queue, Log lines and
 * the text view are recorded for the target to compare, and the remaining requests end the run
 * through Fail.
 */
#include "fuzz/fuzz_window.h"

#include "fuzz/fuzz_check.h"

namespace h4::fuzz {

std::optional<std::string> FuzzWindow::AskOpenFile(const FileDialogSetup& setup) {
  // Tested first, because front() on an empty deque is undefined.
  if (openAnswers.empty()) Fail("unexpected open-file dialog: " + setup.title);
  std::string answer = std::move(openAnswers.front());
  openAnswers.pop_front();
  return answer;
}

std::optional<std::vector<std::string>> FuzzWindow::AskOpenFiles(const FileDialogSetup& setup) {
  if (openManyAnswers.empty()) Fail("unexpected multi-file dialog: " + setup.title);
  std::vector<std::string> answer = std::move(openManyAnswers.front());
  openManyAnswers.pop_front();
  return answer;
}

std::optional<std::string> FuzzWindow::AskSaveFile(const FileDialogSetup& setup) {
  // Fail is [[noreturn]], so no return value is needed.
  Fail("unexpected save dialog: " + setup.title);
}

void FuzzWindow::ShowMessage(const std::string& message) {
  Fail("unexpected modal message: " + message);
}

YesNoAnswer FuzzWindow::AskYesNo(const std::string& question, const std::string&, EscapeAnswers) {
  Fail("unexpected question: " + question);
}

void FuzzWindow::AppendLog(const std::string& line) { log.push_back(line); }

// Keeps the latest content only; `text` without a value means the view was not replaced.
void FuzzWindow::ReplaceText(const std::string& content) { text = content; }

void FuzzWindow::CloseMainWindow() { Fail("unexpected close of the main window"); }

}  // namespace h4::fuzz
