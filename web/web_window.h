#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/window_layer.h"

namespace h4 {

// What the page offers the window layer: its Log panel and its dialogs.
// Each member may be empty; an empty one does nothing (a question is then
// answered as Escape would answer it).
struct PageHooks {
  // Appends one Log line (the line's bytes as the core wrote them, the
  // files named as the user picked them).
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
};

// The window layer of the page. A page cannot hold a command until the user
// picks a file, so the picking comes first: the page keeps the picked file
// in the module's file system (KeepFile) and runs the command's form that
// takes the file's path. An open dialog a command still asks for (Insert
// without a table, say) is cancelled.
//
// Every file lies in a folder of its own, so that no two files ever meet
// (an image picked again under its own name does not lie where the one it
// replaces is saved); the Log names each file as the user picked it, never
// by its place in the module's memory. The save dialog is a download: it
// answers a new file under the name offered, which the page then hands to
// the user (TakeSavedFiles).
class WebWindow : public WindowLayer {
 public:
  explicit WebWindow(PageHooks hooks);
  // The files kept for the page go with it (natively; in the browser the
  // module's memory goes with the page anyway).
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  // A new, empty place for a file the user knows as `name` (a name, never a
  // path); its full path. The folder exists; the file does not.
  std::string NewFilePath(const std::string& name);
  // The name the user knows the file at `path` by: the name given to
  // NewFilePath, or the path's last part for a path it did not give.
  std::string DisplayName(const std::string& path) const;

  // The name the save dialog offers when the command offers none.
  void SetDefaultSaveName(const std::string& name) { defaultSaveName_ = name; }
  // The files the save dialog answered since the last call, in order.
  std::vector<std::string> TakeSavedFiles();

  // The text view's content as the last ReplaceText left it; nullopt until
  // then. TakeText hands it over and empties it.
  std::optional<std::string> TakeText();

  std::optional<std::string> AskOpenFile(const FileDialogSetup& setup) override;
  std::optional<std::vector<std::string>> AskOpenFiles(const FileDialogSetup& setup) override;
  // Answers NewFilePath of the name offered (setup.fileName's last part, or
  // the default save name); never cancelled.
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
  // The page's picked files are kept in the module's root folder.
  std::string StartDir() const override { return "/"; }

 private:
  // `line` with every path NewFilePath gave replaced by its file's name.
  std::string WithDisplayNames(std::string line) const;

  PageHooks hooks_;
  std::optional<std::string> text_;
  std::string defaultSaveName_;
  std::vector<std::string> saved_;
  // Full path to the user's name of each file NewFilePath gave.
  std::map<std::string, std::string, std::greater<>> names_;
  std::size_t folders_ = 0;
  // The folder the numbered folders of NewFilePath lie in: the module's own
  // /files in the browser; natively (the page's session under test) a
  // private temporary folder of this window's, so that two sessions, or two
  // test programs running at once, never share a file.
  std::string filesFolder_;
  bool ownsFilesFolder_ = false;
};

}  // namespace h4
