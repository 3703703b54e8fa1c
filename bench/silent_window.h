#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/window_layer.h"

namespace h4::bench {

// A window that nobody sees: it counts the Log lines, answers the several-file
// open dialog with `files` (every time it is shown) and cancels every other
// dialog. The benchmarks run only work that succeeds.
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
  void AppendLog(const std::string&) override { ++logLines; }
  void ReplaceText(const std::string&) override {}
  void CloseMainWindow() override {}
  std::vector<std::string> files;
  int logLines = 0;
};

}  // namespace h4::bench
