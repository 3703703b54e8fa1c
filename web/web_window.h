#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/window_layer.h"

namespace h4 {

// What the page offers the window layer: its Log panel and its dialogs.
// Each member may be empty; an empty one does nothing (a question is then
// answered as Escape would answer it).
struct PageHooks {
  // Appends one Log line (its bytes as the window's Log shows them: control
  // characters written "\xNN").
  std::function<void(const std::string& line)> appendLog;
  // The page's question dialog (Yes, No, Cancel; Escape cancels). It returns
  // once the user has answered.
  std::function<YesNoAnswer(const std::string& text, const std::string& caption,
                            EscapeAnswers escape)>
      ask;
  // The page's list of work left by tabs that are gone (AskLeftWork): one
  // answer per entry, once the user has answered.
  std::function<std::vector<LeftWorkAnswer>(const std::string& text, const std::string& caption,
                                            const std::vector<LeftWorkEntry>& entries)>
      askList;
  // The page's message box.
  std::function<void(const std::string& text)> alert;
  // The browser's save of a file a question's Yes saves (SaveFileItself):
  // its save picker, or a download; returns once it is done, with what
  // became of it. The page says in the Log what is not a save.
  std::function<OwnSave(SavedFileKind kind, const std::string& name, std::string_view bytes)> save;
};

// The window layer of the page. A page cannot hold a command until the user
// picks a file, so the picking comes first: the page hands the command the
// picked file's bytes and the name the user knows it by, and every Log line
// names the file so. An open or save dialog a command still asks for
// (Insert without a table, say) is cancelled; the files a question's Yes
// saves go to the browser's save (SaveFileItself), never to a path.
class WebWindow : public WindowLayer {
 public:
  explicit WebWindow(PageHooks hooks);

  // The name the save of a script offers when the work names none.
  void SetDefaultSaveName(const std::string& name) { defaultSaveName_ = name; }

  // The text view's content as the last ReplaceText left it; nullopt until
  // then. TakeText hands it over and empties it.
  std::optional<std::string> TakeText();

  std::optional<std::string> AskOpenFile(const FileDialogSetup& setup) override;
  std::optional<std::vector<std::string>> AskOpenFiles(const FileDialogSetup& setup) override;
  std::optional<std::string> AskSaveFile(const FileDialogSetup& setup) override;
  void ShowMessage(const std::string& text) override;
  YesNoAnswer AskYesNo(const std::string& text, const std::string& caption,
                       EscapeAnswers escape) override;
  std::vector<LeftWorkAnswer> AskLeftWork(const std::string& text, const std::string& caption,
                                          const std::vector<LeftWorkEntry>& entries) override;
  void AppendLog(const std::string& line) override;
  void ReplaceText(const std::string& text) override;
  // A page has no main window to close; the request is ignored.
  void CloseMainWindow() override {}
  // The page's files are the user's picks, in no folder.
  std::string StartDir() const override { return "/"; }
  bool SavesFilesItself() const override { return true; }
  // Through the page's save hook, under `name` (the default save name for
  // a script of no name); without the hook, cancelled.
  OwnSave SaveFileItself(SavedFileKind kind, const std::string& name,
                         std::string_view bytes) override;

 private:
  PageHooks hooks_;
  std::optional<std::string> text_;
  std::string defaultSaveName_;
};

}  // namespace h4
