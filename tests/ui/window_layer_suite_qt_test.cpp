// The shared window layer suite, run against the Qt window's own layer: its
// real file dialogs and question boxes, answered from a timer as a person
// would answer them.

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include "modal_driver.h"
#include "support/window_layer_suite.h"
#include "ui/main_window.h"
#include "ui/text_view_bytes.h"

namespace h4::test {
namespace {

// Adapts the real form to the interface the shared suite tests against. Answers are handed to the
// driver before the suite opens a dialog, and the driver runs them on the dialog once it is up.
class QtUnderTest : public WindowLayerUnderTest {
 public:
  QtUnderTest() { form_.show(); }
  WindowLayer& Layer() override { return form_.QtWindow(); }
  void AnswerNextFile(const std::string& path) override {
    driver_.Then([path](QWidget* dialog) {
      // This is the object name of the name field in Qt's own file dialog. A failed ASSERT leaves
      // only this lambda.
      auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(field, nullptr);
      field->setText(QString::fromStdString(path));
      // An open completion popup could take the Return key meant for the dialog, so it is hidden
      // first.
      if (field->completer() != nullptr) field->completer()->popup()->hide();
      QTest::keyClick(field, Qt::Key_Return);
    });
  }
  void AnswerNextQuestion(YesNoAnswer answer) override {
    driver_.Then([answer](QWidget* dialog) {
      switch (answer) {
        case YesNoAnswer::kYes:
          PressMessageBoxButton(dialog, QMessageBox::Yes);
          break;
        case YesNoAnswer::kNo:
          PressMessageBoxButton(dialog, QMessageBox::No);
          break;
        case YesNoAnswer::kCancelled:
          // Escape dismisses the box without pressing either button.
          QTest::keyClick(dialog, Qt::Key_Escape);
          break;
      }
    });
  }
  std::vector<std::string> LogLines() override {
    std::vector<std::string> lines;
    const QTextDocument* log = form_.Log->document();
    // An empty document still has one block, which would count as one empty line.
    if (log->isEmpty()) return lines;
    for (QTextBlock block = log->begin(); block.isValid(); block = block.next()) {
      lines.push_back(block.text().toStdString());
    }
    return lines;
  }
  std::optional<std::string> TextBytes() override {
    // The raw text keeps no-break spaces, which toPlainText would turn into ordinary ones.
    return BytesFromViewText(form_.vmText->document()->toRawText(),
                             form_.TheSession().ViewEncoding);
  }

 private:
  // Declared before the driver, so the driver is destroyed first, while the form still exists.
  TForm1 form_;
  ModalDriver driver_;
};

// The suite gets a factory, and each call builds a new window with an empty state.
INSTANTIATE_TEST_SUITE_P(Implementations, WindowLayerSuite,
                         testing::Values(WindowLayerImplementation{
                             "Qt", [] { return std::make_unique<QtUnderTest>(); }}),
                         WindowLayerName);

}  // namespace
}  // namespace h4::test
