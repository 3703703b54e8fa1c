#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/window_layer.h"

namespace h4::fuzz {

// The window layer of the fuzz targets: file dialogs are answered from
// queues filled beforehand, the Log and the text view are recorded. A dialog,
// question or message that the target did not expect breaks an invariant.
class FuzzWindow : public WindowLayer {
 public:
  std::deque<std::string> openAnswers;
  std::deque<std::vector<std::string>> openManyAnswers;

  std::vector<std::string> log;
  std::optional<std::string> text;

  std::optional<std::string> AskOpenFile(const FileDialogSetup& setup) override;
  std::optional<std::vector<std::string>> AskOpenFiles(const FileDialogSetup& setup) override;
  std::optional<std::string> AskSaveFile(const FileDialogSetup& setup) override;
  void ShowMessage(const std::string& message) override;
  YesNoAnswer AskYesNo(const std::string& question, const std::string& caption,
                       EscapeAnswers escape) override;
  void AppendLog(const std::string& line) override;
  void ReplaceText(const std::string& content) override;
  void CloseMainWindow() override;
  std::string StartDir() const override { return "/"; }
};

}  // namespace h4::fuzz
