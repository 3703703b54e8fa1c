#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/window_layer.h"
#include "table/table_encoding.h"

class QFileDialog;
class QTextBlock;
class QPlainTextEdit;
class QWidget;

namespace h4 {

// The window layer on Qt Widgets: real file dialogs, message boxes and the
// main window's two views. Every dialog and box is modal and returns once the
// user has answered. Paths cross as the file system's bytes (UTF-8 here).
class QtWindowLayer final : public WindowLayer {
 public:
  // Borrows the main window's parts; they must outlive this object.
  // `openDialog` is the one open dialog that all opening commands share, so a
  // file name a command does not set is the one it held after its last use.
  // The dialogs come from `openDialog` and `saveDialog` when first needed,
  // the same one each time.
  using DialogSource = std::function<QFileDialog&()>;
  QtWindowLayer(QWidget& mainWindow, QPlainTextEdit& textView, QPlainTextEdit& logView,
                DialogSource openDialog, DialogSource saveDialog);

  std::optional<std::string> AskOpenFile(const FileDialogSetup& setup) override;
  std::optional<std::vector<std::string>> AskOpenFiles(const FileDialogSetup& setup) override;
  std::optional<std::string> AskSaveFile(const FileDialogSetup& setup) override;
  void ShowMessage(const std::string& text) override;
  YesNoAnswer AskYesNo(const std::string& text, const std::string& caption,
                       EscapeAnswers escape) override;
  // The list in a dialog of its own (LeftWorkDialog).
  std::vector<LeftWorkAnswer> AskLeftWork(const std::string& text, const std::string& caption,
                                          const std::vector<LeftWorkEntry>& entries) override;
  std::optional<std::size_t> AskChoice(const std::string& text, const std::string& caption,
                                       const std::vector<std::string>& choices) override;
  void AppendLog(const std::string& line) override;
  // The line's place stays with its line of the Log view (ReportLineAt).
  void AppendReportLine(const ReportLine& line) override;
  void ReplaceText(const std::string& text) override;
  void CloseMainWindow() override;
  // The main window's start folder (TForm1::StartDir), set when it is made.
  std::string StartDir() const override { return startDir_; }
  void SetStartDir(std::string folder) { startDir_ = std::move(folder); }

  // The encoding in which ReplaceText shows bytes in the text view; one byte
  // per character until set.
  void SetTextEncoding(TextEncoding encoding) { textEncoding_ = encoding; }

 private:
  // Sets title, filter, folder and file name, then runs the dialog. Returns
  // the chosen paths, or nullopt when cancelled.
  std::optional<std::vector<std::string>> Run(QFileDialog& dialog, const FileDialogSetup& setup,
                                              QString& lastName);

  QWidget& mainWindow_;
  QPlainTextEdit& textView_;
  QPlainTextEdit& logView_;
  DialogSource openDialog_;
  DialogSource saveDialog_;
  // Full path of the file each dialog held after its last use.
  QString lastOpenName_;
  QString lastSaveName_;
  TextEncoding textEncoding_ = TextEncoding::kLatin1;
  std::string startDir_;
};

// Replaces the whole text of `view` in one step that Undo takes back, the
// undo history before it kept.
void ReplaceViewText(QPlainTextEdit& view, const QString& text);

// A filter of the form "description|pattern" (pairs may repeat, separated by
// "|") as Qt's file dialogs take it: "Nes file|*.nes" gives "Nes file
// (*.nes)". "*.*" stands for every file, as where these filters come from, so
// it becomes "*" (names without a dot included).
QStringList QtNameFilters(const std::string& filter);

// The report line that AppendReportLine made `block` of the Log view;
// nullptr for a line of no report (AppendLog).
const ReportLine* ReportLineAt(const QTextBlock& block);

// Text of a Log line, a question or a message: UTF-8 where the bytes are
// valid UTF-8 (paths), else Latin-1, so that no byte is ever lost from the
// view; a control character is shown "\xNN" (ShownText).
QString LogLineText(const std::string& line);

}  // namespace h4
