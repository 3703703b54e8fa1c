#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/window_layer.h"

namespace h4::bench {

// A window that nobody sees: it keeps the Log's last two lines and counts them,
// answers the several-file open dialog with `files` (every time it is shown)
// and cancels every other dialog. A benchmark whose work fails names the last
// line as the reason.
class SilentWindow : public WindowLayer {
 public:
  std::optional<std::string> AskOpenFile(const FileDialogSetup&) override { return std::nullopt; }
  std::optional<std::vector<std::string>> AskOpenFiles(const FileDialogSetup&) override {
    if (files.empty()) return std::nullopt;
    return files;
  }
  std::optional<std::string> AskSaveFile(const FileDialogSetup&) override { return std::nullopt; }
  void ShowMessage(const std::string&) override {}
  YesNoAnswer AskYesNo(const std::string&, const std::string&, EscapeAnswers) override {
    return YesNoAnswer::kNo;
  }
  void AppendLog(const std::string& line) override {
    ++logLines;
    lastLines[0] = std::move(lastLines[1]);
    lastLines[1] = line;
  }
  void ReplaceText(const std::string&) override {}
  void CloseMainWindow() override {}
  std::string StartDir() const override { return "/"; }
  std::vector<std::string> files;
  int logLines = 0;
  std::string lastLines[2];

  // What the Log said last, for the reason a benchmark gives when its work
  // failed: an error line and the line that follows it.
  std::string LastLog() const { return lastLines[0] + " " + lastLines[1]; }
};

}  // namespace h4::bench
