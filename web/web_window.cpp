/*
 * Connects the window layer's calls to the page's hooks. Messages, questions and Log lines go
 * straight out through a hook, while replaced text waits here until it is taken. A missing hook
 * has a quiet fallback, so commands run without a page behind them.
 */
#include "web/web_window.h"

#include <utility>

#include "common/file_warning.h"

namespace h4 {

WebWindow::WebWindow(PageHooks hooks) : hooks_(std::move(hooks)) {}

std::optional<std::string> WebWindow::TakeText() { return std::exchange(text_, std::nullopt); }

std::optional<std::string> WebWindow::AskOpenFile(const FileDialogSetup&) { return std::nullopt; }

std::optional<std::vector<std::string>> WebWindow::AskOpenFiles(const FileDialogSetup&) {
  return std::nullopt;
}

std::optional<std::string> WebWindow::AskSaveFile(const FileDialogSetup&) { return std::nullopt; }

OwnSave WebWindow::SaveFileItself(SavedFileKind kind, const std::string& name,
                                  std::string_view bytes) {
  if (!hooks_.save) return {};
  // The default name is for scripts only: another kind of file without a name is offered as
  // "unnamed", as is a script when the default is empty too.
  const std::string offered = !name.empty()                    ? name
                              : kind == SavedFileKind::kScript ? defaultSaveName_
                                                               : std::string();
  return hooks_.save(kind, offered.empty() ? std::string("unnamed") : offered, bytes);
}

// Every text goes to the page as the window's Log and boxes show it: a
// control character (a line feed in a file's name) as "\xNN".
void WebWindow::ShowMessage(const std::string& text) {
  if (hooks_.alert) hooks_.alert(ShownText(text));
}

YesNoAnswer WebWindow::AskYesNo(const std::string& text, const std::string& caption,
                                EscapeAnswers escape) {
  const YesNoAnswer answer =
      hooks_.ask ? hooks_.ask(ShownText(text), caption, escape) : YesNoAnswer::kCancelled;
  // A missing hook and a cancelled dialog both end here, so EscapeAnswer decides for both.
  return answer == YesNoAnswer::kCancelled ? EscapeAnswer(escape) : answer;
}

std::vector<LeftWorkAnswer> WebWindow::AskLeftWork(const std::string& text,
                                                   const std::string& caption,
                                                   const std::vector<LeftWorkEntry>& entries) {
  if (!hooks_.askList) return WindowLayer::AskLeftWork(text, caption, entries);
  std::vector<LeftWorkEntry> shown = entries;
  for (LeftWorkEntry& entry : shown) entry.files = ShownText(entry.files);
  std::vector<LeftWorkAnswer> answers = hooks_.askList(ShownText(text), caption, shown);
  // Gives one answer per entry whatever the page returned: with three entries and one answer, the
  // other two become kLater, and surplus answers are dropped.
  answers.resize(entries.size(), LeftWorkAnswer::kLater);
  return answers;
}

void WebWindow::AppendLog(const std::string& line) {
  if (hooks_.appendLog) hooks_.appendLog(ShownText(line));
}

// Kept as it is, without ShownText; a second call before TakeText overwrites the first.
void WebWindow::ReplaceText(const std::string& text) { text_ = text; }

}  // namespace h4
