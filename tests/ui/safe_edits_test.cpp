// The window's saves and switches never destroy work: Save ROM file as... and
// the patch exports refuse the files the work is made of and ask before
// replacing another; a failed save before a load cancels it; a switch of the
// text encoding never changes a byte; and what the user must see stays in
// sight.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <filesystem>

#include "common/program.h"
#include "form_window.h"
#include "support/case_name.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/status_bar.h"
#include "ui/text_view_bytes.h"
#include "ui/workbench.h"
#include "ui_test_support.h"

namespace h4 {
namespace {

using test::FormWindow;
using test::LogViewLines;
using test::ReadFileBytes;
using test::RomBytes;
using test::TempDir;
using test::WriteFileBytes;
using test::WriteFileText;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using Reply = test::ScriptedWindow::Reply;

// Shared ground for the tests: a real form driven through a scripted window. Tests queue the
// answers a dialog will get, trigger a menu item, then read back the questions asked and the Log's
// lines.
class SafeEditTest : public testing::Test {
 protected:
  // The form needs the window's address while it is being built, and the window needs the form's
  // Qt window, which exists only afterwards. So the back pointer is set in the body, once both
  // members are constructed.
  SafeEditTest() : form_(&window_) { window_.qt = &form_.QtWindow(); }

  // Puts the three files on disk but opens none of them, so a test can start from an empty form or
  // call OpenWork.
  void SetUp() override {
    rom_ = dir_.File("game.nes");
    WriteFileBytes(rom_, RomBytes(0x400, 3));
    table_ = dir_.File("game.tbl");
    WriteFileText(table_, "41=A\n");
    script_ = dir_.File("script.txt");
    WriteFileText(script_, "; the script\r\n");
  }

  // The path is queued before the trigger because the item's handler runs inside trigger() and
  // asks for it there.
  void Open(QAction* item, const std::string& path) {
    window_.openAnswers.push_back(path);
    item->trigger();
  }

  // The image changed, the table and the script opened.
  void OpenWork() {
    Open(form_.OpenROMfile1, rom_);
    Open(form_.OpenTABLEfile1, table_);
    Open(form_.OpenTEXTfile1, script_);
    // KeepBefore gets the data while byte 0x20 still has its loaded value; after the next line
    // that value would be gone from RomData.
    form_.TheSession().RomImage.Buffers->Loaded.KeepBefore(
        form_.TheSession().RomImage.Buffers->RomData, 0x20, 0x21);
    // Flipping all eight bits makes the byte differ from the file's whatever it held, so a save
    // over the cartridge must change the file.
    form_.TheSession().RomImage.Buffers->RomData[0x20] ^= 0xFF;
    // The byte is written straight into the buffer, past the editing commands, so the flag is set
    // by hand.
    form_.TheSession().RomImage.RomModified = true;
    Forget();
  }

  // Empties what was recorded, in the scripted window as well as in the form's Log, so later
  // checks see only what follows. Answers still queued are left alone.
  void Forget() {
    window_.questions.clear();
    window_.dialogs.clear();
    window_.log.Clear();
    form_.Log->clear();
  }

  // Returns null when no label has that object name.
  QLabel* Label(const char* name) const {
    return form_.findChild<QLabel*>(QString::fromLatin1(name));
  }

  // Member order matters: form_ is constructed from window_, and destruction runs backwards, so
  // the form goes first and the directory last.
  TempDir dir_;
  FormWindow window_;
  TForm1 form_;
  std::string rom_;
  std::string table_;
  std::string script_;
};

// --- Save ROM file as..., Export IPS/BPS patch... ---------------------------------

enum class Target { kRom, kTable, kScript, kOtherFile };

// One row per menu item and target. The refusal text also picks the half of the test that runs:
// with text the save must be refused, without it the user must be asked.
struct TargetCase {
  const char* name;
  const char* item;
  Target target;
  // The Log's refusal, with {path}; empty when the target is not refused.
  const char* refusal;
};

// googletest finds this by argument lookup and prints the row's name in failures instead of the
// struct's raw bytes.
void PrintTo(const TargetCase& row, std::ostream* out) { *out << row.name; }

// SafeEditTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SaveTargetTest : public SafeEditTest, public testing::WithParamInterface<TargetCase> {};

TEST_P(SaveTargetTest, TheWorksOwnFilesAreRefusedAndAnotherIsReplacedOnlyOnYes) {
  const TargetCase& c = GetParam();
  OpenWork();
  const std::string other = dir_.File("other.bin");
  WriteFileText(other, "someone's file");
  const std::string path = c.target == Target::kRom      ? rom_
                           : c.target == Target::kTable  ? table_
                           : c.target == Target::kScript ? script_
                                                         : other;
  // Read from disk after OpenWork. For the cartridge this is the unedited file, since the change
  // at 0x20 exists only in memory.
  const Bytes before = ReadFileBytes(path);
  QAction* item = form_.findChild<QAction*>(QString::fromLatin1(c.item));
  ASSERT_NE(item, nullptr);

  if (*c.refusal != '\0') {
    window_.saveAnswers.push_back(path);
    item->trigger();
    std::string line = c.refusal;
    // Every refusal that isn't empty must contain {path}: without it find() gives npos and
    // replace() throws. The 6 is the placeholder's length.
    line.replace(line.find("{path}"), 6, path);
    EXPECT_EQ(LogViewLines(form_), Lines{line});
    // A refusal comes outright; asking first would let a Yes through to the file.
    EXPECT_TRUE(window_.questions.empty());
    EXPECT_EQ(ReadFileBytes(path), before) << "the file is whole";
    EXPECT_TRUE(form_.TheSession().RomImage.RomModified)
        << "and the image's changes are still unsaved";
    EXPECT_EQ(form_.TheSession().RomImage.RomPath, rom_);
    return;
  }

  // No keeps the file; so does Escape; Yes replaces it.
  for (const Reply reply : {Reply::kNo, Reply::kEscape, Reply::kYes}) {
    // Clearing at the start of each round makes the count of one question, and the empty Log after
    // No and Escape, belong to that round alone.
    Forget();
    window_.saveAnswers.push_back(path);
    window_.yesNoAnswers.push_back(reply);
    item->trigger();
    ASSERT_EQ(window_.questions.size(), 1u);
    EXPECT_EQ(window_.questions[0].text, "'" + path + "' already exists. Replace it?");
    EXPECT_EQ(window_.questions[0].caption, "Replace file...");
    EXPECT_EQ(window_.questions[0].escape, EscapeAnswers::kCancelled);
    // Yes comes last in the loop, so both refusals are checked against the untouched file before
    // it is replaced.
    if (reply != Reply::kYes) {
      EXPECT_TRUE(LogViewLines(form_).empty());
      EXPECT_EQ(ReadFileBytes(path), before);
    }
  }
  EXPECT_NE(ReadFileBytes(path), before) << "written on Yes";
  EXPECT_FALSE(LogViewLines(form_).empty());
  // Only the last line is fixed; the save may log others before it.
  EXPECT_EQ(LogViewLines(form_).back(), kProcessCompleted);
}

// The cartridge is the one file treated differently by item: Save ROM file as... may replace it
// after a Yes, while a patch export over it is refused, as that would put a patch where the image
// was.
INSTANTIATE_TEST_SUITE_P(
    Targets, SaveTargetTest,
    testing::Values(
        TargetCase{"SaveAsOverTheTable", "SaveROMfileas1", Target::kTable,
                   "Error: '{path}' is the TABLE file in use; it was not replaced."},
        TargetCase{"SaveAsOverTheScript", "SaveROMfileas1", Target::kScript,
                   "Error: '{path}' is the TEXT file in the view; it was not replaced."},
        TargetCase{"SaveAsOverTheCartridgeItself", "SaveROMfileas1", Target::kRom, ""},
        TargetCase{"SaveAsOverAnotherFile", "SaveROMfileas1", Target::kOtherFile, ""},
        TargetCase{"IpsOverTheCartridge", "ExportIPSpatch1", Target::kRom,
                   "Error: '{path}' is the ROM file in use; it was not replaced."},
        TargetCase{"IpsOverTheTable", "ExportIPSpatch1", Target::kTable,
                   "Error: '{path}' is the TABLE file in use; it was not replaced."},
        TargetCase{"BpsOverTheScript", "ExportBPSpatch1", Target::kScript,
                   "Error: '{path}' is the TEXT file in the view; it was not replaced."},
        TargetCase{"BpsOverTheCartridge", "ExportBPSpatch1", Target::kRom,
                   "Error: '{path}' is the ROM file in use; it was not replaced."},
        TargetCase{"IpsOverAnotherFile", "ExportIPSpatch1", Target::kOtherFile, ""}),
    test::CaseName());

TEST_F(SafeEditTest, ANewFileIsWrittenWithoutAQuestion) {
  OpenWork();
  const std::string patch = dir_.File("new.ips");
  // No yes/no answer is queued, since a path with no file behind it must not raise the question.
  window_.saveAnswers.push_back(patch);
  form_.ExportIPSpatch1->trigger();
  EXPECT_TRUE(window_.questions.empty());
  EXPECT_TRUE(std::filesystem::exists(patch));
}

// --- Loading over unsaved changes whose save fails --------------------------------

TEST_F(SafeEditTest, ADroppedImageIsNotLoadedWhenTheSaveBeforeItFails) {
  OpenWork();
  const Bytes changed = form_.TheSession().RomImage.Buffers->RomData;
  // The directory "gone" is never created, so saving to this path fails with "No such file or
  // directory".
  form_.TheSession().RomImage.RomPath = dir_.File("gone/game.nes");
  const std::string other = dir_.File("other.nes");
  WriteFileBytes(other, RomBytes(0x300, 9));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(other))});
  // Yes to saving the changes first; that save then fails, and the failure must stop the load.
  window_.yesNoAnswers.push_back(true);
  // Qt delivers a drop to the widget that accepted the drag's enter event, so the enter is sent
  // first and its acceptance is a precondition for the rest.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.vmText->viewport(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.vmText->viewport(), &drop);

  ASSERT_EQ(window_.questions.size(), 1u) << testing::PrintToString(LogViewLines(form_));
  EXPECT_EQ(window_.questions[0].caption, "Save modified ROM data...");
  EXPECT_EQ(LogViewLines(form_),
            (Lines{"Error: Could not open ROM '" + dir_.File("gone/game.nes") + "'.",
                   "       No such file or directory."}));
  // The dropped file must leave no trace: path, bytes and the unsaved mark are all as they were
  // before the drop.
  EXPECT_EQ(form_.TheSession().RomImage.RomPath, dir_.File("gone/game.nes"));
  ASSERT_TRUE(IsRomLoaded(form_.TheSession().RomImage));
  EXPECT_EQ(form_.TheSession().RomImage.Buffers->RomData, changed);
  EXPECT_TRUE(form_.TheSession().RomImage.RomModified);
}

// --- Text encoding ----------------------------------------------------------------

TEST_F(SafeEditTest, ASwitchTheTextCannotTakeIsRefusedAndTheViewStaysAsItWas) {
  ASSERT_TRUE(test::ShowWithTextViewFocused(form_));
  // U+00E4 fits in one Latin-1 byte, U+20AC does not, so this text has no Latin-1 bytes to show
  // again as UTF-8.
  form_.vmText->insertPlainText(QStringLiteral("\u00E4 and \u20AC"));
  QTextCursor cursor = form_.vmText->textCursor();
  // Position 3 lies inside the word "and", so a cursor reset to the start or the end would show.
  cursor.setPosition(3);
  form_.vmText->setTextCursor(cursor);
  ASSERT_TRUE(form_.vmText->document()->isUndoAvailable());

  // The same item twice: had the first refusal left it checked or the encoding half switched, the
  // second round would go differently.
  for (QAction* item : {form_.Utf8Encoding1, form_.Utf8Encoding1}) {
    Forget();
    item->trigger();
    EXPECT_EQ(LogViewLines(form_),
              Lines{"Error: The text holds a character that one byte per character cannot "
                    "save; the text encoding was not switched."});
    EXPECT_EQ(form_.TheSession().ViewEncoding, TextEncoding::kLatin1);
    EXPECT_TRUE(form_.Latin1Encoding1->isChecked());
    EXPECT_FALSE(form_.Utf8Encoding1->isChecked());
    EXPECT_EQ(form_.vmText->toPlainText(), QStringLiteral("\u00E4 and \u20AC"));
    EXPECT_TRUE(form_.vmText->document()->isUndoAvailable());
    EXPECT_EQ(form_.vmText->textCursor().position(), 3);
    EXPECT_EQ(Label("EncodingName")->text(), QStringLiteral("Latin-1"));
  }

  // The switch a table asks for is refused the same way.
  Forget();
  const std::string utf8Table = dir_.File("utf8.tbl");
  // C3 84 is one character, U+00C4, in UTF-8. Opening this table therefore asks for the switch
  // without the menu.
  WriteFileText(utf8Table, "41=\xC3\x84\n");
  Open(form_.OpenTABLEfile1, utf8Table);
  EXPECT_EQ(form_.TheSession().ViewEncoding, TextEncoding::kLatin1);
  EXPECT_EQ(LogViewLines(form_).back(),
            "Error: The text holds a character that one byte per character cannot save; the "
            "text encoding was not switched.");

  // Once the text can be saved, the switch shows the same bytes.
  form_.vmText->undo();
  while (form_.vmText->toPlainText().contains(QChar(0x20AC))) form_.vmText->undo();
  // toRawText is used because toPlainText turns non-breaking spaces into ordinary ones, which
  // would change the bytes being compared.
  const std::optional<std::string> bytes =
      BytesFromViewText(form_.vmText->document()->toRawText(), TextEncoding::kLatin1);
  // Without this check, two failed conversions would compare equal below and pass.
  ASSERT_TRUE(bytes.has_value());
  form_.Utf8Encoding1->trigger();
  EXPECT_EQ(form_.TheSession().ViewEncoding, TextEncoding::kUtf8);
  EXPECT_EQ(BytesFromViewText(form_.vmText->document()->toRawText(), TextEncoding::kUtf8), bytes);
}

TEST_F(SafeEditTest, AnAllowedSwitchKeepsTheUndoHistoryAndTheCursor) {
  ASSERT_TRUE(test::ShowWithTextViewFocused(form_));
  // ASCII has the same bytes in Latin-1 and UTF-8, so the switch has no character to replace and
  // can leave the document and its history alone.
  QTest::keyClicks(form_.vmText, QStringLiteral("plain text"));
  // One step back from the end, from 10 to 9, so that a cursor merely put at the end is caught.
  form_.vmText->moveCursor(QTextCursor::Left);
  const int at = form_.vmText->textCursor().position();
  form_.Utf8Encoding1->trigger();
  EXPECT_EQ(form_.TheSession().ViewEncoding, TextEncoding::kUtf8);
  EXPECT_TRUE(form_.vmText->document()->isUndoAvailable()) << "the same characters in both";
  EXPECT_EQ(form_.vmText->textCursor().position(), at);
  form_.vmText->undo();
  EXPECT_EQ(form_.vmText->toPlainText(), QString()) << "the typing before the switch is undone";

  // Text shown anew keeps the cursor's line and column.
  form_.Latin1Encoding1->trigger();
  // Shown as Latin-1, the bytes C3 A4 are two characters, so the second line is 7 long; as UTF-8
  // they are one, and the line is 6 long.
  form_.QtWindow().ReplaceText("first\r\nK\xC3\xA4ufer\r\n");
  QTextCursor cursor(form_.vmText->document()->findBlockByNumber(1));
  // Column 7 is the line's end in Latin-1. After the switch that column no longer exists, so the
  // cursor must stop at 6.
  cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 7);
  form_.vmText->setTextCursor(cursor);
  form_.Utf8Encoding1->trigger();
  EXPECT_EQ(form_.vmText->document()->findBlockByNumber(1).text(), QStringLiteral("K\u00E4ufer"));
  EXPECT_EQ(form_.vmText->textCursor().blockNumber(), 1);
  EXPECT_EQ(form_.vmText->textCursor().positionInBlock(), 6) << "the line's end, as near as it is";
}

// --- What the Log and the status bar say ------------------------------------------

TEST_F(SafeEditTest, InsertingChangedTextNamesTheViewNotItsFile) {
  Open(form_.OpenROMfile1, rom_);
  Open(form_.OpenTABLEfile1, table_);
  Open(form_.OpenTEXTfile1, script_);
  Forget();
  form_.InserttheviewsText1->trigger();
  ASSERT_FALSE(LogViewLines(form_).empty());
  EXPECT_EQ(LogViewLines(form_).front(), "Inserting '" + script_ + "'.") << "unchanged: the file";

  ASSERT_TRUE(test::ShowWithTextViewFocused(form_));
  // The script ends in a line break, so the typed text becomes a new last line and the view no
  // longer matches the file on disk.
  form_.vmText->moveCursor(QTextCursor::End);
  QTest::keyClicks(form_.vmText, QStringLiteral("; an edit"));
  Forget();
  form_.InserttheviewsText1->trigger();
  ASSERT_FALSE(LogViewLines(form_).empty());
  EXPECT_EQ(LogViewLines(form_).front(), "Inserting '(text view)'.");
}

TEST_F(SafeEditTest, ChangedTextIsMarkedLikeTheChangedImage) {
  QLabel* name = Label("TextName");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), QStringLiteral("text view"));
  ASSERT_TRUE(test::ShowWithTextViewFocused(form_));
  QTest::keyClicks(form_.vmText, QStringLiteral("x"));
  EXPECT_EQ(name->text(), QStringLiteral("text view*"));
  Open(form_.OpenROMfile1, rom_);
  const std::string saved = dir_.File("saved.txt");
  window_.saveAnswers.push_back(saved);
  // Saving the view gives it the file's name and drops the star, and the saved text becomes the
  // state that later edits are measured against.
  form_.DumpTEXTdatatoafile1->trigger();
  EXPECT_EQ(name->text(), QStringLiteral("saved.txt"));
  QTest::keyClicks(form_.vmText, QStringLiteral("y"));
  EXPECT_EQ(name->text(), QStringLiteral("saved.txt*"));
  // The star follows the text's state, not the fact that keys were pressed: undoing the one edit
  // since the save removes it.
  form_.vmText->undo();
  EXPECT_EQ(name->text(), QStringLiteral("saved.txt")) << "back to the saved text";
}

TEST_F(SafeEditTest, AStringOver255BytesIsMarked) {
  TextStatusBar* bar = form_.TheWorkbench().StatusBar();
  struct Row {
    int bytes;
    const char* shown;
    bool marked;
  };
  // 255 and 256 sit on either side of the limit: 255 is still plain, 256 gets both the words and a
  // style. One bar serves all rows, so each call must replace what the last one showed.
  for (const Row row : {Row{0, "String: 0 bytes", false}, Row{255, "String: 255 bytes", false},
                        Row{256, "String: 256 bytes (over 255!)", true},
                        Row{1000, "String: 1000 bytes (over 255!)", true}}) {
    bar->ShowStringLength(row.bytes);
    EXPECT_EQ(bar->StringLength->text().toStdString(), row.shown);
    EXPECT_EQ(!bar->StringLength->styleSheet().isEmpty(), row.marked) << row.bytes;
  }
}

TEST_F(SafeEditTest, TheStatusBarStaysInSightAtTheWindowsMinimumSize) {
  ASSERT_TRUE(test::ShowWithTextViewFocused(form_));
  form_.Replace1->trigger();  // the tallest the window gets: find and replace open
  // Qt holds a resize to the window's minimum, so asking for 1 by 1 gives the smallest size a user
  // can reach.
  form_.resize(1, 1);
  // Running the event loop for a moment lets the layout settle before geometry is read.
  QTest::qWait(50);
  QStatusBar* bar = form_.statusBar();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_GE(bar->height(), bar->sizeHint().height());
  // QRect's bottom() is top + height - 1, so the last row inside the window is height() - 1.
  EXPECT_LE(bar->geometry().bottom(), form_.height() - 1);
  EXPECT_GE(bar->geometry().top(), form_.Log->geometry().bottom());
  // Both rows whole: the room meter above, the file names below.
  for (const char* name : {"RoomMeter", "FileNames", "TextName", "CursorPlace"}) {
    const QLabel* label = Label(name);
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->height(), label->sizeHint().height()) << name;
    // The labels lie inside the bar, so their last pixel row is mapped to the form's coordinates
    // before it is compared with the form's height.
    const QPoint bottom = label->mapTo(&form_, QPoint(0, label->height() - 1));
    EXPECT_LT(bottom.y(), form_.height()) << name;
  }
}

TEST_F(SafeEditTest, DropsAreCopiesNeverMoves) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(table_))});
  const QPoint at = form_.vmText->viewport()->rect().center();

  QDragEnterEvent moveOnly(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.vmText->viewport(), &moveOnly);
  EXPECT_FALSE(moveOnly.isAccepted()) << "a drag that can only move is refused";

  QDragEnterEvent either(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
  // The event arrives proposing a move although a copy is allowed too; the view must change the
  // action itself, not just accept what is proposed.
  either.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(form_.vmText->viewport(), &either);
  EXPECT_TRUE(either.isAccepted());
  EXPECT_EQ(either.dropAction(), Qt::CopyAction);

  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                  Qt::NoModifier);
  // The action left on the drop is what the drag's source is told. A move would let a file manager
  // delete the original after the drop.
  drop.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(form_.vmText->viewport(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  // The drop still does its work as a copy: the table is opened from its own path.
  EXPECT_EQ(form_.TheSession().CharTable.TablePath, table_);
  EXPECT_TRUE(std::filesystem::exists(table_));
}

}  // namespace
}  // namespace h4
