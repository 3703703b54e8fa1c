#include "ui/qt_window_layer.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <utility>

#include "common/dialog_filter.h"
#include "common/file_warning.h"
#include "common/program.h"
#include "common/utf8.h"
#include "ui/left_work_dialog.h"
#include "ui/save_dialog.h"
#include "ui/text_view_bytes.h"

namespace h4 {

namespace {

QString FromPath(const std::string& path) { return QFile::decodeName(path.c_str()); }
std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString FromFixedText(const std::string& text) { return QString::fromLatin1(text); }

// Puts `name` into the dialog's file name field without leaving `folder`:
// a file in that folder by its name, any other by its full path (the dialog
// accepts a full path typed there). The files selected in its list at its
// last use are deselected: a selection outranks the typed name, so the shared
// dialog would otherwise answer with the previous command's file.
void PresetFileName(QFileDialog& dialog, const QString& folder, const QString& name) {
  QLineEdit* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  const QFileInfo info(name);
  const bool inFolder =
      !name.isEmpty() && info.isAbsolute() && QDir(info.absolutePath()) == QDir(folder);
  const QString shown = inFolder ? info.fileName() : name;
  if (field == nullptr) {
    // Not the widget-based dialog: the best it offers.
    if (!shown.isEmpty()) dialog.selectFile(shown);
    return;
  }
  // Setting the field selects in the list what it names (an empty field
  // names the folder itself), so the selection is cleared after it.
  field->setText(shown);
  for (const char* view : {"listView", "treeView"}) {
    auto* files = dialog.findChild<QAbstractItemView*>(QString::fromLatin1(view));
    if (files != nullptr && files->selectionModel() != nullptr) files->selectionModel()->clear();
  }
}

}  // namespace

QStringList QtNameFilters(const std::string& filter) {
  QStringList filters;
  for (const DialogFilterEntry& entry : ParseDialogFilter(filter)) {
    QStringList patterns;
    for (const std::string& pattern : entry.patterns) patterns << FromFixedText(pattern);
    filters << FromFixedText(entry.description) + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return filters;
}

QString LogLineText(const std::string& line) {
  // A control character (a line feed in a file's name) would make a line
  // of its own, or reach the user as something else: "\xNN", as script
  // lines are shown.
  const std::string text = LogTextUtf8(ShownText(line));
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QtWindowLayer::QtWindowLayer(QWidget& mainWindow, QPlainTextEdit& textView, QPlainTextEdit& logView,
                             DialogSource openDialog, DialogSource saveDialog)
    : mainWindow_(mainWindow),
      textView_(textView),
      logView_(logView),
      openDialog_(std::move(openDialog)),
      saveDialog_(std::move(saveDialog)) {}

std::optional<std::vector<std::string>> QtWindowLayer::Run(QFileDialog& dialog,
                                                           const FileDialogSetup& setup,
                                                           QString& lastName) {
  dialog.setWindowTitle(FromFixedText(setup.title));
  dialog.setNameFilters(QtNameFilters(setup.filter));
  const QString folder = FromPath(setup.initialDir);
  dialog.setDirectory(folder);
  if (setup.fileName) lastName = FromPath(*setup.fileName);
  PresetFileName(dialog, folder, lastName);

  const int answer = dialog.exec();
  // A name completion list still pending when the name was accepted would
  // stay on screen after the dialog and take the next keys.
  for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
    if (completer->popup() != nullptr) completer->popup()->hide();
  }
  if (answer != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  lastName = chosen.front();
  std::vector<std::string> paths;
  for (const QString& path : chosen) paths.push_back(ToPath(path));
  return paths;
}

std::optional<std::string> QtWindowLayer::AskOpenFile(const FileDialogSetup& setup) {
  // A name typed into the dialog need not exist.
  QFileDialog& dialog = openDialog_();
  dialog.setFileMode(QFileDialog::AnyFile);
  std::optional<std::vector<std::string>> chosen = Run(dialog, setup, lastOpenName_);
  if (!chosen) return std::nullopt;
  return std::move(chosen->front());
}

std::optional<std::vector<std::string>> QtWindowLayer::AskOpenFiles(const FileDialogSetup& setup) {
  QFileDialog& dialog = openDialog_();
  dialog.setFileMode(QFileDialog::ExistingFiles);
  return Run(dialog, setup, lastOpenName_);
}

std::optional<std::string> QtWindowLayer::AskSaveFile(const FileDialogSetup& setup) {
  // The dialog is shared: a command without an extension clears the last one's.
  QFileDialog& dialog = saveDialog_();
  dialog.setDefaultSuffix(FromFixedText(setup.defaultSuffix));
  if (auto* save = qobject_cast<SaveFileDialog*>(&dialog)) {
    save->SetAskBeforeReplacing(setup.askBeforeReplacing, FromPath(setup.replacedWithoutAsking));
  } else {
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !setup.askBeforeReplacing);
  }
  std::optional<std::vector<std::string>> chosen = Run(dialog, setup, lastSaveName_);
  if (!chosen) return std::nullopt;
  return std::move(chosen->front());
}

void QtWindowLayer::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, FromFixedText(kProgramTitle), LogLineText(text),
                  QMessageBox::Ok, &mainWindow_);
  // A path is shown as it is, never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

YesNoAnswer QtWindowLayer::AskYesNo(const std::string& text, const std::string& caption,
                                    EscapeAnswers escape) {
  QMessageBox box(QMessageBox::Question, FromFixedText(caption), LogLineText(text),
                  QMessageBox::Yes | QMessageBox::No, &mainWindow_);
  // A path is shown as it is, never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  if (escape == EscapeAnswers::kCancelled) {
    // The box shows Yes and No only; Escape and the box's close button press
    // a button that is never shown.
    QPushButton* cancel = box.addButton(QString(), QMessageBox::RejectRole);
    cancel->hide();
    box.setEscapeButton(cancel);
  } else {
    box.setEscapeButton(QMessageBox::No);
  }
  box.exec();
  const QAbstractButton* clicked = box.clickedButton();
  if (clicked == box.button(QMessageBox::Yes)) return YesNoAnswer::kYes;
  if (clicked == box.button(QMessageBox::No)) return YesNoAnswer::kNo;
  return EscapeAnswer(escape);
}

std::vector<LeftWorkAnswer> QtWindowLayer::AskLeftWork(const std::string& text,
                                                       const std::string& caption,
                                                       const std::vector<LeftWorkEntry>& entries) {
  LeftWorkDialog dialog(text, caption, entries, &mainWindow_);
  if (dialog.exec() != QDialog::Accepted) {
    return std::vector<LeftWorkAnswer>(entries.size(), LeftWorkAnswer::kLater);
  }
  return dialog.Answers();
}

std::optional<std::size_t> QtWindowLayer::AskChoice(const std::string& text,
                                                    const std::string& caption,
                                                    const std::vector<std::string>& choices) {
  QMessageBox box(QMessageBox::Question, FromFixedText(caption), LogLineText(text),
                  QMessageBox::NoButton, &mainWindow_);
  // A path is shown as it is, never read as markup.
  box.setTextFormat(Qt::PlainText);
  std::vector<QAbstractButton*> buttons;
  for (const std::string& choice : choices) {
    buttons.push_back(box.addButton(FromFixedText(choice), QMessageBox::AcceptRole));
  }
  if (!buttons.empty()) box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
  // Escape and the box's close button press a button that is never shown.
  QPushButton* cancel = box.addButton(QString(), QMessageBox::RejectRole);
  cancel->hide();
  box.setEscapeButton(cancel);
  box.exec();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == buttons[i]) return i;
  }
  return std::nullopt;
}

namespace {

// A report line's kind and place, kept with its block of the Log view.
class ReportLineData final : public QTextBlockUserData {
 public:
  explicit ReportLineData(ReportLine line) : line_(std::move(line)) {}
  const ReportLine& Line() const { return line_; }

 private:
  ReportLine line_;
};

}  // namespace

void QtWindowLayer::AppendLog(const std::string& line) {
  logView_.appendPlainText(LogLineText(line));
}

void ReplaceViewText(QPlainTextEdit& view, const QString& text) {
  view.setUpdatesEnabled(false);
  QTextCursor all(view.document());
  all.beginEditBlock();
  all.select(QTextCursor::Document);
  all.insertText(text);
  all.endEditBlock();
  // The cursor at the start, as a view that was filled anew.
  view.moveCursor(QTextCursor::Start);
  view.setUpdatesEnabled(true);
}

void QtWindowLayer::AppendReportLine(const ReportLine& line) {
  AppendLog(line.text);
  // The document owns the data, and drops it with the block.
  logView_.document()->lastBlock().setUserData(new ReportLineData(line));
}

const ReportLine* ReportLineAt(const QTextBlock& block) {
  const auto* data = dynamic_cast<const ReportLineData*>(block.userData());
  return data == nullptr ? nullptr : &data->Line();
}

void QtWindowLayer::ReplaceText(const std::string& text) {
  ReplaceViewText(textView_, ViewTextFromBytes(text, textEncoding_));
}

void QtWindowLayer::CloseMainWindow() { mainWindow_.close(); }

}  // namespace h4
