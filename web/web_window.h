#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/window_layer.h"

namespace h4 {

// What the page offers the window layer: its Log panel and its dialogs.
// Each member may be empty; an empty one does nothing (a question is then
// answered No).
struct PageHooks {
  // Appends one Log line (the line's bytes as the core wrote them).
  std::function<void(const std::string& line)> appendLog;
  // The page's confirm dialog: true for Yes (OK).
  std::function<bool(const std::string& text, const std::string& caption)> confirm;
  // The page's alert dialog.
  std::function<void(const std::string& text)> alert;
};

// The window layer of the page. A page cannot hold a command until the user
// picks a file, so the picking comes first: the page writes the picked file's
// bytes into the module's file system and queues its path, and the command
// then runs with its dialog answered from the queue. A dialog whose kind (one
// file or several) is not that of the next answer, or that finds no answer
// left, counts as cancelled: a script picked for Insert never answers the
// table dialog that Insert shows first when no table is loaded. Log lines, messages and questions
// go to the page through its hooks; the text view is kept here for the page to take.
class WebWindow : public WindowLayer {
 public:
  explicit WebWindow(PageHooks hooks) : hooks_(std::move(hooks)) {}

  // Queues the answer of the next one-file dialog (open or save).
  void AddFileAnswer(const std::string& path) { answers_.push_back({false, {path}}); }
  // Queues the answer of the next several-file open dialog.
  void AddFilesAnswer(const std::vector<std::string>& paths) { answers_.push_back({true, paths}); }
  // Drops answers no dialog took, so they cannot answer a later command.
  void ClearAnswers() { answers_.clear(); }

  // The text view's content as the last ReplaceText left it; nullopt until
  // then. TakeText hands it over and empties it.
  std::optional<std::string> TakeText();

  std::optional<std::string> AskOpenFile(const FileDialogSetup& setup) override;
  std::optional<std::vector<std::string>> AskOpenFiles(const FileDialogSetup& setup) override;
  std::optional<std::string> AskSaveFile(const FileDialogSetup& setup) override;
  void ShowMessage(const std::string& text) override;
  YesNoAnswer AskYesNo(const std::string& text, const std::string& caption,
                       EscapeAnswers escape) override;
  void AppendLog(const std::string& line) override;
  void ReplaceText(const std::string& text) override;
  // A page has no main window to close; the request is ignored.
  void CloseMainWindow() override {}

 private:
  struct Answer {
    bool several = false;
    std::vector<std::string> paths;
  };
  // The next answer when it is of the asking dialog's kind, taken from the
  // queue; nullopt (cancelled) otherwise.
  std::optional<std::vector<std::string>> NextAnswer(bool several);

  PageHooks hooks_;
  std::deque<Answer> answers_;
  std::optional<std::string> text_;
};

}  // namespace h4
