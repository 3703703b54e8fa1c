// The translator's workbench in a real window: the status bar's texts, the
// jump from a failed insertion to its line, and the script's colours.

#include "ui/workbench.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/program.h"
#include "form_window.h"
#include "support/case_name.h"
#include "support/same_bytes.h"
#include "support/temp_dir.h"
#include "ui/elided_label.h"
#include "ui/find_replace.h"
#include "ui/main_window.h"
#include "ui/script_highlighter.h"
#include "ui/script_view.h"
#include "ui/status_bar.h"
#include "ui_test_support.h"

namespace h4 {
namespace {

using test::FormWindow;
using test::LogViewLines;
using test::RomBytes;
using test::TempDir;

// A region of five bytes for strings: .END-TEXT 0x2F083.
const QString kSmallRegion = QStringLiteral(".START-TEXT = $2F07D\n.END-TEXT = $2F083\n");
const QString kGameRegion = QStringLiteral(".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n");

class WorkbenchTest : public testing::Test {
 protected:
  WorkbenchTest() : form_(&window_) { window_.qt = &form_.QtWindow(); }

  void LoadRom() {
    const std::string path = dir_.File("game.nes");
    test::WriteFileBytes(path, RomBytes(0x40010, 3));
    window_.openAnswers.push_back(path);
    form_.OpenROMfile1->trigger();
  }

  void LoadTable() {
    const std::string path = dir_.File("game.tbl");
    test::WriteFileText(path, "0A=A\n0B=B\n24=ing\n");
    window_.openAnswers.push_back(path);
    form_.OpenTABLEfile1->trigger();
  }

  // Saves the view through the menu to `name`; it becomes the view's file.
  std::string SaveView(const std::string& name) {
    const std::string path = dir_.File(name);
    window_.saveAnswers.push_back(path);
    form_.DumpTEXTdatatoafile1->trigger();
    return path;
  }

  void Insert(const std::string& path) {
    window_.openManyAnswers.push_back(std::vector<std::string>{path});
    form_.InsertTEXTdatatoROM1->trigger();
  }

  std::string Label(const char* name) const {
    const auto* label = form_.findChild<QLabel*>(QString::fromLatin1(name));
    return label == nullptr ? "(no label " + std::string(name) + ")" : label->text().toStdString();
  }

  void MoveCursorTo(int line, int column) {
    QTextCursor cursor(form_.vmText->document()->findBlockByNumber(line - 1));
    cursor.setPosition(cursor.position() + column - 1);
    form_.vmText->setTextCursor(cursor);
  }

  // Double-clicks Log line `block` (from 0), the text view's cursor first
  // at its start; where the cursor then is (line and column from 1).
  std::pair<int, int> DoubleClickLogLine(int block) {
    MoveCursorTo(1, 1);
    QTextCursor at(form_.Log->document()->findBlockByNumber(block));
    const QPoint point = form_.Log->cursorRect(at).center() + QPoint(4, 0);
    QTest::mouseDClick(form_.Log->viewport(), Qt::LeftButton, {}, point);
    const QTextCursor cursor = form_.vmText->textCursor();
    return {cursor.blockNumber() + 1, cursor.positionInBlock() + 1};
  }

  TempDir dir_;
  FormWindow window_;
  TForm1 form_;
};

TEST_F(WorkbenchTest, StatusBarSaysWhyThereIsNoRoomUntilThereIsAScript) {
  EXPECT_EQ(Label("RoomMeter"), "Room: no ROM image loaded");
  EXPECT_EQ(Label("FileNames"), "no ROM  |  no table");
  EXPECT_EQ(Label("CursorPlace"), "Ln 1, Col 1");
  EXPECT_EQ(Label("StringLength"), "");
  LoadRom();
  EXPECT_EQ(Label("RoomMeter"), "Room: no table loaded");
  EXPECT_EQ(Label("FileNames"), "game.nes  |  no table");
  LoadTable();
  EXPECT_EQ(Label("RoomMeter"), "Room: the view holds no script");
  EXPECT_EQ(Label("FileNames"), "game.nes  |  game.tbl");
}

// Names of any length are shortened in the middle, their start and end
// shown and the whole name in the tooltip; the window stays within the
// screen, and so does the Recent files menu.
TEST_F(WorkbenchTest, LongNamesAreShortenedAndTheWindowStaysWithinTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Each name alone is far wider than the screen.
  const auto longName = [&](const std::string& start, const std::string& ending) {
    std::string name = start;
    const std::string more = " and more words";
    while (name.size() + more.size() + ending.size() <= 240) name += more;
    return name + ending;
  };
  const std::string rom = dir_.File(longName("Halcyra 4 (J) translated", " v1.nes"));
  test::WriteFileBytes(rom, RomBytes(0x40010, 3));
  const std::string table = dir_.File(longName("Halcyra 4 table", " final.tbl"));
  test::WriteFileText(table, "0A=A\n");
  const std::string script = dir_.File(longName("Halcyra 4 script chapter one", " draft.txt"));
  test::WriteFileText(script, "; the script\r\n");
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  for (const std::string& path : {rom, table, script}) window_.openAnswers.push_back(path);
  form_.OpenROMfile1->trigger();
  form_.OpenTABLEfile1->trigger();
  form_.OpenTEXTfile1->trigger();
  QTest::qWait(50);

  EXPECT_TRUE(screen.contains(form_.frameGeometry()))
      << form_.frameGeometry().width() << " px wide on a screen of " << screen.width();
  const auto* name = form_.findChild<ElidedLabel*>(QStringLiteral("TextName"));
  ASSERT_NE(name, nullptr);
  const QString whole = QString::fromStdString(std::filesystem::path(script).filename().string());
  EXPECT_EQ(name->FullText(), whole);
  EXPECT_EQ(name->toolTip(), whole);
  EXPECT_LT(name->text().size(), whole.size());
  EXPECT_TRUE(name->text().startsWith(QStringLiteral("Halcyra"))) << name->text().toStdString();
  EXPECT_TRUE(name->text().endsWith(QStringLiteral("draft.txt"))) << name->text().toStdString();
  EXPECT_TRUE(name->text().contains(QChar(0x2026)));
  const auto* files = form_.findChild<ElidedLabel*>(QStringLiteral("FileNames"));
  ASSERT_NE(files, nullptr);
  EXPECT_TRUE(files->text().startsWith(QStringLiteral("Halcyra"))) << files->text().toStdString();
  EXPECT_TRUE(files->text().endsWith(QStringLiteral("final.tbl"))) << files->text().toStdString();

  // The Recent files: each path shortened in the middle, whole in its tooltip.
  const QList<QAction*> items = form_.RecentFiles1->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_TRUE(items[0]->text().endsWith(QStringLiteral("draft.txt")));
  EXPECT_LT(items[0]->text().size(), static_cast<qsizetype>(script.size()));
  EXPECT_EQ(items[0]->toolTip(), QString::fromStdString(script));
  EXPECT_LE(form_.RecentFiles1->sizeHint().width(), screen.width());
}

TEST_F(WorkbenchTest, RoomFollowsTheTextOnceTypingPauses) {
  LoadRom();
  LoadTable();
  form_.show();
  form_.vmText->setPlainText(kGameRegion + ".TEXT\nABing\n.ENDT\n");
  form_.TheWorkbench().RecomputeRoom();
  EXPECT_EQ(Label("RoomMeter"), "Room: 3022 of 3026 bytes left");

  // Typing changes nothing at once: the room waits for a pause.
  form_.vmText->setFocus();
  MoveCursorTo(4, 6);
  QTest::keyClicks(form_.vmText, "AB");
  EXPECT_EQ(Label("RoomMeter"), "Room: 3022 of 3026 bytes left");
  EXPECT_EQ(Label("CursorPlace"), "Ln 4, Col 8") << "the cursor's place shows at once";
  const auto* timer = form_.findChild<QTimer*>(QStringLiteral("RoomTimer"));
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_TRUE(timer->isSingleShot());
  QTRY_COMPARE_WITH_TIMEOUT(form_.findChild<QLabel*>(QStringLiteral("RoomMeter"))->text(),
                            QStringLiteral("Room: 3020 of 3026 bytes left"), 2000);
  EXPECT_EQ(Label("StringLength"), "String: 5 bytes");
  MoveCursorTo(1, 1);
  EXPECT_EQ(Label("StringLength"), "") << "no string's block holds line 1";
}

TEST_F(WorkbenchTest, RoomSaysBytesOverAndTheRomIsMarkedWhileChanged) {
  LoadRom();
  LoadTable();
  form_.vmText->setPlainText(kSmallRegion + ".TEXT\nAB\n.TEXT\nBAA\n.ENDT\n");
  form_.TheWorkbench().RecomputeRoom();
  EXPECT_EQ(Label("RoomMeter"), "Room: 2 bytes over, 1 error");

  form_.vmText->setPlainText(kSmallRegion + ".TEXT\nAB\n.ENDT\n");
  const std::string path = SaveView("fits.txt");
  Insert(path);
  EXPECT_TRUE(form_.TheSession().RomImage.RomModified);
  EXPECT_EQ(Label("FileNames"), "game.nes*  |  game.tbl");
  EXPECT_EQ(Label("RoomMeter"), "Room: 2 of 5 bytes left");
}

// A failure in the file the view holds puts the cursor on its line, counted
// by line feeds although a long line before it takes two reads.
TEST_F(WorkbenchTest, FailedInsertionOfTheViewsFileGoesToTheLine) {
  LoadRom();
  LoadTable();
  form_.show();
  const QString longComment = QStringLiteral(";") + QString(299, u'-') + u'\n';
  form_.vmText->setPlainText(kGameRegion + longComment + ".TEXT\nAB\n  BA~A\n.ENDT\n");
  const std::string path = SaveView("script.txt");
  EXPECT_EQ(form_.TheSession().TextView.TextPath, path);
  MoveCursorTo(1, 1);
  Insert(path);

  const std::vector<std::string> log = LogViewLines(form_);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 3], "No match for for character '~'.");
  EXPECT_EQ(log.back(), path + ":6:5: error: no table entry for the character '~' (byte 7E)");
  const QTextCursor cursor = form_.vmText->textCursor();
  EXPECT_EQ(cursor.blockNumber(), 5);
  EXPECT_EQ(cursor.positionInBlock(), 4);
  EXPECT_EQ(form_.TheWorkbench().MarkedLine(), 6);
  // The failing line's band, and the trial's mark on the character.
  ASSERT_EQ(form_.vmText->extraSelections().size(), 2);
  EXPECT_EQ(form_.vmText->extraSelections()[0].cursor.blockNumber(), 5);
  EXPECT_TRUE(
      form_.vmText->extraSelections()[0].format.boolProperty(QTextFormat::FullWidthSelection));
  EXPECT_EQ(form_.TheWorkbench().ErrorLines(), (std::vector<int>{6}));

  // Double-clicking an error line of the Log goes there again.
  MoveCursorTo(1, 1);
  const QTextBlock errorLine = form_.Log->document()->lastBlock().previous();
  QTextCursor at(errorLine);
  const QPoint point = form_.Log->cursorRect(at).center() + QPoint(4, 0);
  QTest::mouseDClick(form_.Log->viewport(), Qt::LeftButton, {}, point);
  EXPECT_EQ(form_.vmText->textCursor().blockNumber(), 5);
  EXPECT_EQ(form_.vmText->textCursor().positionInBlock(), 4);

  // Typing removes the band; the trial's marks wait for the next trial.
  QTest::keyClicks(form_.vmText, "x");
  EXPECT_EQ(form_.TheWorkbench().MarkedLine(), 0);
  for (const QTextEdit::ExtraSelection& mark : form_.vmText->extraSelections()) {
    EXPECT_FALSE(mark.format.boolProperty(QTextFormat::FullWidthSelection));
  }
}

// Insert the view's text inserts what the view shows, as the same text saved
// and inserted as a file would; a failure goes to its line in the view and
// leaves the image as it was.
TEST_F(WorkbenchTest, InsertTheViewsTextInsertsWhatTheViewShows) {
  LoadRom();
  LoadTable();
  form_.show();
  const QString script = kGameRegion + ".TEXT\nABBA\n.ENDT\n.TEXT\nBA\n.ENDT\n";

  form_.vmText->setPlainText(script);
  form_.Log->clear();
  form_.InserttheviewsText1->trigger();
  EXPECT_EQ(LogViewLines(form_),
            (std::vector<std::string>{"Inserting '(text view)'.", kProcessCompleted}));
  EXPECT_TRUE(form_.TheSession().RomImage.RomModified);
  const std::vector<std::uint8_t> fromView = form_.TheSession().RomImage.Buffers->RomData;

  window_.yesNoAnswers.push_back(false);  // the image's changes are dropped
  LoadRom();
  form_.vmText->setPlainText(script);
  const std::string path = SaveView("script.txt");
  Insert(path);
  EXPECT_TRUE(test::SameBytes(form_.TheSession().RomImage.Buffers->RomData, fromView));

  // Now the view holds that file: the Log names it, and a failure moves the
  // cursor to its line and undoes the text's bytes.
  const std::vector<std::uint8_t> before = form_.TheSession().RomImage.Buffers->RomData;
  form_.vmText->setPlainText(kGameRegion + ".TEXT\nAB~\n.ENDT\n");
  MoveCursorTo(1, 1);
  form_.Log->clear();
  form_.InserttheviewsText1->trigger();
  const std::vector<std::string> log = LogViewLines(form_);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "Inserting '" + path + "'.");
  EXPECT_EQ(log.back(), path + ":4:3: error: no table entry for the character '~' (byte 7E)");
  EXPECT_EQ(form_.vmText->textCursor().blockNumber(), 3);
  EXPECT_TRUE(test::SameBytes(form_.TheSession().RomImage.Buffers->RomData, before));
}

// Decode Text replaces the view's text: it holds the saved file no more, and
// a failure in that file no longer moves the cursor in it.
TEST_F(WorkbenchTest, DecodeTextLeavesTheViewWithoutAFile) {
  LoadRom();
  LoadTable();
  form_.vmText->setPlainText(kGameRegion + ".TEXT\n~\n");
  const std::string path = SaveView("script.txt");
  EXPECT_EQ(form_.TheSession().TextView.TextPath, path);
  LoadTable();
  EXPECT_EQ(form_.TheSession().TextView.TextPath, path)
      << "a command that leaves the view keeps its file";
  form_.DecodeText1->trigger();
  EXPECT_EQ(form_.TheSession().TextView.TextPath, "");
  MoveCursorTo(1, 1);
  Insert(path);
  EXPECT_EQ(form_.TheWorkbench().MarkedLine(), 0);
  EXPECT_EQ(form_.vmText->textCursor().blockNumber(), 0);
}

// Every command but Decode Text that leaves other text in the view keeps its
// file: the status bar names it, a failed insertion of it goes to its line,
// and a patch may not go over it.
struct KeepFileRoute {
  const char* name;
  void (*run)(TForm1& form, test::FormWindow& window, const std::string& script,
              const std::string& table);
};

void PrintTo(const KeepFileRoute& route, std::ostream* out) { *out << route.name; }

class ViewKeepsItsFileTest : public WorkbenchTest,
                             public testing::WithParamInterface<KeepFileRoute> {};

const KeepFileRoute kKeepFileRoutes[] = {
    {"ReopenTheSameFile",
     [](TForm1& form, test::FormWindow& window, const std::string& script, const std::string&) {
       window.openAnswers.push_back(script);
       form.OpenTEXTfile1->trigger();
     }},
    {"Utf8TableShowsTheTextAnew",
     [](TForm1& form, test::FormWindow& window, const std::string&, const std::string& table) {
       window.openAnswers.push_back(table);
       form.OpenTABLEfile1->trigger();
       EXPECT_EQ(form.TheSession().ViewEncoding, TextEncoding::kUtf8);
     }},
    {"ReplaceAll",
     [](TForm1& form, test::FormWindow&, const std::string&, const std::string&) {
       form.Replace1->trigger();
       form.FindBar->findField->setText(QStringLiteral("AB"));
       form.FindBar->replaceField->setText(QStringLiteral("BA"));
       form.FindBar->replaceAllButton->click();
       EXPECT_TRUE(form.TheSession().TextView.TextModified);
     }},
};

TEST_P(ViewKeepsItsFileTest, CommandsThatShowOtherTextKeepTheViewsFile) {
  LoadRom();
  LoadTable();
  form_.show();
  const std::string script = dir_.File("script.txt");
  // Line 4 fails: no table entry for '~'; line 5 holds é in UTF-8.
  test::WriteFileText(script,
                      ".START-TEXT = $2F07D\r\n.END-TEXT = $2FC50\r\n"
                      ".TEXT\r\nAB~\r\n; caf\xC3\xA9\r\n.ENDT\r\n");
  const std::string utf8Table = dir_.File("utf8.tbl");
  test::WriteFileText(utf8Table, "0A=A\n0B=B\n0C=\xC3\xA9\n");
  window_.openAnswers.push_back(script);
  form_.OpenTEXTfile1->trigger();
  ASSERT_EQ(form_.TheSession().TextView.TextPath, script);

  GetParam().run(form_, window_, script, utf8Table);

  EXPECT_EQ(form_.TheSession().TextView.TextPath, script);
  EXPECT_EQ(Label("TextName"),
            form_.TheSession().TextView.TextModified ? "script.txt*" : "script.txt");
  MoveCursorTo(1, 1);
  // Changed text asks first; the file is inserted as it is on disk.
  const bool changed = form_.TheSession().TextView.TextModified;
  if (changed) window_.choiceAnswers.push_back(1u);
  Insert(script);
  EXPECT_EQ(window_.choiceQuestions.size(), changed ? 1u : 0u);
  EXPECT_EQ(form_.TheWorkbench().MarkedLine(), 4) << "the failure is in the view's file";
  EXPECT_EQ(form_.vmText->textCursor().blockNumber(), 3);

  form_.Log->clear();
  window_.saveAnswers.push_back(script);
  form_.ExportIPSpatch1->trigger();
  EXPECT_EQ(LogViewLines(form_),
            (std::vector<std::string>{"Error: '" + script +
                                      "' is the TEXT file in the view; it was not replaced."}));
  EXPECT_TRUE(window_.questions.empty());

  window_.saveAnswers.push_back(std::nullopt);
  form_.DumpTEXTdatatoafile1->trigger();
  ASSERT_FALSE(window_.dialogs.empty());
  EXPECT_EQ(window_.dialogs.back().setup.fileName, std::optional<std::string>(script));
}

INSTANTIATE_TEST_SUITE_P(Routes, ViewKeepsItsFileTest, testing::ValuesIn(kKeepFileRoutes),
                         test::CaseName());

// In a UTF-8 view the failure's column, counted in bytes as the Log gives
// it, is put on the character it names.
TEST_F(WorkbenchTest, FailedInsertionInAUtf8ViewGoesToTheCharacter) {
  LoadRom();
  const std::string table = dir_.File("utf8.tbl");
  test::WriteFileText(table, "41=A\n42=\xC3\xA9\n");
  window_.openAnswers.push_back(table);
  form_.OpenTABLEfile1->trigger();
  ASSERT_EQ(form_.TheSession().ViewEncoding, TextEncoding::kUtf8);
  form_.show();
  form_.vmText->setPlainText(kGameRegion + QStringLiteral(".TEXT\n\u00E9\u00E9~A\n.ENDT\n"));
  const std::string path = SaveView("script.txt");
  MoveCursorTo(1, 1);
  Insert(path);

  EXPECT_EQ(LogViewLines(form_).back(),
            path + ":4:5: error: no table entry for the character '~' (byte 7E)");
  const QTextCursor cursor = form_.vmText->textCursor();
  EXPECT_EQ(cursor.blockNumber(), 3);
  EXPECT_EQ(cursor.positionInBlock(), 2) << "on the '~', after the two characters of two bytes";
}

TEST_F(WorkbenchTest, FailedInsertionOfAnotherFileLeavesTheCursor) {
  LoadRom();
  LoadTable();
  form_.vmText->setPlainText(kGameRegion + ".TEXT\nAB\n");
  SaveView("view.txt");
  const std::string other = dir_.File("other.txt");
  test::WriteFileText(other, ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\n~\n");
  MoveCursorTo(2, 3);
  Insert(other);
  EXPECT_EQ(LogViewLines(form_).back(),
            other + ":4:1: error: no table entry for the character '~' (byte 7E)");
  EXPECT_EQ(form_.vmText->textCursor().blockNumber(), 1);
  EXPECT_EQ(form_.TheWorkbench().MarkedLine(), 0);
}

// The view's colours come from the core's classification; here only that
// they reach the view: an unencodable character carries the error format.
TEST_F(WorkbenchTest, ViewMarksWhatTheTableCannotEncode) {
  LoadRom();
  form_.vmText->setPlainText(QStringLiteral(".TEXT\nA~B\n"));
  const auto formatAt = [&](int line, int column) {
    const QTextBlock block = form_.vmText->document()->findBlockByNumber(line - 1);
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
      if (column - 1 >= range.start && column - 1 < range.start + range.length) {
        return range.format;
      }
    }
    return QTextCharFormat();
  };
  const ScriptHighlighter& highlighter = *form_.TheWorkbench().Highlighter();
  EXPECT_NE(formatAt(2, 2).underlineStyle(), QTextCharFormat::WaveUnderline)
      << "without a table nothing is unencodable";
  EXPECT_EQ(formatAt(1, 1), highlighter.Format(SpanKind::kBlockMark));
  LoadTable();
  EXPECT_EQ(formatAt(2, 2), highlighter.Format(SpanKind::kUnencodable));
  EXPECT_NE(formatAt(2, 1), highlighter.Format(SpanKind::kUnencodable));
}

// With a UTF-8 table the view is UTF-8, and a letter of the table is no
// error there, while one it lacks is, however many bytes each takes.
TEST_F(WorkbenchTest, ViewMarksInTheViewsEncoding) {
  LoadRom();
  const std::string table = dir_.File("utf8.tbl");
  test::WriteFileText(table, "41=A\n42=\xC3\xA4\n");
  window_.openAnswers.push_back(table);
  form_.OpenTABLEfile1->trigger();
  ASSERT_EQ(form_.TheSession().ViewEncoding, TextEncoding::kUtf8);
  form_.vmText->setPlainText(QStringLiteral(".TEXT\n\u00E4A\u00F6A\n"));
  const QTextBlock line = form_.vmText->document()->findBlockByNumber(1);
  const auto formatAt = [&](int column) {
    for (const QTextLayout::FormatRange& range : line.layout()->formats()) {
      if (column - 1 >= range.start && column - 1 < range.start + range.length) {
        return range.format;
      }
    }
    return QTextCharFormat();
  };
  const ScriptHighlighter& highlighter = *form_.TheWorkbench().Highlighter();
  EXPECT_NE(formatAt(1), highlighter.Format(SpanKind::kUnencodable)) << "\u00E4 is in the table";
  EXPECT_NE(formatAt(2), highlighter.Format(SpanKind::kUnencodable));
  EXPECT_EQ(formatAt(3), highlighter.Format(SpanKind::kUnencodable)) << "\u00F6 is not";
  EXPECT_NE(formatAt(4), highlighter.Format(SpanKind::kUnencodable));
}

// The slips of a hand-edited script, in the view: a warning's place is
// marked in the warning colour once the room is measured, and the room meter
// counts the warnings; a refused one is marked as a failure when inserted.
struct ViewSlipCase {
  const char* name;
  QString script;
  std::vector<int> warningLines;
  // The lines the trial finds would be refused, before any insertion.
  std::vector<int> errorLines;
  std::string room;
  // For a refused script: the line its failure is marked on, and the Log's
  // last line.
  int failedLine = 0;
  std::string errorLine;
};

void PrintTo(const ViewSlipCase& c, std::ostream* os) { *os << c.name; }

class WorkbenchSlipTest : public WorkbenchTest, public testing::WithParamInterface<ViewSlipCase> {};

TEST_P(WorkbenchSlipTest, ViewMarksTheSlip) {
  const ViewSlipCase& c = GetParam();
  LoadRom();
  LoadTable();
  form_.show();
  form_.vmText->setPlainText(c.script);
  form_.TheWorkbench().RecomputeRoom();
  EXPECT_EQ(form_.TheWorkbench().WarningLines(), c.warningLines);
  EXPECT_EQ(form_.TheWorkbench().ErrorLines(), c.errorLines);
  EXPECT_EQ(Label("RoomMeter"), c.room);
  const QList<QTextEdit::ExtraSelection> marks = form_.vmText->extraSelections();
  ASSERT_EQ(marks.size(), static_cast<qsizetype>(c.warningLines.size() + c.errorLines.size()));
  std::vector<int> errorMarked;
  std::vector<int> warningMarked;
  for (const QTextEdit::ExtraSelection& mark : marks) {
    const int line = mark.cursor.blockNumber() + 1;
    if (mark.format.background() == Workbench::ErrorMarkFormat().background()) {
      errorMarked.push_back(line);
    } else if (mark.format.background() == ScriptHighlighter::WarningFormat().background()) {
      warningMarked.push_back(line);
    }
    EXPECT_EQ(mark.format.underlineStyle(), QTextCharFormat::WaveUnderline);
    EXPECT_TRUE(mark.cursor.hasSelection());
  }
  std::sort(errorMarked.begin(), errorMarked.end());
  std::sort(warningMarked.begin(), warningMarked.end());
  EXPECT_EQ(errorMarked, c.errorLines) << "in the error's colour";
  EXPECT_EQ(warningMarked, c.warningLines) << "in the warning's colour";

  MoveCursorTo(1, 1);
  form_.Log->clear();
  form_.InserttheviewsText1->trigger();
  const std::vector<std::string> log = LogViewLines(form_);
  ASSERT_FALSE(log.empty());
  if (c.failedLine == 0) {
    EXPECT_EQ(log.back(), kProcessCompleted);
    std::size_t warnings = 0;
    for (const std::string& line : log) warnings += line.rfind("Warning: ", 0) == 0;
    EXPECT_EQ(warnings, c.warningLines.size());
    EXPECT_EQ(form_.TheWorkbench().MarkedLine(), 0);
  } else {
    EXPECT_EQ(log.back(), c.errorLine);
    EXPECT_EQ(form_.TheWorkbench().MarkedLine(), c.failedLine);
    EXPECT_EQ(form_.vmText->textCursor().blockNumber() + 1, c.failedLine);
    ASSERT_FALSE(form_.vmText->extraSelections().isEmpty());
    EXPECT_NE(form_.vmText->extraSelections()[0].format.background(),
              ScriptHighlighter::WarningFormat().background())
        << "a failure has its own colour";
  }
}

const QString kPointerList = QStringLiteral(".PTRLIST = $2F067\n");

// Red is for what would fail, amber for what would only warn: in the text,
// in the band of a failed line and in the margin, where each mark says what
// it is when the pointer rests on it.
TEST_F(WorkbenchTest, ErrorAndWarningMarksAreToldApartAndSayWhatTheyAre) {
  const auto hue = [](const QColor& colour) { return colour.toHsv().hsvHue(); };
  const auto isRed = [&](const QColor& colour) { return hue(colour) <= 10 || hue(colour) >= 345; };
  const QColor warning = ScriptHighlighter::WarningFormat().background().color();
  EXPECT_TRUE(isRed(Workbench::ErrorMarkFormat().background().color()));
  EXPECT_TRUE(isRed(Workbench::FailedLineColour()));
  EXPECT_GE(hue(warning), 35);
  EXPECT_LE(hue(warning), 60);
  EXPECT_NE(Workbench::ErrorMarkFormat().underlineColor().rgb(),
            ScriptHighlighter::WarningFormat().underlineColor().rgb());

  LoadRom();
  LoadTable();
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  form_.vmText->setPlainText(kGameRegion + kPointerList +
                             QStringLiteral(".POINTER _Lable_A\n_Label_A:\n.TEXT\nA~B\n.ENDT\n"));
  form_.TheWorkbench().RecomputeRoom();
  EXPECT_EQ(
      Label("RoomMeter"),
      "Room: 3022 of 3026 bytes left (counting 1 byte the table lacks as it stands), 1 error, "
      "1 warning");

  auto* view = qobject_cast<ScriptView*>(form_.vmText);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->LineMarks().size(), 2u);
  EXPECT_EQ(view->LineMarks()[0].line, 4);
  EXPECT_EQ(view->LineMarks()[0].severity, MarkSeverity::kWarning);
  EXPECT_EQ(view->LineMarks()[0].tip.toStdString(),
            "warning: no label '_Lable_A' in this file: pointer slot 0x2F067 keeps its bytes");
  EXPECT_EQ(view->LineMarks()[1].line, 7);
  EXPECT_EQ(view->LineMarks()[1].severity, MarkSeverity::kError);
  EXPECT_EQ(view->LineMarks()[1].tip.toStdString().rfind("error: no table entry for the "
                                                         "character '~'",
                                                         0),
            0u)
      << view->LineMarks()[1].tip.toStdString();

  // The pointer on the '~' and on the margin beside line 4.
  const QTextBlock line7 = form_.vmText->document()->findBlockByNumber(6);
  QTextCursor tilde(line7);
  tilde.setPosition(line7.position() + 1);
  const QPoint onTilde = form_.vmText->cursorRect(tilde).center() + QPoint(2, 0);
  EXPECT_EQ(form_.TheWorkbench().MarkTipAt(onTilde), view->LineMarks()[1].tip);
  EXPECT_EQ(
      form_.TheWorkbench().MarkTipAt(
          form_.vmText->cursorRect(QTextCursor(form_.vmText->document()->findBlockByNumber(0)))
              .center()),
      QString())
      << "line 1 has no mark";
  const QTextBlock line4 = form_.vmText->document()->findBlockByNumber(3);
  const int y = form_.vmText->cursorRect(QTextCursor(line4)).center().y();
  QHelpEvent onMargin(QEvent::ToolTip, QPoint(4, y), view->Margin()->mapToGlobal(QPoint(4, y)));
  QApplication::sendEvent(view->Margin(), &onMargin);
  EXPECT_EQ(QToolTip::text(), view->LineMarks()[0].tip);
  QToolTip::hideText();
}

// A failed file's warning, after its undo line, leads to its place too, and
// its error's lines to the error's place.
TEST_F(WorkbenchTest, DoubleClickOnAFailedFilesWarningGoesToItsPlace) {
  LoadRom();
  LoadTable();
  form_.show();
  form_.vmText->setPlainText(kGameRegion + QStringLiteral(".TEXT\n  [$]B[$41]\n.ENDT\n"));
  form_.Log->clear();
  form_.InserttheviewsText1->trigger();
  const std::vector<std::string> log = LogViewLines(form_);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 3], "       Changes from this file were undone.");
  EXPECT_EQ(log[log.size() - 2].rfind("Warning: line 4: '[$]B[' is not a raw code", 0), 0u)
      << log[log.size() - 2];
  EXPECT_EQ(log.back(), "(text view):4:8: error: no table entry for the character '$' (byte 24)");

  const int last = form_.Log->document()->blockCount() - 1;
  EXPECT_EQ(DoubleClickLogLine(last - 1), (std::pair{4, 3})) << "the loose raw code";
  EXPECT_EQ(DoubleClickLogLine(last - 2), (std::pair{4, 8})) << "the undo line: the error";
  EXPECT_EQ(DoubleClickLogLine(last), (std::pair{4, 8})) << "the error line";
}

// A warning of the Log leads to its place as an error does: a double click.
TEST_F(WorkbenchTest, DoubleClickOnAWarningOfTheLogGoesToItsPlace) {
  LoadRom();
  LoadTable();
  form_.show();
  form_.vmText->setPlainText(
      kGameRegion + kPointerList +
      QStringLiteral(".POINTER _Lable_A\n_Label_A:\n.TEXT\nA[$4]B\n.ENDT\n"));
  const std::string path = SaveView("slips.txt");
  form_.Log->clear();
  // A file before the view's, whose lines come first.
  const std::string other = dir_.File("other.txt");
  test::WriteFileText(other, ".START-TEXT = $2F07D\r\n.END-TEXT = $2FC50\r\n.TEXT\r\n[$4]\r\n");
  window_.openManyAnswers.push_back(std::vector<std::string>{other, path});
  form_.InsertTEXTdatatoROM1->trigger();
  const std::vector<std::string> log = LogViewLines(form_);
  ASSERT_GE(log.size(), 3u);
  ASSERT_EQ(log.back(), kProcessCompleted);
  ASSERT_EQ(log[log.size() - 3].rfind("Warning: ", 0), 0u) << log[log.size() - 3];
  ASSERT_EQ(log[log.size() - 2].rfind("Warning: ", 0), 0u) << log[log.size() - 2];

  const int last = form_.Log->document()->blockCount() - 1;
  EXPECT_EQ(DoubleClickLogLine(last - 2), (std::pair{4, 1})) << "the pointer without its label";
  EXPECT_EQ(DoubleClickLogLine(last - 1), (std::pair{7, 2})) << "the loose raw code";
  EXPECT_EQ(form_.TheWorkbench().MarkedLine(), 7);
  // The other file's warning is not in the view: the cursor stays.
  int otherWarning = -1;
  for (int n = 0; n < last; ++n) {
    if (log[static_cast<std::size_t>(n)].rfind("Warning: ", 0) == 0) {
      otherWarning = n;
      break;
    }
  }
  ASSERT_GE(otherWarning, 0);
  ASSERT_LT(otherWarning, last - 2);
  EXPECT_EQ(DoubleClickLogLine(otherWarning), (std::pair{1, 1}));
}

// What the insertion would say of a script that declares no region is
// counted too; an empty view has nothing to say.
TEST_F(WorkbenchTest, RoomCountsWhatTheInsertionSaysOfAScriptWithoutARegion) {
  LoadRom();
  LoadTable();
  EXPECT_EQ(Label("RoomMeter"), "Room: the view holds no script");
  form_.vmText->setPlainText(QStringLiteral("; nothing but a comment\n"));
  form_.TheWorkbench().RecomputeRoom();
  EXPECT_EQ(Label("RoomMeter"), "Room: the view holds no script, 1 warning");
  form_.vmText->setPlainText(QStringLiteral("stray\n"));
  form_.TheWorkbench().RecomputeRoom();
  EXPECT_EQ(Label("RoomMeter"), "Room: the view holds no script, 1 error, 1 warning");
  EXPECT_EQ(form_.TheWorkbench().ErrorLines(), (std::vector<int>{1}));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, WorkbenchSlipTest,
    testing::Values(
        ViewSlipCase{"Clean",
                     kGameRegion + kPointerList +
                         QStringLiteral(".POINTER _Label_A\n_Label_A:\n.TEXT\nAB\n.ENDT\n"),
                     {},
                     {},
                     "Room: 3023 of 3026 bytes left",
                     0,
                     ""},
        ViewSlipCase{"MisspeltPointer",
                     kGameRegion + kPointerList +
                         QStringLiteral(".POINTER _Lable_A\n_Label_A:\n.TEXT\nAB\n.ENDT\n"),
                     {4},
                     {},
                     "Room: 3023 of 3026 bytes left, 1 warning",
                     0,
                     ""},
        ViewSlipCase{"RawCodesWithoutTwoDigits",
                     kGameRegion + QStringLiteral(".TEXT\nA[$ZZ]B\n[$4]iAB\n.ENDT\n"),
                     {4, 5},
                     {},
                     "Room: 3019 of 3026 bytes left, 2 warnings",
                     0,
                     ""},
        ViewSlipCase{
            "StringsPastTheTextBank",
            QStringLiteral(".START-TEXT = $3000C\n.END-TEXT = $0x40000\n.TEXT\nABABAB\n.ENDT\n"),
            {3},
            {},
            "Room: 65516 of 65523 bytes left, 1 warning",
            0,
            ""},
        ViewSlipCase{"StartTextWithoutDollar",
                     QStringLiteral(".START-TEXT = 2F07D\n.END-TEXT = $2FC50\n.TEXT\nAB\n.ENDT\n"),
                     {3},
                     {3},
                     "Room: 195658 of 195661 bytes left, 1 error, 1 warning",
                     3,
                     "(text view):3:1: error: write position 0x2 inside the iNES header (the "
                     "image's first 16 bytes)"},
        ViewSlipCase{"TwelfthPointer",
                     kGameRegion + kPointerList +
                         QStringLiteral(".POINTER _Label_A\n").repeated(12) +
                         QStringLiteral("_Label_A:\n.TEXT\nAB\n.ENDT\n"),
                     {},
                     {15},
                     "Room: 3023 of 3026 bytes left, 1 error",
                     15,
                     "(text view):15:1: error: pointer slot 0x2F07D inside a string this file "
                     "wrote (0x2F07D to 0x2F07F)"},
        ViewSlipCase{
            "LabelDefinedTwice",
            kGameRegion + kPointerList +
                QStringLiteral(
                    ".POINTER _Label_A\n_Label_A:\n.TEXT\nAB\n.ENDT\n_Label_A:\n.TEXT\nB\n.ENDT\n"),
            {5},
            {},
            "Room: 3021 of 3026 bytes left, 1 warning",
            0,
            ""},
        ViewSlipCase{"FileEndsInsideABlock",
                     kGameRegion + QStringLiteral(".TEXT\nAB\n"),
                     {4},
                     {},
                     "Room: 3023 of 3026 bytes left, 1 warning",
                     0,
                     ""},
        // The failed insertion logs how the line before its error was read:
        // a loose "[$" swallowed the "[" of the next raw code.
        ViewSlipCase{"FailureAfterALooseRawCode",
                     kGameRegion + QStringLiteral(".TEXT\n[$]B[$41]\n.ENDT\n"),
                     {4},
                     {4},
                     "Room: 3020 of 3026 bytes left (counting 4 bytes the table lacks as they "
                     "stand), 1 error, 1 warning",
                     4,
                     "(text view):4:6: error: no table entry for the character '$' (byte 24)"}),
    test::CaseName());

}  // namespace
}  // namespace h4

namespace h4 {
namespace {

// The room meter, the string's length and the translation count follow each
// key on the event loop's next idle turn, with no pause of their own: keys
// that came together are measured once, as the last left the text.
TEST_F(WorkbenchTest, MeterFollowsTheKeysOnTheNextIdleTurn) {
  LoadRom();
  LoadTable();
  form_.vmText->setPlainText(kGameRegion + ".TEXT\nABing\n.ENDT\n");
  form_.TheWorkbench().RecomputeRoom();
  ASSERT_EQ(Label("RoomMeter"), "Room: 3022 of 3026 bytes left");
  form_.vmText->setFocus();
  MoveCursorTo(4, 6);
  QTest::keyClicks(form_.vmText, "AB");
  EXPECT_EQ(Label("RoomMeter"), "Room: 3022 of 3026 bytes left") << "the keys' own turn";
  QCoreApplication::processEvents();
  EXPECT_EQ(Label("RoomMeter"), "Room: 3020 of 3026 bytes left");
  EXPECT_EQ(Label("StringLength"), "String: 5 bytes");
  QTest::keyClick(form_.vmText, Qt::Key_Backspace);
  QCoreApplication::processEvents();
  EXPECT_EQ(Label("RoomMeter"), "Room: 3021 of 3026 bytes left");
}

// The file dialogs are made when first shown: a dialog reads its folder as
// it is made, and the start folder may hold thousands of files.
TEST(LazyDialogsTest, NoFileDialogIsMadeBeforeItIsNeeded) {
  TForm1 form;
  EXPECT_EQ(form.FOpen1, nullptr);
  EXPECT_EQ(form.FSave1, nullptr);
  EXPECT_TRUE(form.findChildren<QFileDialog*>().isEmpty());
  QFileDialog& open = form.OpenDialog();
  EXPECT_EQ(&open, form.FOpen1);
  EXPECT_EQ(&form.OpenDialog(), &open) << "one dialog, made once";
  EXPECT_EQ(form.FSave1, nullptr);
}

}  // namespace
}  // namespace h4
