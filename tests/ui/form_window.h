#pragma once

#include "support/scripted_window.h"

namespace h4::test {

// The scripted window layer for a real TForm1: dialogs and questions are
// answered from the script and recorded, while the Log lines (report lines
// with their places), the text view's
// content and the close request also go to the form's own Qt layer, so the
// window's views show what they would with real dialogs.
class FormWindow : public ScriptedWindow {
 public:
  WindowLayer* qt = nullptr;

  void AppendLog(const std::string& line) override {
    ScriptedWindow::AppendLog(line);
    if (qt != nullptr) qt->AppendLog(line);
  }
  void AppendReportLine(const ReportLine& line) override {
    ScriptedWindow::AppendReportLine(line);
    if (qt != nullptr) qt->AppendReportLine(line);
  }
  void ReplaceText(const std::string& content) override {
    ScriptedWindow::ReplaceText(content);
    if (qt != nullptr) qt->ReplaceText(content);
  }
  // The form's own start folder, as the form's commands give it.
  std::string StartDir() const override { return qt != nullptr ? qt->StartDir() : startDir; }
  void CloseMainWindow() override {
    ScriptedWindow::CloseMainWindow();
    if (qt != nullptr) qt->CloseMainWindow();
  }
};

}  // namespace h4::test
