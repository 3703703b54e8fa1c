// The Qt window layer's questions and the shared open dialog, with the real
// boxes answered from a timer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "common/program.h"
#include "modal_driver.h"
#include "support/case_name.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/qt_window_layer.h"
#include "ui_test_support.h"

namespace h4 {
namespace {

using test::LogViewLines;
using test::ModalDriver;
using Lines = std::vector<std::string>;

// The buttons a message box shows.
QStringList VisibleButtons(QMessageBox* box) {
  // Reads the box while it is on screen: a button of a closed box is no longer visible, so a call
  // after the answer would return an empty list.
  QStringList shown;
  for (QAbstractButton* button : box->buttons()) {
    // text() returns a copy, so taking the '&' mnemonic out changes what is compared and not the
    // button itself.
    if (button->isVisible()) shown << button->text().remove(u'&');
  }
  // Platforms lay out message box buttons in different orders; sorted, the list can be compared
  // with a fixed one such as "No", "Yes".
  shown.sort();
  return shown;
}

// kEscape sends a key press, while kCloseBox calls close() on the widget, so the two ways of
// leaving a box without a button are tried apart.
enum class Action { kYes, kNo, kEscape, kCloseBox };

// One question and its answer. The escape value goes to AskYesNo and decides what leaving without
// a button means: with kNo, Escape gives kNo; with kCancelled, the same key gives kCancelled.
struct AskCase {
  const char* name;
  EscapeAnswers escape;
  Action action;
  YesNoAnswer expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in its
// messages in place of the struct's raw bytes.
void PrintTo(const AskCase& row, std::ostream* out) { *out << row.name; }

class QtQuestionTest : public testing::TestWithParam<AskCase> {
 protected:
  // Declared before the driver, so the form is built first and destroyed last.
  TForm1 form_;
  ModalDriver driver_;
};

TEST_P(QtQuestionTest, AnswersAsTheButtonOrEscapeSays) {
  const AskCase& c = GetParam();
  form_.show();
  QStringList buttons;
  // The handler is queued before the question is asked, because AskYesNo returns only when the box
  // has been answered. It captures locals by reference, which is sound as long as it runs during
  // that call.
  driver_.Then([&](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    // An ASSERT in a lambda returns from the lambda only. The test body goes on, and the checks
    // after the call still run.
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "TEXT data modified. Save it to a file?");
    EXPECT_EQ(box->windowTitle(), "Save modified TEXT data...");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    // defaultButton() gives a QPushButton and button() a QAbstractButton; the cast brings both
    // pointers to one type for the comparison.
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Yes));
    buttons = VisibleButtons(box);
    switch (c.action) {
      case Action::kYes:
        test::PressMessageBoxButton(dialog, QMessageBox::Yes);
        break;
      case Action::kNo:
        test::PressMessageBoxButton(dialog, QMessageBox::No);
        break;
      case Action::kEscape:
        QTest::keyClick(dialog, Qt::Key_Escape);
        break;
      case Action::kCloseBox:
        dialog->close();
        break;
    }
  });
  EXPECT_EQ(form_.QtWindow().AskYesNo("TEXT data modified. Save it to a file?",
                                      "Save modified TEXT data...", c.escape),
            c.expected);
  // The checks on the box sit inside the handler, so this count is what shows that they ran at
  // all.
  EXPECT_EQ(driver_.Answered(), 1);
  EXPECT_EQ(buttons, (QStringList{"No", "Yes"})) << "Yes and No, nothing else shown";
}

// A question of several answers: each button answers its place in the
// list, the first is the default, and Escape or closing the box cancels.
TEST(QtQuestion, ChoiceAnswersTheButtonPressedAndEscapeCancels) {
  TForm1 form;
  form.show();
  const std::vector<std::string> choices = {"Write over it", "Write only this program's changes",
                                            "Cancel"};
  // Actions 0 to 2 press the choice at that index, 3 sends Escape and 4 closes the box.
  for (int action = 0; action < 5; ++action) {
    SCOPED_TRACE(action);
    // A new driver for each round starts the count afresh, so one answer is expected every time.
    ModalDriver driver;
    QStringList buttons;
    driver.Then([&](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), "Save ROM data...");
      EXPECT_EQ(box->icon(), QMessageBox::Question);
      EXPECT_EQ(box->defaultButton()->text(), "Write over it");
      buttons = VisibleButtons(box);
      if (action < 3) {
        for (QAbstractButton* button : box->buttons()) {
          // The whole text is compared with any '&' left in, so a choice has to appear on its
          // button exactly as it was passed. If none matched, nothing would be clicked here.
          if (button->text() == QString::fromStdString(choices[static_cast<std::size_t>(action)])) {
            button->click();
          }
        }
      } else if (action == 3) {
        QTest::keyClick(dialog, Qt::Key_Escape);
      } else {
        dialog->close();
      }
    });
    const std::optional<std::size_t> answer =
        form.QtWindow().AskChoice("'/d/game.nes' was changed.", "Save ROM data...", choices);
    EXPECT_EQ(driver.Answered(), 1);
    // The button labelled "Cancel" is an ordinary choice and answers its index, 2. Only Escape and
    // closing the box give nullopt, so a caller has to handle both forms of cancelling.
    if (action < 3) {
      EXPECT_EQ(answer, std::optional<std::size_t>(static_cast<std::size_t>(action)));
    } else {
      EXPECT_EQ(answer, std::nullopt);
    }
    // This is the sorted order of VisibleButtons, not the order of the choices: "Write only" comes
    // before "Write over" because 'n' sorts before 'v'.
    EXPECT_EQ(buttons,
              (QStringList{"Cancel", "Write only this program's changes", "Write over it"}));
  }
}

// A question names a path as the Log does: "s\u00E9verine" stays itself,
// and a '<' in it is no markup.
TEST(QtQuestion, ShowsAPathAsTheLogDoes) {
  TForm1 form;
  form.show();
  ModalDriver driver;
  const std::string question =
      "'/home/s\xC3\xA9verine/<b>day1</b>.txt' already exists. Replace it?";
  QString shown;
  driver.Then([&](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    shown = box->text();
    // With Qt's automatic text format the <b> in the path could be taken for rich text, and the
    // tags would vanish from the name shown.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    test::PressMessageBoxButton(dialog, QMessageBox::No);
  });
  EXPECT_EQ(form.QtWindow().AskYesNo(question, "Replace file...", EscapeAnswers::kCancelled),
            YesNoAnswer::kNo);
  // The two UTF-8 bytes C3 A9 in the question have to arrive as the single character U+00E9; read
  // as Latin-1 they would show as two.
  EXPECT_EQ(shown,
            QStringLiteral("'/home/s\u00E9verine/<b>day1</b>.txt' already exists. Replace it?"));
  // Ties the box to the Log's own conversion, so a change to one of them alone fails here.
  EXPECT_EQ(shown, LogLineText(question));
}

// Each of the four actions runs under both escape settings. The button rows give the same answer
// in both halves; only the Escape and closed box rows change, from kCancelled to kNo.
INSTANTIATE_TEST_SUITE_P(
    Answers, QtQuestionTest,
    testing::Values(
        AskCase{"CancellableYes", EscapeAnswers::kCancelled, Action::kYes, YesNoAnswer::kYes},
        AskCase{"CancellableNo", EscapeAnswers::kCancelled, Action::kNo, YesNoAnswer::kNo},
        AskCase{"CancellableEscape", EscapeAnswers::kCancelled, Action::kEscape,
                YesNoAnswer::kCancelled},
        AskCase{"CancellableBoxClosed", EscapeAnswers::kCancelled, Action::kCloseBox,
                YesNoAnswer::kCancelled},
        AskCase{"PlainYes", EscapeAnswers::kNo, Action::kYes, YesNoAnswer::kYes},
        AskCase{"PlainNo", EscapeAnswers::kNo, Action::kNo, YesNoAnswer::kNo},
        AskCase{"PlainEscapeIsNo", EscapeAnswers::kNo, Action::kEscape, YesNoAnswer::kNo},
        AskCase{"PlainBoxClosedIsNo", EscapeAnswers::kNo, Action::kCloseBox, YesNoAnswer::kNo}),
    test::CaseName());

// The list of left work: each row's choice, Recover one row's at most, the
// buttons for all rows, and Escape keeping everything for later.
using Answer = LeftWorkAnswer;
// A row of clicks and the answers they lead to, with expected holding one answer for each entry of
// the list in the same order.
struct ListCase {
  const char* name;
  // The names read LeftWork, the entry's index from 0, then the choice: _0 is Recover and _1 is
  // Discard. "LeftWork2_1" therefore discards the third entry.
  std::vector<const char*> clicks;  // object names of the radio buttons, in order
  const char* button;               // "OK", "DiscardAll", "LaterForAll" or "Escape"
  std::vector<Answer> expected;
};

void PrintTo(const ListCase& row, std::ostream* out) { *out << row.name; }

class QtLeftWorkTest : public testing::TestWithParam<ListCase> {};

TEST_P(QtLeftWorkTest, AnswersAsTheRowsAndButtonsSay) {
  const ListCase& c = GetParam();
  TForm1 form;
  form.show();
  ModalDriver driver;
  QStringList shown;
  driver.Then([&](QWidget* dialog) {
    EXPECT_EQ(dialog->objectName(), "LeftWorkDialog");
    EXPECT_EQ(dialog->windowTitle(), "Recover unsaved work...");
    // The labels are copied while the dialog is up and compared after it has been answered.
    for (const QLabel* label : dialog->findChildren<QLabel*>()) shown << label->text();
    for (const char* name : c.clicks) {
      auto* radio = dialog->findChild<QRadioButton*>(QString::fromLatin1(name));
      ASSERT_NE(radio, nullptr) << name;
      // The order of clicks matters, since choosing Recover in one row takes it from another:
      // after LeftWork0_0 and then LeftWork2_0, entry 0 is back at kLater and entry 2 is kRecover.
      radio->click();
    }
    const std::string button = c.button;
    if (button == "Escape") {
      QTest::keyClick(dialog, Qt::Key_Escape);
    } else if (button == "OK") {
      // OK is a standard button and is looked up by its role in the button box; the other two are
      // found by object name.
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    } else {
      dialog->findChild<QPushButton*>(QString::fromStdString(button))->click();
    }
  });
  // Three entries, so the indexes in the clicks run from 0 to 2 and each expected list has three
  // answers.
  const std::vector<Answer> answers = form.QtWindow().AskLeftWork(
      "3 pieces of unsaved work were found.", "Recover unsaved work...",
      {{"2027-01-04 01:00:00", "'/home/s\xC3\xA9verine/<b>game</b>.nes'"},
       {"2027-01-03 23:00:00", "the text view"},
       {"2027-01-02 12:00:00", "'/tmp/a.tbl'"}});
  EXPECT_EQ(driver.Answered(), 1);
  EXPECT_EQ(answers, c.expected);
  // contains() on a QStringList matches a whole element, not a part of one, so the path has to be
  // the entire text of a label. The same holds for the time below.
  EXPECT_TRUE(shown.contains(QStringLiteral("'/home/s\u00E9verine/<b>game</b>.nes'")))
      << "a path as it is";
  EXPECT_TRUE(shown.contains(QStringLiteral("2027-01-03 23:00:00")));
}

// The last three rows click choices first and then leave by a way that overrides them: DiscardAll
// turns a chosen Recover into kDiscard, while LaterForAll and Escape turn Recover and Discard
// alike into kLater.
INSTANTIATE_TEST_SUITE_P(
    Rows, QtLeftWorkTest,
    testing::Values(ListCase{"NothingChosenIsLater",
                             {},
                             "OK",
                             {Answer::kLater, Answer::kLater, Answer::kLater}},
                    ListCase{"OneOfEach",
                             {"LeftWork1_0", "LeftWork2_1"},
                             "OK",
                             {Answer::kLater, Answer::kRecover, Answer::kDiscard}},
                    ListCase{"RecoverMovesToTheLastRowChosen",
                             {"LeftWork0_0", "LeftWork2_0"},
                             "OK",
                             {Answer::kLater, Answer::kLater, Answer::kRecover}},
                    ListCase{"DiscardAll",
                             {"LeftWork0_0"},
                             "DiscardAll",
                             {Answer::kDiscard, Answer::kDiscard, Answer::kDiscard}},
                    ListCase{"LaterForAll",
                             {"LeftWork0_0", "LeftWork1_1"},
                             "LaterForAll",
                             {Answer::kLater, Answer::kLater, Answer::kLater}},
                    ListCase{"EscapeKeepsAll",
                             {"LeftWork0_0", "LeftWork1_1"},
                             "Escape",
                             {Answer::kLater, Answer::kLater, Answer::kLater}}),
    test::CaseName());

// The real close query: Escape at the image's question keeps the window open
// with its changes; the next close asks again.
TEST(QtCloseQuery, EscapeKeepsTheWindowOpenAndTheNextCloseAsksAgain) {
  test::TempDir dir;
  const std::string rom = dir.File("game.nes");
  test::WriteFileBytes(rom, test::RomBytes(0x200, 5));
  TForm1 form;
  form.show();
  ModalDriver driver;
  driver.Then([&](QWidget* dialog) {
    qobject_cast<QLineEdit*>(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        ->setText(QString::fromStdString(rom));
    // accept() is protected in QFileDialog but public in QDialog. The cast makes the call compile,
    // and as the function is virtual the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
  });
  form.OpenROMfile1->trigger();
  ASSERT_TRUE(IsRomLoaded(form.TheSession().RomImage));
  // Set by hand so that closing has something to ask about; no byte of the image is changed.
  form.TheSession().RomImage.RomModified = true;

  QStringList captions;
  driver.Then([&](QWidget* dialog) {
    captions << dialog->windowTitle();
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  // close() returns false when the window refuses the close event, which is how the cancelled
  // question shows here.
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(IsRomLoaded(form.TheSession().RomImage));

  driver.Then([&](QWidget* dialog) {
    captions << dialog->windowTitle();
    test::PressMessageBoxButton(dialog, QMessageBox::No);
  });
  EXPECT_TRUE(form.close());
  // Two captions, one from each close: the first Escape did not count as an answer for the second.
  EXPECT_EQ(captions, (QStringList{"Save modified ROM data...", "Save modified ROM data..."}));
}

// A name typed into the Insert dialog need not exist: the insertion reports
// it. Existing names typed beside it are inserted first. The answer is the
// same whether the dialog's folder listing has loaded when the user presses
// Return or not (a slow or network folder loads late).
TEST(QtInsertDialog, TypedNamesThatDoNotExistAreTakenAndReported) {
  test::TempDir dir;
  // The Log lines below are compared with full paths. Resolving symbolic links first keeps them
  // equal where the temporary folder is reached through a link.
  const std::string start = std::filesystem::canonical(dir.path()).string();
  // The names typed later are relative, such as "missing.txt", and are looked up from this folder.
  test::CurrentDir here(start);
  const std::string rom = start + "/game.nes";
  test::WriteFileBytes(rom, test::RomBytes(0x30010, 5));
  const std::string table = start + "/names.tbl";
  test::WriteFileText(table, "41=A\n");
  test::WriteFileText(start + "/a.txt", "; nothing to insert\n");
  test::WriteFileText(start + "/b.txt", "; nothing either\n");
  TForm1 form;
  form.show();
  ModalDriver driver;
  // Serves the ROM and table dialogs only; the Insert dialog below needs more care with focus and
  // gets its own handler.
  const auto type = [](QWidget* dialog, const std::string& text) {
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(QString::fromStdString(text));
    QTest::keyClick(field, Qt::Key_Return);
  };
  // Handlers are used in the order they were queued, so the ROM name has to come before the table
  // name, as the two commands do.
  driver.Then([&](QWidget* dialog) { type(dialog, rom); });
  driver.Then([&](QWidget* dialog) { type(dialog, table); });
  form.OpenROMfile1->trigger();
  form.OpenTABLEfile1->trigger();

  struct Row {
    const char* typed;
    Lines log;
  };
  // The scripts typed hold comments only.
  const std::string kNoTextBlock = "Warning: the script holds no .TEXT block.";
  const Lines missing = {"Error: Could not open INPUT TEXT file.",
                         "       Fix the error before continuing.",
                         "       '" + start + "/missing.txt'", "       No such file or directory."};
  // Several names are typed in quotes, separated by spaces, as Qt's file dialog takes them. The
  // order decides the Log: "a.txt" then "missing.txt" inserts the first and reports the second,
  // while the reverse stops at the error and never reaches a.txt. Only the row without a missing
  // file ends with kProcessCompleted.
  const Row rows[] = {
      {"missing.txt", missing},
      {"\"a.txt\" \"missing.txt\"",
       {"Inserting '" + start + "/a.txt'.", kNoTextBlock, missing[0], missing[1], missing[2],
        missing[3]}},
      {"\"missing.txt\" \"a.txt\"", missing},
      {"\"b.txt\" \"a.txt\"",
       {"Inserting '" + start + "/b.txt'.", kNoTextBlock, "Inserting '" + start + "/a.txt'.",
        kNoTextBlock, kProcessCompleted}},
  };
  // Starts at 2 for the ROM and table dialogs already answered. Two passes over four rows add 8,
  // so the driver must have answered 10 by the end.
  int dialogs = 2;
  for (const bool listingLoaded : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.typed) + (listingLoaded ? ", listing loaded" : ", at once"));
      // Without this the lines of earlier rounds would stay in the view and the comparison with
      // row.log would fail.
      form.Log->clear();
      bool openEnabled = false;
      bool loaded = false;
      driver.Then([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->fileMode(), QFileDialog::ExistingFiles) << "several files can be chosen";
        auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        if (listingLoaded) {
          // Waits up to ten seconds for two rows under the folder shown. On a timeout loaded stays
          // false, the name is typed all the same, and the check after the command reports it.
          loaded = QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) >= 2; },
                                   10000);
        }
        // The name is typed where a user types it: into the field, which
        // has the focus. (Qt rewrites an unfocused field with the names its
        // list selected.)
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // A widget gets the keyboard focus only in an active window, so the dialog is activated
        // and waited for before setFocus().
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, 10000));
        field->setFocus();
        field->setText(QString::fromLatin1(row.typed));
        // Read after the name is typed and before Return, because the dialog is answered by that
        // key.
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
          if (button->text().remove(u'&') == "Open") openEnabled = button->isEnabled();
        }
        QTest::keyClick(field, Qt::Key_Return);
      });
      form.InsertTEXTdatatoROM1->trigger();
      ++dialogs;
      if (listingLoaded) {
        EXPECT_TRUE(loaded) << "the folder's listing loaded before the answer";
      }
      EXPECT_TRUE(openEnabled) << "the Open button takes the typed name";
      EXPECT_EQ(LogViewLines(form), row.log);
    }
  }
  EXPECT_EQ(driver.Answered(), dialogs);
}

// Open TEXT file runs the shared open dialog; the name is taken as given.
TEST(QtOpenTextFile, SharedDialogTakesTheNameAsGiven) {
  test::TempDir dir;
  const std::string start = std::filesystem::canonical(dir.path()).string();
  test::CurrentDir here(start);
  // The name has no extension, so it falls outside the "*.txt" filter; the path in the Log shows
  // that no ".txt" was added to it.
  test::WriteFileText(start + "/chapter", ".TEXT\r\nHallo\r\n.ENDT\r\n");
  TForm1 form;
  form.show();
  ModalDriver driver;
  driver.Then([&](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    // Compares the object itself: the command has to run the form's FOpen1, not a dialog made for
    // the occasion.
    EXPECT_EQ(files, form.FOpen1);
    EXPECT_EQ(files->windowTitle(), "Select a TEXT file to edit.");
    EXPECT_EQ(files->nameFilters(), (QStringList{"Script Text file(s) (*.txt)", "All files (*)"}));
    EXPECT_EQ(files->directory().absolutePath().toStdString(), start);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("chapter"));
    QTest::keyClick(field, Qt::Key_Return);
  });
  form.OpenTEXTfile1->trigger();
  EXPECT_EQ(driver.Answered(), 1);
  EXPECT_EQ(LogViewLines(form), (Lines{"Success: TEXT data loaded from '" + start + "/chapter'."}));
  // The view holds plain "\n" line ends although the file has "\r\n".
  EXPECT_EQ(form.vmText->toPlainText(), ".TEXT\nHallo\n.ENDT\n");
  // Filling the view with a file must not count as an edit, or the next close would ask to save
  // untouched text.
  EXPECT_FALSE(form.TheSession().TextView.TextModified);
}

}  // namespace
}  // namespace h4
