// The window behaves as a Qt editor: a split between the text and the Log
// that the user moves, its size, place and split kept from run to run, word
// wrap and zoom, copy and paste in the text view's menu and on the keys of
// this window, Decode Text and a table's re-showing undone as one step each,
// the view's file and its changed mark in the title, and a command line
// (files, --help, --version).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "app/project.h"
#include "common/program.h"
#include "form_window.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "ui/fonts.h"
#include "ui/main_window.h"
#include "ui/view_menu.h"
#include "ui_test_support.h"

namespace h4 {
namespace {

using test::FormWindow;
using test::LogViewLines;
using test::TempDir;
using Lines = std::vector<std::string>;

class QtEditorTest : public testing::Test {
 protected:
  QtEditorTest() : form_(&window_) { window_.qt = &form_.QtWindow(); }

  std::string LoadRom() {
    const std::string rom = dir_.File("game.nes");
    test::WriteFileBytes(rom, test::RomBytes(0x400, 3));
    window_.openAnswers.push_back(rom);
    form_.OpenROMfile1->trigger();
    return rom;
  }

  TempDir dir_;
  FormWindow window_;
  TForm1 form_;
};

// Dragging the handle between the text and the Log moves the split; a
// taller window gives the text the room, not the Log.
TEST_F(QtEditorTest, TheSplitBetweenTextAndLogMovesWithTheHandle) {
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  QSplitter* split = form_.Split1;
  ASSERT_EQ(split->count(), 2);
  EXPECT_TRUE(split->widget(0)->isAncestorOf(form_.vmText));
  EXPECT_EQ(split->widget(1), form_.Log);
  ASSERT_EQ(form_.Log->height(), 89);

  QSplitterHandle* handle = split->handle(1);
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(handle->isVisible());
  const QPoint grab = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grab);
  QTest::mouseMove(handle, grab + QPoint(0, -40));
  QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grab + QPoint(0, -40));
  // The pointer grabs the handle a pixel or two off its middle.
  EXPECT_NEAR(form_.Log->height(), 129, 3) << "the Log took the 40 pixels";
  const int log = form_.Log->height();

  const int text = form_.vmText->height();
  form_.resize(form_.width(), form_.height() + 100);
  QTRY_COMPARE(form_.vmText->height(), text + 100);
  EXPECT_EQ(form_.Log->height(), log);
}

// What one run leaves, the next finds: size, place, split, word wrap, zoom;
// and a window closed maximised opens maximised. With nothing kept, the
// window opens where and as large as it always did.
TEST_F(QtEditorTest, SizePlaceSplitAndMaximisedStateAreKeptForTheNextRun) {
  QSettings().remove(QStringLiteral("MainWindow"));
  {
    FormWindow window;
    TForm1 first(&window);
    EXPECT_FALSE(first.RestorePlace()) << "nothing kept yet";
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    EXPECT_EQ(first.frameGeometry(), QRect(48, 55, 434, 476));
    first.setGeometry(QRect(130, 140, 700, 520));
    first.Split1->setSizes({300, 160});
    first.TheViewMenu().WordWrap1->trigger();
    first.TheViewMenu().ZoomIn1->trigger();
    first.TheViewMenu().ZoomIn1->trigger();
    QApplication::processEvents();
    const QRect kept = first.geometry();
    const int log = first.Log->height();
    first.close();
    first.KeepPlace();

    FormWindow window2;
    TForm1 second(&window2);
    EXPECT_TRUE(second.RestorePlace());
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    QApplication::processEvents();
    EXPECT_EQ(second.geometry(), kept);
    EXPECT_EQ(second.Log->height(), log);
    EXPECT_TRUE(second.TheViewMenu().WordWrap1->isChecked());
    EXPECT_EQ(second.vmText->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(second.vmText->font().pointSize(), TextViewFont().pointSize() + 2);
    second.showMaximized();
    QTRY_VERIFY(second.isMaximized());
    second.close();
    second.KeepPlace();
  }
  FormWindow window3;
  TForm1 third(&window3);
  EXPECT_TRUE(third.RestorePlace());
  third.show();
  QTRY_VERIFY(third.isMaximized());
  third.close();
  QSettings().remove(QStringLiteral("MainWindow"));
}

// View > Word wrap and the zoom keys act on the text view; Ctrl+C and
// Ctrl+V stay the Miscellaneous items while Ctrl+Insert, Shift+Insert and
// Shift+Delete copy, paste and cut in the view.
TEST_F(QtEditorTest, WordWrapZoomAndTheCopyKeysOfThisWindow) {
  ASSERT_TRUE(test::ShowWithTextViewFocused(form_));
  QPlainTextEdit& view = *form_.vmText;
  ViewMenu& menu = form_.TheViewMenu();
  EXPECT_EQ(view.lineWrapMode(), QPlainTextEdit::NoWrap);
  menu.WordWrap1->trigger();
  EXPECT_EQ(view.lineWrapMode(), QPlainTextEdit::WidgetWidth);
  menu.WordWrap1->trigger();
  EXPECT_EQ(view.lineWrapMode(), QPlainTextEdit::NoWrap);

  const int size = TextViewFont().pointSize();
  struct Key {
    Qt::Key key;
    int size;
  };
  for (const Key& key : {Key{Qt::Key_Plus, size + 1}, Key{Qt::Key_Equal, size + 2},
                         Key{Qt::Key_Minus, size + 1}, Key{Qt::Key_0, size}}) {
    QTest::keyClick(&view, key.key, Qt::ControlModifier);
    EXPECT_EQ(view.font().pointSize(), key.size) << QKeySequence(key.key).toString().toStdString();
  }
  EXPECT_TRUE(view.toPlainText().isEmpty()) << "no key typed into the text";

  view.setPlainText(QStringLiteral("Kaufen"));
  form_.QtWindow().AppendLog("a Log line");
  view.selectAll();
  QTest::keyClick(&view, Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Kaufen"));
  QTest::keyClick(&view, Qt::Key_End);
  QTest::keyClick(&view, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(view.toPlainText(), QStringLiteral("KaufenKaufen"));
  view.selectAll();
  QTest::keyClick(&view, Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(view.toPlainText(), QString());
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("KaufenKaufen"));

  QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(view.toPlainText(), QString()) << "Ctrl+V shows or hides the Log";
  EXPECT_FALSE(form_.ViewLog1->isChecked());
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(LogViewLines(form_), Lines{}) << "Ctrl+C clears the Log";
}

// The text view's context menu names the keys that do the same here, and
// its items do what they say.
TEST_F(QtEditorTest, TheTextViewsMenuCopiesCutsAndPastes) {
  QPlainTextEdit& view = *form_.vmText;
  view.setPlainText(QStringLiteral("Einkaufen"));
  QTextCursor cursor = view.textCursor();
  cursor.setPosition(0);
  cursor.setPosition(3, QTextCursor::KeepAnchor);
  view.setTextCursor(cursor);
  std::unique_ptr<QMenu> menu(form_.TheViewMenu().MakeTextMenu());
  const auto item = [&menu](const char* name) {
    auto* found = menu->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  };
  struct Row {
    const char* name;
    QKeySequence key;
  };
  for (const Row& row : {Row{"Cut1", QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
                         Row{"Copy1", QKeySequence(Qt::CTRL | Qt::Key_Insert)},
                         Row{"Paste1", QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
                         Row{"SelectAll1", QKeySequence::SelectAll}}) {
    ASSERT_NE(item(row.name), nullptr);
    EXPECT_EQ(item(row.name)->shortcut(), row.key) << row.name;
  }
  item("Copy1")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Ein"));
  item("Cut1")->trigger();
  EXPECT_EQ(view.toPlainText(), QStringLiteral("kaufen"));
  view.moveCursor(QTextCursor::End);
  std::unique_ptr<QMenu> again(form_.TheViewMenu().MakeTextMenu());
  EXPECT_FALSE(again->findChild<QAction*>(QStringLiteral("Copy1"))->isEnabled())
      << "nothing selected";
  again->findChild<QAction*>(QStringLiteral("Paste1"))->trigger();
  EXPECT_EQ(view.toPlainText(), QStringLiteral("kaufenEin"));
  again->findChild<QAction*>(QStringLiteral("SelectAll1"))->trigger();
  EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("kaufenEin"));
}

// Decode Text, and a table that shows the view in another encoding, are
// each one step of the undo history: the edits before them stay undoable.
TEST_F(QtEditorTest, DecodeTextAndATablesReshowingAreOneUndoStepEach) {
  test::OpenDemoKit(form_, window_, dir_);
  QPlainTextEdit& view = *form_.vmText;
  view.setPlainText(QStringLiteral("typed"));
  view.moveCursor(QTextCursor::End);
  view.insertPlainText(QStringLiteral(" more"));
  window_.yesNoAnswers.push_back(false);  // drop the typed text
  form_.DecodeText1->trigger();
  const QString decoded = view.toPlainText();
  ASSERT_TRUE(decoded.contains(QStringLiteral(".END-TEXT"))) << decoded.left(40).toStdString();
  EXPECT_FALSE(form_.TheSession().TextView.TextModified);
  view.undo();
  EXPECT_EQ(view.toPlainText(), QStringLiteral("typed more")) << "Decode Text undone";
  EXPECT_TRUE(form_.TheSession().TextView.TextModified);
  view.undo();
  EXPECT_EQ(view.toPlainText(), QStringLiteral("typed")) << "the edit before it";
  view.redo();
  view.redo();
  EXPECT_EQ(view.toPlainText(), decoded);

  // "\xC3\xA4" shown one byte per character, then as the UTF-8 a table calls for.
  form_.QtWindow().ReplaceText("\xC3\xA4");
  ASSERT_EQ(view.toPlainText(), QString::fromLatin1("\xC3\xA4"));
  const std::string utf8 = dir_.File("utf8.tbl");
  test::WriteFileText(utf8, "41=A\n42=\xC3\xA4\n");
  window_.openAnswers.push_back(utf8);
  form_.OpenTABLEfile1->trigger();
  ASSERT_EQ(form_.TheSession().ViewEncoding, TextEncoding::kUtf8);
  EXPECT_EQ(view.toPlainText(), QStringLiteral("\u00E4"));
  view.undo();
  EXPECT_EQ(view.toPlainText(), QString::fromLatin1("\xC3\xA4"));
  view.undo();
  EXPECT_EQ(view.toPlainText(), decoded) << "the history before both is kept";
}

// The title names the view's file, and Qt's mark shows changed text.
TEST_F(QtEditorTest, TheTitleNamesTheViewsFileAndMarksChanges) {
  const QString program = QString::fromLatin1(kProgramTitle);
  EXPECT_EQ(form_.windowTitle(), program);
  EXPECT_FALSE(form_.isWindowModified());
  const std::string script = dir_.File("kapitel 1.txt");
  test::WriteFileText(script, ".TEXT\r\nA\r\n.ENDT\r\n");
  window_.openAnswers.push_back(script);
  form_.OpenTEXTfile1->trigger();
  EXPECT_EQ(form_.windowTitle(), QStringLiteral("kapitel 1.txt[*] - ") + program);
  EXPECT_FALSE(form_.isWindowModified());
  form_.vmText->moveCursor(QTextCursor::End);
  form_.vmText->insertPlainText(QStringLiteral("B"));
  EXPECT_TRUE(form_.isWindowModified());
  form_.vmText->undo();
  EXPECT_FALSE(form_.isWindowModified()) << "back to the file's text";
}

// "h4text FILE..." opens each file as if dropped on the window; --help and
// --version answer on the terminal without a display.
TEST(WindowCommandLineTest, FilesNamedAreOpenedAndHelpNeedsNoDisplay) {
  TempDir dir;
  const std::string rom = dir.File("game.nes");
  test::WriteFileBytes(rom, test::RomBytes(0x400, 3));
  test::WriteFileText(dir.File("game.tbl"), "41=A\n");
  test::WriteFileText(dir.File("kapitel.txt"), ".TEXT\r\nA\r\n.ENDT\r\n");
  const std::string dump = dir.File("dump.txt");
  const std::vector<std::string> env = {
      "-i",
      "QT_QPA_PLATFORM=offscreen",
      "HOME=" + dir.File("home"),
      "XDG_STATE_HOME=" + dir.File("state"),
      "XDG_CONFIG_HOME=" + dir.File("config"),
      "XDG_DATA_HOME=" + dir.File("data"),
      "XDG_RUNTIME_DIR=" + dir.File("runtime"),
      "ASAN_OPTIONS=detect_leaks=0",
      "H4TEXT_TEST_DUMP=" + dump,
      "H4TEXT_TEST_QUIT=yes",
  };
  std::vector<std::string> args = env;
  for (const char* arg : {H4_WINDOW_PATH, "game.nes", "./game.tbl", "kapitel.txt"}) {
    args.push_back(arg);
  }
  const test::CliResult run = test::RunProgram(dir, "env", args, dir.path());
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string shown = test::ReadFileString(dump);
  EXPECT_NE(shown.find(".TEXT\nA\n.ENDT"), std::string::npos) << shown;
  for (const std::string& line :
       {"'" + rom + "' loaded successfully!",
        "Table file '" + dir.File("game.tbl") + "' loaded successfully!",
        "Success: TEXT data loaded from '" + dir.File("kapitel.txt") + "'."}) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
  }

  // No display: xcb would fail to start, so an answer proves none was needed.
  for (const char* option : {"--help", "--version"}) {
    const test::CliResult answer = test::RunProgram(
        dir, "env",
        {"-i", "QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=detect_leaks=0", H4_WINDOW_PATH, option},
        dir.path());
    ASSERT_TRUE(answer.started);
    EXPECT_EQ(answer.exitCode, 0) << option << answer.err;
    EXPECT_EQ(answer.err, "") << option;
    const std::string first = option == std::string("--help") ? "Usage: h4text [FILE]...\n"
                                                              : "h4text " H4_VERSION_TEXT "\n";
    EXPECT_EQ(answer.out.substr(0, first.size()), first) << option;
  }
  const test::CliResult wrong = test::RunProgram(
      dir, "env", {"-i", "QT_QPA_PLATFORM=xcb", H4_WINDOW_PATH, "--frobnicate"}, dir.path());
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_NE(wrong.err.find("unknown option '--frobnicate'"), std::string::npos) << wrong.err;
}

}  // namespace
}  // namespace h4

namespace h4 {
namespace {

// A project named on the command line, or dropped, opens as Open project...
// opens it.
TEST_F(QtEditorTest, AProjectFileNamedOpensAsAProject) {
  const std::string rom = LoadRom();
  const std::string project = dir_.File("game.h4project");
  const std::string output = dir_.File("game-de.nes");
  ASSERT_EQ(NewProject(form_.TheSession(), window_, project, output), 0);

  FormWindow window;
  TForm1 other(&window);
  window.qt = &other.QtWindow();
  other.OpenDroppedFiles({project});
  const Lines log = LogViewLines(other);
  EXPECT_NE(
      std::find(log.begin(), log.end(),
                "Project '" + project + "' opened: the translation goes to '" + output + "'."),
      log.end())
      << testing::PrintToString(log);
  EXPECT_EQ(other.TheSession().RomImage.RomPath, output);
  EXPECT_TRUE(window.questions.empty());
}

}  // namespace
}  // namespace h4
