/*
 * Drives a real main window and its Qt dialogs, and checks what the dialogs show, which files end
 * up on disk and what the Log says. A test queues its answers with driver_.Then before the call
 * that opens a dialog, because that call returns only once the dialog is closed; the answers run
 * in the order queued, and Answered() shows how many were used. The folders start_ and elsewhere_
 * tell a dialog that opens in the program's folder from one that stays where a file was last
 * chosen. The tests at the end need no window and check how filter strings and Log lines are
 * converted.
 */
#include "ui/qt_window_layer.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "common/program.h"
#include "modal_driver.h"
#include "rom/rom_commands.h"
#include "support/case_name.h"
#include "support/same_bytes.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

namespace h4 {
namespace {

using test::LogViewLines;
using test::ModalDriver;
using test::ReadFileBytes;
using test::RomBytes;
using test::TempDir;
using test::WriteFileBytes;
using Lines = std::vector<std::string>;

// The field is found by the object name it has in Qt's own widget dialog. If it is not there, the
// failure is recorded here and an empty string comes back, so a caller that expects "" still ends
// up in a failed test.
QString FileNameField(QWidget* dialog) {
  auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  EXPECT_NE(field, nullptr);
  return field != nullptr ? field->text() : QString();
}

// True when nothing is selected in the dialog's list of files: a selection
// would outrank the name in the file name field.
bool NothingSelected(QWidget* dialog) {
  auto* files = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
  EXPECT_NE(files, nullptr);
  // Without the list the check above has already failed, so this answers true and adds no second,
  // misleading failure in the caller.
  return files == nullptr || files->selectionModel()->selectedRows().isEmpty();
}

// Types `text` into the dialog's file name field and presses its accept
// button, as a user does.
void TypeAndAccept(QWidget* dialog, const std::string& text) {
  auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(field, nullptr);
  // setText replaces the whole field, so a name the dialog offered does not stay in front of the
  // new one. A full path picks a file in another folder; a bare name is taken in the folder the
  // dialog shows.
  field->setText(QString::fromStdString(text));
  // A completion list that has just popped up would take the Return.
  if (field->completer() != nullptr) field->completer()->popup()->hide();
  QTest::keyClick(field, Qt::Key_Return);
}

// A real TForm1 with its own Qt window layer: every dialog and box below is
// the real one, answered from a timer. The program starts in start/.
class RealDialogsTest : public testing::Test {
 protected:
  // Members are built in the order of their declaration, so Folder can already use dir_ here, and
  // here_ makes start/ the current folder before form_ is built.
  RealDialogsTest()
      : start_(Folder("start")), elsewhere_(Folder("elsewhere")), here_(start_), form_() {
    // The window is shown so that a later isVisible() of false means it was closed, as the close
    // query test checks.
    form_.show();
  }

  std::string Folder(const char* name) {
    const std::string path = dir_.File(name);
    std::filesystem::create_directories(path);
    // canonical() fails on a path that does not exist, so the folder is created first. It resolves
    // symbolic links, so a temporary folder reached through a link still compares equal to the
    // absolute paths the dialogs and the Log give.
    return std::filesystem::canonical(path).string();
  }

  // Expects the shared open dialog set up as a command sets it.
  void ExpectOpenDialog(QWidget* dialog, const char* title, const char* filter,
                        const QString& fileName) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    // Comparing pointers shows that the command used the one shared dialog and made none of its
    // own; settings left by an earlier use could therefore show up in the checks below.
    EXPECT_EQ(files, form_.FOpen1);
    EXPECT_EQ(files->windowTitle().toStdString(), title);
    EXPECT_EQ(files->nameFilters(), QStringList(QString::fromLatin1(filter)));
    EXPECT_EQ(files->directory().absolutePath().toStdString(), start_);
    EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(FileNameField(dialog), fileName);
    EXPECT_TRUE(NothingSelected(dialog)) << "nothing is left selected from the last use";
  }

  // The order of these members is also their lifetime: driver_ goes first and dir_ last, so the
  // window is gone before the folder it worked in.
  TempDir dir_;
  const std::string start_;
  const std::string elsewhere_;
  test::CurrentDir here_;
  TForm1 form_;
  ModalDriver driver_;
};

TEST_F(RealDialogsTest, OpenRomFileRunsTheSharedOpenDialog) {
  const std::string path = elsewhere_ + "/game.nes";
  WriteFileBytes(path, RomBytes(0x200, 5));
  // The lambda may hold references to the test's locals, because it runs inside the trigger below
  // while they are still alive.
  driver_.Then([&](QWidget* dialog) {
    ExpectOpenDialog(dialog, "Open the 'HALCYRA 4' NES file.", "Nes file (*.nes)", "");
    TypeAndAccept(dialog, path);
  });
  form_.OpenROMfile1->trigger();

  ASSERT_TRUE(IsRomLoaded(form_.TheSession().RomImage));
  EXPECT_EQ(form_.TheSession().RomImage.RomPath, path);
  EXPECT_EQ(LogViewLines(form_), (Lines{"'" + path + "' loaded successfully!", kProcessCompleted}));
}

// The second dialog has to be the program's own message. If Qt checked the name itself, its
// warning would come up instead and the open dialog would stay open behind it.
TEST_F(RealDialogsTest, NameTypedThatDoesNotExistIsAcceptedAndTheFailureIsAMessage) {
  driver_.Then([&](QWidget* dialog) { TypeAndAccept(dialog, "missing.nes"); });
  driver_.Then([&](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Error: Could not open ROM file.");
    EXPECT_EQ(box->windowTitle().toStdString(), kProgramTitle);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    test::PressMessageBoxButton(dialog, QMessageBox::Ok);
  });
  form_.OpenROMfile1->trigger();
  EXPECT_EQ(driver_.Answered(), 2);
  // The bare name was completed with the dialog's folder, and the path is kept in the session
  // although nothing was loaded from it.
  EXPECT_EQ(form_.TheSession().RomImage.RomPath, start_ + "/missing.nes");
  EXPECT_FALSE(IsRomLoaded(form_.TheSession().RomImage));
  // The message names no file: the Log says which, and why.
  EXPECT_EQ(LogViewLines(form_),
            (Lines{"       '" + start_ + "/missing.nes'", "       No such file or directory."}));
}

// Two files are chosen in elsewhere/, one after the other. The table dialog, the save dialog and
// the second ROM dialog must each open in start/ all the same, with an empty name field.
TEST_F(RealDialogsTest, EachDialogOpensInStartDirAfterAnotherFolderWasChosen) {
  const std::string rom = elsewhere_ + "/game.nes";
  WriteFileBytes(rom, RomBytes(0x200, 5));
  const std::string table = elsewhere_ + "/names.tbl";
  test::WriteFileText(table, "41=A\n");
  driver_.Then([&](QWidget* dialog) { TypeAndAccept(dialog, rom); });
  driver_.Then([&](QWidget* dialog) {
    ExpectOpenDialog(dialog, "Select a 'TABLE' file to use.", "Table file (*.tbl)", "");
    TypeAndAccept(dialog, table);
  });
  // ExpectOpenDialog insists on FOpen1, so the save dialog, which is FSave1, is checked by hand.
  // It is cancelled, and no file is written.
  driver_.Then([&](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files, form_.FSave1);
    EXPECT_EQ(files->directory().absolutePath().toStdString(), start_);
    EXPECT_EQ(FileNameField(dialog), "");
    files->reject();
  });
  driver_.Then([&](QWidget* dialog) {
    ExpectOpenDialog(dialog, "Open the 'HALCYRA 4' NES file.", "Nes file (*.nes)", "");
    qobject_cast<QFileDialog*>(dialog)->reject();
  });
  form_.OpenROMfile1->trigger();
  form_.OpenTABLEfile1->trigger();
  form_.DumpTEXTdatatoafile1->trigger();
  form_.OpenROMfile1->trigger();
  EXPECT_EQ(driver_.Answered(), 4);
  EXPECT_EQ(form_.TheSession().CharTable.TablePath, table);
  EXPECT_EQ(form_.TheSession().RomImage.RomPath, rom) << "the cancelled open changed nothing";
}

// The open dialog is shared: a use that sets no file name offers the name of
// the last use, in StartDir all the same.
TEST_F(RealDialogsTest, SharedOpenDialogOffersTheLastNameWhenGivenNone) {
  const std::string other = elsewhere_ + "/chapter1.txt";
  const std::string inStart = start_ + "/chapter2.txt";
  test::WriteFileText(other, "; one\n");
  test::WriteFileText(inStart, "; two\n");
  // The layer is called directly, without a menu item, so that the test decides exactly which file
  // name each use of the dialog is given.
  WindowLayer& layer = form_.QtWindow();
  // std::nullopt as the last value means that no file name is given, and the dialog keeps the one
  // it had. An empty string is a name given, and clears the field, as the last step of this test
  // shows.
  const FileDialogSetup chooseScripts = {"Select the '*.TXT' file(s) to insert.",
                                         "Script Text file(s)|*.txt", start_, std::nullopt};

  driver_.Then([&](QWidget* dialog) { TypeAndAccept(dialog, other); });
  EXPECT_EQ(layer.AskOpenFile({"first", "Script Text file(s)|*.txt", start_, ""}), other);

  // The file last chosen lies outside start/, so it is offered with its full path. After
  // chapter2.txt has been chosen, which lies in start/, the name alone is offered.
  driver_.Then([&](QWidget* dialog) {
    ExpectOpenDialog(dialog, "Select the '*.TXT' file(s) to insert.", "Script Text file(s) (*.txt)",
                     QString::fromStdString(other));
    EXPECT_EQ(qobject_cast<QFileDialog*>(dialog)->fileMode(), QFileDialog::ExistingFiles);
    TypeAndAccept(dialog, other);
  });
  EXPECT_EQ(layer.AskOpenFiles(chooseScripts), std::vector<std::string>{other});

  driver_.Then([&](QWidget* dialog) { TypeAndAccept(dialog, inStart); });
  EXPECT_EQ(layer.AskOpenFiles(chooseScripts), std::vector<std::string>{inStart});
  driver_.Then([&](QWidget* dialog) {
    EXPECT_EQ(FileNameField(dialog), "chapter2.txt") << "a file in StartDir by its name";
    qobject_cast<QFileDialog*>(dialog)->reject();
  });
  // A cancelled dialog gives std::nullopt, not an empty list, so a caller can tell a cancel from
  // an answer.
  EXPECT_EQ(layer.AskOpenFiles(chooseScripts), std::nullopt);

  driver_.Then([&](QWidget* dialog) {
    EXPECT_EQ(FileNameField(dialog), "") << "an empty name given clears the field";
    qobject_cast<QFileDialog*>(dialog)->reject();
  });
  EXPECT_EQ(layer.AskOpenFile({"again", "Nes file|*.nes", start_, ""}), std::nullopt);
}

// Insert asks for a table first when none is loaded, then for the scripts in
// the same dialog, which offers the name it was last given.
TEST_F(RealDialogsTest, InsertAsksForATableThenForScriptsInTheSharedDialog) {
  const std::string rom = elsewhere_ + "/game.nes";
  WriteFileBytes(rom, RomBytes(0x30010, 5));
  const std::string table = elsewhere_ + "/names.tbl";
  test::WriteFileText(table, "41=A\n");
  const std::string script = start_ + "/chapter.txt";
  test::WriteFileText(script, "; nothing to insert\n");
  driver_.Then([&](QWidget* dialog) { TypeAndAccept(dialog, rom); });
  form_.OpenROMfile1->trigger();
  // Cleared so that the first Log line checked below belongs to the insert command and not to the
  // opening of the ROM.
  form_.Log->clear();

  driver_.Then([&](QWidget* dialog) {
    ExpectOpenDialog(dialog, "Select a 'TABLE' file to use.", "Table file (*.tbl)", "");
    TypeAndAccept(dialog, table);
  });
  // The script dialog is given no name, so it still offers the table's path from the answer
  // before. That path is in elsewhere/ and shows in full, while the folder is start/ again.
  driver_.Then([&](QWidget* dialog) {
    ExpectOpenDialog(dialog, "Select the '*.TXT' file(s) to insert.", "Script Text file(s) (*.txt)",
                     QString::fromStdString(table));
    EXPECT_EQ(qobject_cast<QFileDialog*>(dialog)->fileMode(), QFileDialog::ExistingFiles);
    // A bare name, taken in start/; the Log line checked at the end shows it completed to the full
    // path.
    TypeAndAccept(dialog, "chapter.txt");
  });
  form_.InsertTEXTdatatoROM1->trigger();

  // One answer for opening the ROM and two for the insert: the table, then the script.
  EXPECT_EQ(driver_.Answered(), 3);
  EXPECT_EQ(form_.TheSession().CharTable.TablePath, table);
  const Lines log = LogViewLines(form_);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "Table file '" + table + "' loaded successfully!");
  EXPECT_EQ(log.back(), kProcessCompleted);
  EXPECT_NE(std::find(log.begin(), log.end(), "Inserting '" + script + "'."), log.end());
}

TEST_F(RealDialogsTest, SeveralFilesComeBackInTheDialogsOrder) {
  for (const char* name : {"a.txt", "b.txt"}) test::WriteFileText(start_ + "/" + name, "x\n");
  // Several names are typed in quotes with a space between them. "b.txt" comes first on purpose: a
  // result sorted by name would give a.txt first and fail.
  driver_.Then([&](QWidget* dialog) { TypeAndAccept(dialog, "\"b.txt\" \"a.txt\""); });
  const auto chosen = form_.QtWindow().AskOpenFiles(
      {"Select the '*.TXT' file(s) to insert.", "Script Text file(s)|*.txt", start_, ""});
  EXPECT_EQ(chosen, (std::vector<std::string>{start_ + "/b.txt", start_ + "/a.txt"}));
}

// Save TEXT DATA to a file replaces the view's own file without a question,
// and another existing file (a backup cartridge, someone's notes) only after
// Qt's own question: No goes back to the dialog and leaves the file as it
// was.
struct ReplaceRow {
  const char* name;
  // The file saved to: the view's own, or another that exists.
  bool viewsOwnFile;
  // Whether Qt's question comes, and what it is answered.
  bool asked;
  // Means something only when `asked` is true; without a question it is not read to choose a
  // button.
  bool yes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReplaceRow. Without it a failing case would print the row as raw bytes.
void PrintTo(const ReplaceRow& row, std::ostream* out) { *out << row.name; }

// RealDialogsTest is already a testing::Test, so only WithParamInterface is added; TestWithParam
// would bring in testing::Test a second time.
class SaveReplaceTest : public RealDialogsTest, public testing::WithParamInterface<ReplaceRow> {};

TEST_P(SaveReplaceTest, AnotherExistingFileIsReplacedOnlyAfterQtsQuestion) {
  const ReplaceRow& row = GetParam();
  const std::string rom = elsewhere_ + "/game.nes";
  WriteFileBytes(rom, RomBytes(0x200, 5));
  driver_.Then([&](QWidget* dialog) { TypeAndAccept(dialog, rom); });
  form_.OpenROMfile1->trigger();
  // Opening this file is what makes it the view's own: TextPath is then the path that the save may
  // replace without a question.
  const std::string own = elsewhere_ + "/script.txt";
  test::WriteFileText(own, "the view's file\r\n");
  driver_.Then([&](QWidget* dialog) { TypeAndAccept(dialog, own); });
  form_.OpenTEXTfile1->trigger();
  ASSERT_EQ(form_.TheSession().TextView.TextPath, own);
  form_.Log->clear();

  const std::string target = row.viewsOwnFile ? own : elsewhere_ + "/backup.nes";
  // The old text has 23 bytes and the new one 21. A save that wrote over the start without cutting
  // the file would leave two old bytes at the end, and the byte comparison would show them.
  if (!row.viewsOwnFile) test::WriteFileText(target, "an older, longer file\r\n");
  const std::vector<std::uint8_t> before = ReadFileBytes(target);
  form_.QtWindow().ReplaceText(".TEXT\r\nHello\r\n.ENDT\r\n");
  // The timer's lambda copies the dialog pointer, since this parameter is gone when the timer
  // fires, but may refer to target, which outlives the trigger. With the dialog as its context the
  // timer does not fire once the dialog is destroyed.
  driver_.Then([&](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files, form_.FSave1);
    EXPECT_EQ(files->windowTitle(), "Text file to DUMP text data to...");
    EXPECT_EQ(files->nameFilters(), QStringList("All files (*)"));
    EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(files->defaultSuffix().isEmpty()) << "no extension is added";
    // Qt asks from inside the dialog's accept: accepted once this answer
    // returned, so that the driver sees the question.
    QTimer::singleShot(0, dialog, [dialog, &target] { TypeAndAccept(dialog, target); });
  });
  if (row.asked) {
    driver_.Then([&](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr) << "Qt's question before replacing";
      EXPECT_TRUE(box->text().contains(QStringLiteral("already exists")))
          << box->text().toStdString();
      test::PressMessageBoxButton(dialog, row.yes ? QMessageBox::Yes : QMessageBox::No);
    });
    // No goes back to the dialog.
    if (!row.yes) driver_.Then([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
  }
  form_.DumpTEXTdatatoafile1->trigger();

  // Opening the ROM, opening the text and the save dialog make 3 answers. Yes to Qt's question
  // makes 4; No makes 5, because the dialog that comes back has to be cancelled as well.
  EXPECT_EQ(driver_.Answered(), row.asked ? (row.yes ? 4 : 5) : 3);
  const std::string expected = ".TEXT\r\nHello\r\n.ENDT\r\n";
  if (row.asked && !row.yes) {
    EXPECT_EQ(ReadFileBytes(target), before);
    EXPECT_EQ(LogViewLines(form_), Lines{});
  } else {
    // The comparison is by bytes, so it also holds the save to the \r\n line ends the text was
    // given with.
    EXPECT_EQ(ReadFileBytes(target), std::vector<std::uint8_t>(expected.begin(), expected.end()));
    EXPECT_EQ(LogViewLines(form_), (Lines{"Success: TEXT data saved to '" + target + "'."}));
  }
}

// The view's own file needs no answer to a question, so its last value is just a filler; the other
// file is tried with both answers.
INSTANTIATE_TEST_SUITE_P(Targets, SaveReplaceTest,
                         testing::Values(ReplaceRow{"ViewsOwnFile", true, false, false},
                                         ReplaceRow{"OtherFileYes", false, true, true},
                                         ReplaceRow{"OtherFileNo", false, true, false}),
                         test::CaseName());

// Export IPS/BPS patch offers the cartridge's name with the patch's extension,
// and the dialog adds that extension to a name typed without one, as Qt's
// save dialogs add their filter's; Save ROM file as... adds ".nes" so; the
// next save in the shared dialog adds none.
TEST_F(RealDialogsTest, ExportPatchOffersTheCartridgesNameAndAddsTheExtension) {
  const std::string rom = elsewhere_ + "/Halcyra 4.nes";
  WriteFileBytes(rom, RomBytes(0x200, 5));
  driver_.Then([&](QWidget* dialog) { TypeAndAccept(dialog, rom); });
  form_.OpenROMfile1->trigger();

  struct Row {
    QAction* item;
    const char* suffix;
    const char* offered;
    const char* typed;
    const char* written;
  };
  // Each row runs in the same FSave1, so the suffix has to change from ips to bps, back to ips and
  // then to nes. "kept.patch" and "translated.bin" already have an extension and must be written
  // as typed, while "translation" becomes "translation.ips" or "translation.bps".
  const Row rows[] = {
      {form_.ExportIPSpatch1, "ips", "Halcyra 4.ips", "translation", "translation.ips"},
      {form_.ExportBPSpatch1, "bps", "Halcyra 4.bps", "translation", "translation.bps"},
      {form_.ExportIPSpatch1, "ips", "Halcyra 4.ips", "kept.patch", "kept.patch"},
      {form_.SaveROMfileas1, "nes", "", "translated", "translated.nes"},
      {form_.SaveROMfileas1, "nes", "", "translated.bin", "translated.bin"},
  };
  for (const Row& row : rows) {
    driver_.Then([&](QWidget* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      ASSERT_NE(files, nullptr);
      EXPECT_EQ(files, form_.FSave1);
      EXPECT_EQ(files->defaultSuffix().toStdString(), row.suffix);
      EXPECT_EQ(FileNameField(dialog).toStdString(), row.offered);
      TypeAndAccept(dialog, row.typed);
    });
    row.item->trigger();
    EXPECT_TRUE(std::filesystem::exists(start_ + "/" + row.written)) << row.written;
    // Where a suffix was added, the name as typed must not exist beside it: "translation.ips" is
    // written and "translation" is not.
    if (std::string(row.typed) != row.written) {
      EXPECT_FALSE(std::filesystem::exists(start_ + "/" + row.typed)) << row.typed;
    }
  }

  form_.QtWindow().ReplaceText(".TEXT\r\nHello\r\n.ENDT\r\n");
  // The last export left "nes" as the suffix of the shared dialog. If the text save did not clear
  // it, "script" would be written as "script.nes".
  driver_.Then([&](QWidget* dialog) {
    EXPECT_TRUE(qobject_cast<QFileDialog*>(dialog)->defaultSuffix().isEmpty());
    TypeAndAccept(dialog, "script");
  });
  form_.DumpTEXTdatatoafile1->trigger();
  EXPECT_TRUE(std::filesystem::exists(start_ + "/script"));
  // One open dialog, five rows and the text save: 7 answers, so no further question came up.
  EXPECT_EQ(driver_.Answered(), 7);
}

// The close query's question is a real question box; Yes saves.
TEST_F(RealDialogsTest, CloseQueryAsksInAQuestionBox) {
  const std::string rom = elsewhere_ + "/game.nes";
  const std::vector<std::uint8_t> onDisk = RomBytes(0x200, 5);
  WriteFileBytes(rom, onDisk);
  driver_.Then([&](QWidget* dialog) { TypeAndAccept(dialog, rom); });
  form_.OpenROMfile1->trigger();
  form_.TheSession().RomImage.Buffers->RomData[0x10] = 0x5A;
  // The byte above is written straight into the buffer, past the commands that edit the ROM, so
  // the flag for the close query is set by hand.
  form_.TheSession().RomImage.RomModified = true;
  form_.Log->clear();

  driver_.Then([&](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "ROM data modified. Save data back to the ROM file?");
    EXPECT_EQ(box->windowTitle(), "Save modified ROM data...");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    test::PressMessageBoxButton(dialog, QMessageBox::Yes);
  });
  form_.Exitprogram1->trigger();

  EXPECT_EQ(driver_.Answered(), 2);
  EXPECT_FALSE(form_.isVisible());
  // The expected file is the one first written with only byte 0x10 changed, so a save that touched
  // another byte or changed the length fails.
  std::vector<std::uint8_t> saved = onDisk;
  saved[0x10] = 0x5A;
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(rom), saved));
  EXPECT_EQ(LogViewLines(form_),
            (Lines{"ROM data was saved to 'game.nes'.", NowHoldsTranslationLine(rom)}));
}

TEST_F(RealDialogsTest, SaveRomFileQuestionNoLeavesTheFile) {
  const std::string rom = elsewhere_ + "/game.nes";
  WriteFileBytes(rom, RomBytes(0x200, 5));
  driver_.Then([&](QWidget* dialog) { TypeAndAccept(dialog, rom); });
  form_.OpenROMfile1->trigger();
  // Changes the ROM in memory so that it can differ from the file; a save despite the No would
  // then show in the bytes. RomModified is not set here: this command asks even so.
  form_.TheSession().RomImage.Buffers->RomData[0] = 0;
  form_.Log->clear();
  driver_.Then([&](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Save ROM data...");
    // In a box with Yes and No but no Cancel, Qt lets Escape press No.
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  form_.SaveROMfile1->trigger();
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(rom), RomBytes(0x200, 5))) << "Escape answers No";
  // Declining is not an error: the command still ends with its usual closing line and nothing
  // else.
  EXPECT_EQ(LogViewLines(form_), (Lines{kProcessCompleted}));
}

// A name completion list still open when the name is accepted goes with the
// dialog; left on screen it would take the keys meant for the window.
TEST_F(RealDialogsTest, NameCompletionListClosesWithTheDialog) {
  const std::string rom = start_ + "/game.nes";
  WriteFileBytes(rom, RomBytes(0x200, 5));
  // Kept outside the lambda so that the list can be looked at after the dialog has closed.
  QWidget* popup = nullptr;
  driver_.Then([&](QWidget* dialog) {
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->completer(), nullptr);
    popup = field->completer()->popup();
    // The list as the completion shows it while a name is typed.
    popup->show();
    ASSERT_TRUE(popup->isVisible());
    field->setText(QString::fromStdString(rom));
    // TypeAndAccept would not do here, since it hides the completion list before it accepts.
    // accept() is called with the list still open, so closing it is left to the window layer.
    static_cast<QDialog*>(dialog)->accept();
  });
  form_.OpenROMfile1->trigger();
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->isVisible());
  EXPECT_TRUE(IsRomLoaded(form_.TheSession().RomImage));
}

struct FilterRow {
  const char* name;
  const char* filter;
  QStringList expected;
};

void PrintTo(const FilterRow& row, std::ostream* out) { *out << row.name; }

// QtNameFilters is called as a plain function, so these cases need neither the window nor the
// driver.
class QtNameFiltersTest : public testing::TestWithParam<FilterRow> {};

TEST_P(QtNameFiltersTest, ShowsTheFilterAsQtDoes) {
  EXPECT_EQ(QtNameFilters(GetParam().filter), GetParam().expected);
}

// A filter is a row of label and pattern pairs split at "|": "Nes file|*.nes|Table file|*.tbl"
// gives four parts and so two entries. A ";" between patterns becomes a space, and "*.*" becomes
// "*", because as a plain wildcard "*.*" would leave out names without a dot.
INSTANTIATE_TEST_SUITE_P(
    Filters, QtNameFiltersTest,
    testing::Values(FilterRow{"Rom", "Nes file|*.nes", {"Nes file (*.nes)"}},
                    FilterRow{
                        "Scripts", "Script Text file(s)|*.txt", {"Script Text file(s) (*.txt)"}},
                    FilterRow{"AllFiles", "All files|*.*", {"All files (*)"}},
                    FilterRow{"SeveralPatterns", "Images|*.nes;*.fds", {"Images (*.nes *.fds)"}},
                    FilterRow{"TwoEntries",
                              "Nes file|*.nes|Table file|*.tbl",
                              {"Nes file (*.nes)", "Table file (*.tbl)"}}),
    test::CaseName());

// The bytes C3 A9 are valid UTF-8 and become the one character U+00E9. A lone E9 followed by a
// space is not valid UTF-8, so it is read as Latin-1, which gives U+00E9 too. The last line checks
// that leading spaces are kept.
TEST(LogLineText, PathsShowAsUtf8AndOtherBytesAsLatin1) {
  EXPECT_EQ(LogLineText("'/home/s\xC3\xA9verine/jeu.nes' loaded successfully!"),
            QStringLiteral("'/home/s\u00E9verine/jeu.nes' loaded successfully!"));
  EXPECT_EQ(LogLineText("[3] bad byte \xE9 here"), QStringLiteral("[3] bad byte \u00E9 here"));
  EXPECT_EQ(LogLineText("       Changes from this file were undone."),
            QStringLiteral("       Changes from this file were undone."));
}

// A name holding a line feed forges no Log line of its own, an escape code
// reaches no one: each control character shows as "\xNN".
TEST(LogLineText, ControlCharactersOfANameShowEscaped) {
  // Four control characters are tried: the line feed becomes \x0A, the escape \x1B, the tab \x09
  // and the delete character \x7F, each with two upper-case hex digits. The "[2J" after the escape
  // is ordinary text and stays.
  EXPECT_EQ(LogLineText("'/tmp/a\nWarning: forged\x1B[2J\t\x7F.nes' loaded successfully!"),
            QStringLiteral("'/tmp/a\\x0AWarning: forged\\x1B[2J\\x09\\x7F.nes' loaded "
                           "successfully!"));
  // Both rules in one name: C3 A9 is still decoded as one letter while the carriage return right
  // after it is escaped.
  EXPECT_EQ(LogLineText("'/home/s\xC3\xA9\r.nes'"), QStringLiteral("'/home/s\u00E9\\x0D.nes'"));
}

}  // namespace
}  // namespace h4
