// The window's editing tools: Save ROM file as..., patch export, Search,
// Text encoding and files dropped on the window, each through its menu item
// (or a real drop) on a real TForm1 with the scripted window layer.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <filesystem>

#include "app/dropped_file.h"
#include "common/program.h"
#include "form_window.h"
#include "modal_driver.h"
#include "support/bps_apply.h"
#include "support/case_name.h"
#include "support/ips_apply.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"
#include "ui/find_replace.h"
#include "ui/main_window.h"
#include "ui/text_view_bytes.h"
#include "ui_test_support.h"

namespace h4 {
namespace {

using test::FormWindow;
using test::LogViewLines;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;
using test::WriteFileText;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// Each test scripts the answers first and then triggers the real menu item. The form asks window_,
// which takes the next queued answer and records the dialog or question, so an answer must be
// queued before the trigger() that needs it. The results are then read from the session, the log
// view and the files in dir_.
class EditorTest : public testing::Test {
 protected:
  // The two members need each other: form_ is built with the address of window_, and window_ gets
  // its Qt window only once form_ exists. That is why the pointer is set in the constructor's
  // body.
  EditorTest() : form_(&window_) { window_.qt = &form_.QtWindow(); }

  // Loads through the menu item, as a user would, so the log view and the recorded dialogs hold
  // traces of it afterwards. Tests that compare either exactly call Forget() first. The returned
  // path lets a test check later that the file on disk is untouched.
  std::string LoadRom(const Bytes& bytes, const std::string& name = "game.nes") {
    const std::string path = dir_.File(name);
    WriteFileBytes(path, bytes);
    window_.openAnswers.push_back(path);
    form_.OpenROMfile1->trigger();
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(IsRomLoaded(form_.TheSession().RomImage));
    return path;
  }

  // Checks nothing itself; callers look at the table or the encoding it leads to. The text is
  // bytes, so the caller's escapes decide whether the table counts as UTF-8 or as single-byte
  // text.
  void LoadTable(const std::string& text) {
    const std::string path = dir_.File("game.tbl");
    WriteFileText(path, text);
    window_.openAnswers.push_back(path);
    form_.OpenTABLEfile1->trigger();
  }

  // Drops the setup's traces: queued answers, recorded dialogs and questions, and the log. window_
  // is assigned in place, so the address form_ holds stays valid, but the assignment also resets
  // qt, which must be set again. The session is kept, with its image, table, modified flags and
  // encoding. Queue new answers after this call, not before.
  void Forget() {
    window_ = FormWindow();
    window_.qt = &form_.QtWindow();
    form_.Log->clear();
  }

  // What Save TEXT DATA would write for the view now.
  std::optional<std::string> ViewBytes() const {
    // The raw text is used because toPlainText() turns no-break spaces into plain ones, which
    // would change byte 0xA0 on the way back. The result is nullopt when the text holds a
    // character the encoding cannot write.
    return BytesFromViewText(form_.vmText->document()->toRawText(),
                             form_.TheSession().ViewEncoding);
  }

  // The order matters: window_ is built before form_ and destroyed after it, so the pointer form_
  // was given is good for the form's whole life. The folder goes last.
  TempDir dir_;
  FormWindow window_;
  TForm1 form_;
};

// --- Save ROM file as, patches --------------------------------------------

TEST_F(EditorTest, SaveAsThroughTheMenuThenSaveWritesTheNewFile) {
  const Bytes original = test::RomBytes(0x800, 4);
  const std::string first = LoadRom(original);
  // Writing to the buffer directly bypasses the editing code, so the modified flag has to be set
  // by hand.
  form_.TheSession().RomImage.Buffers->RomData[3] = 0xEE;
  form_.TheSession().RomImage.RomModified = true;
  Forget();

  const std::string copy = dir_.File("copy.nes");
  window_.saveAnswers.push_back(copy);
  form_.SaveROMfileas1->trigger();
  ASSERT_EQ(window_.dialogs.size(), 1u);
  EXPECT_EQ(window_.dialogs[0].setup.title, "Save the 'HALCYRA 4' NES file as...");
  EXPECT_EQ(window_.dialogs[0].setup.initialDir, form_.StartDir);
  EXPECT_EQ(LogViewLines(form_), (Lines{"ROM data was saved to 'copy.nes'.", kProcessCompleted}));
  // Saving under a new name moves the session to that name. The plain Save below therefore goes to
  // the copy, and the first file must still hold its original bytes at the end.
  EXPECT_EQ(form_.TheSession().RomImage.RomPath, copy);
  EXPECT_FALSE(form_.TheSession().RomImage.RomModified);

  // A second, different change tells the two saves apart: the copy can only match the buffer if
  // Save wrote it again. The flag stays false here, and Save is still expected to write.
  form_.TheSession().RomImage.Buffers->RomData[4] = 0xDD;
  window_.yesNoAnswers.push_back(true);
  form_.SaveROMfile1->trigger();
  EXPECT_EQ(ReadFileBytes(copy), form_.TheSession().RomImage.Buffers->RomData);
  EXPECT_EQ(ReadFileBytes(first), original);
}

// Patches exported from the menu after an insertion through the menu turn
// the loaded file into the image the window holds.
TEST_F(EditorTest, ExportedPatchesTurnTheLoadedFileIntoTheImage) {
  const Bytes original = test::SampleBankImage();
  LoadRom(original);
  LoadTable(test::SampleBankTableFile());
  const std::string script = dir_.File("script.txt");
  WriteFileText(script, ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\nBABBA\n");
  window_.openManyAnswers.push_back(std::vector<std::string>{script});
  form_.InsertTEXTdatatoROM1->trigger();
  ASSERT_TRUE(form_.TheSession().RomImage.RomModified);
  const Bytes image = form_.TheSession().RomImage.Buffers->RomData;
  // Guards against an empty test: if the insertion changed nothing, patches without any content
  // would pass the comparisons below.
  ASSERT_FALSE(image == original);
  Forget();

  // The answers are used in order, so the IPS export takes the first name and the BPS export the
  // second.
  window_.saveAnswers = {dir_.File("t.ips"), dir_.File("t.bps")};
  form_.ExportIPSpatch1->trigger();
  form_.ExportBPSpatch1->trigger();
  EXPECT_EQ(LogViewLines(form_),
            (Lines{"IPS patch was saved to '" + dir_.File("t.ips") + "'.", kProcessCompleted,
                   "BPS patch was saved to '" + dir_.File("t.bps") + "'.", kProcessCompleted}));
  std::vector<test::IpsRecord> records;
  // Applying the patch to the original must give the image. Comparing inside EXPECT_TRUE keeps a
  // failure from printing two whole images.
  EXPECT_TRUE(test::ApplyIpsPatch(ReadFileBytes(dir_.File("t.ips")), original, records) == image);
  const Bytes bps = ReadFileBytes(dir_.File("t.bps"));
  const test::BpsResult applied = test::ApplyBpsPatch(bps, original);
  EXPECT_EQ(applied.error, "");
  EXPECT_TRUE(applied.target == image);
  Bytes other = original;
  // Flipping one bit of the first byte is enough to make the source differ. A BPS patch carries a
  // checksum of its source, so applying it must be refused; IPS has no such check.
  other[0] ^= 1;
  EXPECT_EQ(test::ApplyBpsPatch(bps, other).error, "source CRC mismatch");
  EXPECT_TRUE(form_.TheSession().RomImage.RomModified) << "exporting does not save the image";
}

// One menu item that needs a loaded image. The item field is the QAction's object name, looked up
// with findChild, so it must match the form's name exactly.
struct NoImageRow {
  const char* name;
  const char* item;
};

// Lets GoogleTest print the row's name instead of the raw bytes of the struct.
void PrintTo(const NoImageRow& row, std::ostream* os) { *os << row.name; }

// EditorTest is already a testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class NoImageTest : public EditorTest, public testing::WithParamInterface<NoImageRow> {};

// No answer is queued, since the missing image must be noticed before any file dialog opens. The
// log then holds the error alone, without the completion line.
TEST_P(NoImageTest, ItemWithoutAnImageLogsAndAsksNothing) {
  form_.findChild<QAction*>(GetParam().item)->trigger();
  EXPECT_TRUE(window_.dialogs.empty());
  EXPECT_EQ(LogViewLines(form_), (Lines{"Error: No ROM file loaded!"}));
}

INSTANTIATE_TEST_SUITE_P(Items, NoImageTest,
                         testing::Values(NoImageRow{"SaveAs", "SaveROMfileas1"},
                                         NoImageRow{"ExportIps", "ExportIPSpatch1"},
                                         NoImageRow{"ExportBps", "ExportBPSpatch1"}),
                         test::CaseName());

// --- Search -------------------------------------------------------------------

TEST_F(EditorTest, FindNextSelectsEachOccurrenceAndWraps) {
  // The window must really be shown and focused, as isVisible() and focusWidget() below depend on
  // it.
  ASSERT_TRUE(test::ShowWithTextViewFocused(form_));
  // The matches start at offsets 0 and 9: "Buy" and its line end take 0 to 3, "Sell" and its line
  // end 4 to 8.
  form_.vmText->setPlainText("Buy\nSell\nbuy\n");
  form_.Find1->trigger();
  EXPECT_TRUE(form_.FindBar->isVisible());
  EXPECT_FALSE(form_.FindBar->replaceField->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), form_.FindBar->findField);
  QTest::keyClicks(form_.FindBar->findField, "buy");
  QTest::keyClick(form_.FindBar->findField, Qt::Key_Return);
  EXPECT_EQ(form_.vmText->textCursor().selectionStart(), 0);
  EXPECT_EQ(form_.vmText->textCursor().selectedText(), "Buy");

  // F3 works from the search field too. It moves from the match at 0 to the one at 9, and the next
  // search finds nothing further down and wraps to 0.
  QTest::keyClick(form_.FindBar->findField, Qt::Key_F3);
  EXPECT_EQ(form_.vmText->textCursor().selectionStart(), 9);
  form_.FindNext1->trigger();
  EXPECT_EQ(form_.vmText->textCursor().selectionStart(), 0);
  EXPECT_EQ(form_.FindBar->status->text(), "Wrapped around");

  // With case matched, "Buy" at 0 no longer counts, so the search for "buy" goes from there
  // straight to 9.
  form_.FindBar->matchCase->setChecked(true);
  form_.FindNext1->trigger();
  EXPECT_EQ(form_.vmText->textCursor().selectionStart(), 9) << "only the lower-case one";
  form_.FindBar->findField->setText("Kaufen");
  form_.FindNext1->trigger();
  EXPECT_EQ(form_.FindBar->status->text(), "Not found");
  EXPECT_EQ(form_.vmText->textCursor().selectionStart(), 9) << "the selection stays";

  QTest::keyClick(form_.FindBar->findField, Qt::Key_Escape);
  EXPECT_FALSE(form_.FindBar->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), form_.vmText);
}

TEST_F(EditorTest, ReplaceAndReplaceAllEditTheViewAsOneUndoStepEach) {
  ASSERT_TRUE(test::ShowWithTextViewFocused(form_));
  form_.vmText->setPlainText("Buy\nSell\nBuy\nbuy");
  form_.Replace1->trigger();
  EXPECT_TRUE(form_.FindBar->replaceField->isVisible());
  form_.FindBar->findField->setText("Buy");
  form_.FindBar->replaceField->setText("Kaufen");
  form_.FindBar->matchCase->setChecked(true);

  // Replace acts only on a selected match. Nothing is selected yet, so the first click just
  // selects "Buy" and leaves the text alone.
  form_.FindBar->replaceButton->click();  // finds the first
  EXPECT_EQ(form_.vmText->toPlainText(), "Buy\nSell\nBuy\nbuy");
  form_.FindBar->replaceButton->click();  // replaces it, finds the next
  EXPECT_EQ(form_.vmText->toPlainText(), "Kaufen\nSell\nBuy\nbuy");
  // The second "Buy" stood at offset 9; "Kaufen" is three characters longer than "Buy", so it now
  // starts at 12.
  EXPECT_EQ(form_.vmText->textCursor().selectionStart(), 12);

  // Without case matching both "Buy" and "buy" are left to replace, hence the count of 2. A single
  // undo brings both back but keeps the earlier single replacement, which is a step of its own.
  form_.FindBar->matchCase->setChecked(false);
  form_.FindBar->replaceAllButton->click();
  EXPECT_EQ(form_.vmText->toPlainText(), "Kaufen\nSell\nKaufen\nKaufen");
  EXPECT_EQ(form_.FindBar->status->text(), "2 replaced");
  form_.vmText->undo();
  EXPECT_EQ(form_.vmText->toPlainText(), "Kaufen\nSell\nBuy\nbuy");
}

TEST_F(EditorTest, GoToLinePutsTheCursorOnThatLine) {
  form_.show();
  form_.vmText->setPlainText("one\ntwo\nthree\nfour");
  test::ModalDriver driver;
  std::string title;
  // The reaction is registered before the trigger because the dialog is modal: trigger() does not
  // return until the dialog has been closed.
  driver.Then([&](QWidget* dialog) {
    title = dialog->windowTitle().toStdString();
    auto* spin = dialog->findChild<QSpinBox*>();
    ASSERT_NE(spin, nullptr);
    // The limit is the number of lines in the view, four here.
    EXPECT_EQ(spin->maximum(), 4);
    spin->setValue(3);
    qobject_cast<QDialog*>(dialog)->accept();
  });
  form_.GoToLine1->trigger();
  EXPECT_EQ(title, "Go to line");
  EXPECT_EQ(form_.vmText->textCursor().blockNumber(), 2);
  EXPECT_EQ(form_.vmText->textCursor().positionInBlock(), 0);

  driver.Then([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
  form_.GoToLine1->trigger();
  EXPECT_EQ(form_.vmText->textCursor().blockNumber(), 2) << "cancelled";
}

// Ctrl+C and Ctrl+V belong to the menu; the text view copies with
// Ctrl+Insert and pastes with Shift+Insert, as the README says.
TEST_F(EditorTest, CtrlInsertCopiesAndShiftInsertPastesInTheTextView) {
  ASSERT_TRUE(test::ShowWithTextViewFocused(form_));
  // Emptied first, so that the text found below can only come from this copy.
  QApplication::clipboard()->clear();
  form_.vmText->setPlainText("Kaufen");
  form_.vmText->selectAll();
  QTest::keyClick(form_.vmText, Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "Kaufen");
  // Moving to the end also drops the selection. Otherwise the paste would replace the selected
  // word and leave one "Kaufen" instead of two.
  form_.vmText->moveCursor(QTextCursor::End);
  QTest::keyClick(form_.vmText, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(form_.vmText->toPlainText(), "KaufenKaufen");
}

// The new keys, pressed in the text view, run their items; Ctrl+C and
// Ctrl+V stay the menu's.
struct EditorKeyRow {
  // A key and the object name of the action it must run. The sequence is compared with the
  // action's shortcut, and its first combination is then pressed in the view.
  const char* name;
  QKeySequence keys;
  const char* item;
};

void PrintTo(const EditorKeyRow& row, std::ostream* os) { *os << row.name; }

class EditorKeyTest : public EditorTest, public testing::WithParamInterface<EditorKeyRow> {};

TEST_P(EditorKeyTest, KeyInTheTextViewRunsItsItem) {
  ASSERT_TRUE(test::ShowWithTextViewFocused(form_));
  QAction* item = form_.findChild<QAction*>(GetParam().item);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->shortcut(), GetParam().keys);
  // Without an image these items only log; Find opens the bar.
  int runs = 0;
  // Counts real activations, so the test fails when the text view swallows the key, even though
  // the shortcut is set correctly on the action.
  QObject::connect(item, &QAction::triggered, [&] { ++runs; });
  const QKeyCombination key = GetParam().keys[0];
  test::ModalDriver driver;
  // Only this item opens a modal dialog here, which would hold up the key press until something
  // closes it.
  if (std::string(GetParam().item) == "GoToLine1") {
    driver.Then([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
  }
  QTest::keyClick(form_.vmText, key.key(), key.keyboardModifiers());
  EXPECT_EQ(runs, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EditorKeyTest,
    testing::Values(EditorKeyRow{"CtrlShiftS", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                                 "SaveROMfileas1"},
                    EditorKeyRow{"CtrlF", QKeySequence(Qt::CTRL | Qt::Key_F), "Find1"},
                    EditorKeyRow{"F3", QKeySequence(Qt::Key_F3), "FindNext1"},
                    EditorKeyRow{"CtrlH", QKeySequence(Qt::CTRL | Qt::Key_H), "Replace1"},
                    EditorKeyRow{"CtrlG", QKeySequence(Qt::CTRL | Qt::Key_G), "GoToLine1"}),
    test::CaseName());

// --- Text encoding --------------------------------------------------------------

// A table whose texts are UTF-8 switches the view to UTF-8: decode shows the
// letters, typed letters are saved as the table writes them, and the saved
// script inserts back into the image.
TEST_F(EditorTest, Utf8TableDecodeEditSaveAndInsertRoundTrip) {
  const Bytes original = test::SampleBankImage();
  LoadRom(original);
  // 0x0A is "ä", 0x0B "B", 0x24 "ing", 0x40 "ü".
  LoadTable("0A=\xC3\xA4\r\n0B=B\r\n24=ing\r\n40=\xC3\xBC\r\n");
  // Loading the table is what switches the encoding; the test never touches the encoding menu. The
  // check marks of the two items must follow.
  EXPECT_EQ(form_.TheSession().ViewEncoding, TextEncoding::kUtf8);
  EXPECT_TRUE(form_.Utf8Encoding1->isChecked());
  EXPECT_FALSE(form_.Latin1Encoding1->isChecked());

  form_.DecodeText1->trigger();
  ASSERT_TRUE(window_.text.has_value());
  const QString shown = form_.vmText->toPlainText();
  // The first two strings: 0A 0B 40 and 24 0A.
  EXPECT_TRUE(shown.contains(QStringLiteral("; \u00E4B\u00FC\n"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("; ing\u00E4\n"))) << shown.toStdString();
  // U+00C3 is what the first UTF-8 byte of these letters looks like when it is read as one byte
  // per character.
  EXPECT_FALSE(shown.contains(QStringLiteral("\u00C3"))) << "no mojibake";
  // The view gives back exactly the decoded bytes.
  EXPECT_EQ(ViewBytes(), window_.text);

  // Type a string into the first block: "äü" then "Bing".
  QTextCursor cursor = form_.vmText->document()->find(QStringLiteral(".TEXT"),
                                                      QTextCursor(form_.vmText->document()));
  ASSERT_FALSE(cursor.isNull());
  // At the end of the ".TEXT" line, Return opens a new line directly below it, so the typed string
  // becomes the first one of that block.
  cursor.movePosition(QTextCursor::EndOfBlock);
  form_.vmText->setTextCursor(cursor);
  QTest::keyClick(form_.vmText, Qt::Key_Return);
  form_.vmText->insertPlainText(QStringLiteral("\u00E4\u00FCBing"));

  const std::string script = dir_.File("script.txt");
  window_.saveAnswers.push_back(script);
  form_.DumpTEXTdatatoafile1->trigger();
  const Bytes saved = ReadFileBytes(script);
  const std::string savedText(saved.begin(), saved.end());
  // The literal is split before "Bing" because a hex escape takes every hex digit that follows:
  // "\xBCB" would be read as one escape.
  EXPECT_NE(savedText.find(".TEXT\r\n\xC3\xA4\xC3\xBC"
                           "Bing\r\n"),
            std::string::npos);

  Forget();
  window_.openManyAnswers.push_back(std::vector<std::string>{script});
  form_.InsertTEXTdatatoROM1->trigger();
  ASSERT_FALSE(LogViewLines(form_).empty());
  EXPECT_EQ(LogViewLines(form_).back(), kProcessCompleted)
      << testing::PrintToString(LogViewLines(form_));
  const Bytes& image = form_.TheSession().RomImage.Buffers->RomData;
  // The typed letters become 0A, 40 and 0B, and "ing" becomes the single code 24. The leading 04
  // equals the number of these codes, not the six letters typed.
  const Bytes expected = {0x04, 0x0A, 0x40, 0x0B, 0x24};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(image[0x2F07D + i], expected[i]) << std::hex << "at 0x" << 0x2F07D + i;
  }
}

TEST_F(EditorTest, SwitchingTheEncodingShowsTheSameBytesAnew) {
  // C3 A4 is one letter in UTF-8 and two characters in Latin-1. The final E4 is a letter in
  // Latin-1 but invalid on its own in UTF-8, so the bytes test both readings.
  const std::string bytes = "K\xC3\xA4ufen\r\n\xE4";
  form_.QtWindow().ReplaceText(bytes);
  EXPECT_EQ(form_.vmText->toPlainText(), QStringLiteral("K\u00C3\u00A4ufen\n\u00E4"));

  const auto* shown = form_.findChild<QLabel*>(QStringLiteral("EncodingName"));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text(), QStringLiteral("Latin-1")) << "the status bar shows the encoding";
  form_.Utf8Encoding1->trigger();
  EXPECT_EQ(form_.TheSession().ViewEncoding, TextEncoding::kUtf8);
  EXPECT_EQ(shown->text(), QStringLiteral("UTF-8"));
  // Only the first seven characters are compared, up to and including the line end. How the
  // invalid last byte is shown is left open; what counts is that it comes back as the same byte.
  EXPECT_EQ(form_.vmText->toPlainText().left(7), QStringLiteral("K\u00E4ufen\n"));
  EXPECT_EQ(ViewBytes(), std::optional<std::string>(bytes)) << "the lone 0xE4 is kept";

  form_.Latin1Encoding1->trigger();
  EXPECT_EQ(form_.TheSession().ViewEncoding, TextEncoding::kLatin1);
  EXPECT_EQ(form_.vmText->toPlainText(), QStringLiteral("K\u00C3\u00A4ufen\n\u00E4"));

  // Text holding a character one byte cannot hold has no bytes to show
  // anew: the switch is refused and the text stays as typed, in one byte per
  // character.
  form_.vmText->setPlainText(QStringLiteral("\u20AC"));
  form_.Utf8Encoding1->trigger();
  EXPECT_EQ(form_.vmText->toPlainText(), QStringLiteral("\u20AC"));
  EXPECT_EQ(form_.TheSession().ViewEncoding, TextEncoding::kLatin1);
  EXPECT_EQ(ViewBytes(), std::nullopt);
}

TEST_F(EditorTest, TableOfSingleByteTextsKeepsOneBytePerCharacter) {
  // Starting from UTF-8 makes the first load prove something: the lone E4 is not valid UTF-8, so
  // the table has to bring the view back to one byte per character.
  form_.Utf8Encoding1->trigger();
  LoadTable("0A=\xE4\n0B=B\n");
  EXPECT_EQ(form_.TheSession().ViewEncoding, TextEncoding::kLatin1);
  EXPECT_TRUE(form_.Latin1Encoding1->isChecked());
  LoadTable("0A=A\n");
  EXPECT_EQ(form_.TheSession().ViewEncoding, TextEncoding::kLatin1) << "ASCII alone";
}

// In UTF-8, a character the view cannot write back gets the one-byte error.
TEST_F(EditorTest, Utf8SaveRefusesALoneSurrogate) {
  LoadRom(test::RomBytes(0x100, 1));
  form_.Utf8Encoding1->trigger();
  // Half of a surrogate pair has no UTF-8 form, so it is a character that even this encoding
  // cannot write.
  form_.vmText->setPlainText(QString(QChar(0xD800)));
  Forget();
  const std::string path = dir_.File("out.txt");
  window_.saveAnswers.push_back(path);
  form_.DumpTEXTdatatoafile1->trigger();
  EXPECT_EQ(LogViewLines(form_),
            (Lines{"Error: TEXT data holds a character that is not a single byte. Line 1, "
                   "column 1: '?' (U+D800); 1 such character in all."}));
  // A refused save must not leave an empty or partial file behind.
  EXPECT_FALSE(std::filesystem::exists(path));
}

// --- Drag and drop ----------------------------------------------------------------

class DropTest : public EditorTest {
 protected:
  // Drags `paths` over `target` and drops them there, as the window system
  // does. Returns whether the drag was accepted.
  bool Drop(QWidget* target, const std::vector<std::string>& paths) {
    // The events keep only a pointer to this data, so it has to outlive both of them.
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A drop follows only a drag that was accepted, so a refused one ends here without a drop
    // event.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
  }
};

TEST_F(DropTest, NesFileOpensAsTheRomAfterOfferingToSave) {
  const std::string first = LoadRom(test::RomBytes(0x200, 1));
  // The image is changed and flagged by hand, so that opening another one has something to offer
  // saving.
  form_.TheSession().RomImage.Buffers->RomData[0] ^= 0xFF;
  form_.TheSession().RomImage.RomModified = true;
  Forget();
  const std::string second = dir_.File("Other.NES");
  WriteFileBytes(second, test::RomBytes(0x300, 2));
  window_.yesNoAnswers.push_back(false);

  // The target is the viewport, the child widget of the text view that actually receives mouse and
  // drag events.
  EXPECT_TRUE(Drop(form_.vmText->viewport(), {second}));
  ASSERT_EQ(window_.questions.size(), 1u);
  EXPECT_EQ(window_.questions[0].text, "ROM data modified. Save data back to the ROM file?");
  EXPECT_TRUE(window_.dialogs.empty()) << "the dropped file is the answer";
  EXPECT_EQ(form_.TheSession().RomImage.RomPath, second);
  EXPECT_EQ(form_.TheSession().RomImage.Buffers->RomData, test::RomBytes(0x300, 2));
  EXPECT_EQ(LogViewLines(form_),
            (Lines{"'" + second + "' loaded successfully!", kProcessCompleted}));
  EXPECT_EQ(ReadFileBytes(first), test::RomBytes(0x200, 1)) << "No: not saved";
}

TEST_F(DropTest, TblFileOpensAsTheTableAndSetsTheEncoding) {
  const std::string table = dir_.File("names.tbl");
  WriteFileText(table, "41=\xC3\x84\n");
  // Dropped on the log this time: where in the window a file lands must not change how it is
  // opened.
  EXPECT_TRUE(Drop(form_.Log->viewport(), {table}));
  EXPECT_EQ(form_.TheSession().CharTable.TablePath, table);
  EXPECT_EQ(form_.TheSession().CharTable.DecodeTable[0x41], "\xC3\x84");
  EXPECT_EQ(form_.TheSession().ViewEncoding, TextEncoding::kUtf8);
  EXPECT_EQ(LogViewLines(form_), (Lines{"Table file '" + table + "' loaded successfully!"}));
}

TEST_F(DropTest, OtherFileGoesIntoTheViewInItsEncoding) {
  form_.Utf8Encoding1->trigger();
  const std::string text = dir_.File("script.txt");
  WriteFileText(text, "; K\xC3\xA4ufen\r\n.TEXT\r\n");
  EXPECT_TRUE(Drop(form_.vmText->viewport(), {text}));
  EXPECT_EQ(form_.vmText->toPlainText(), QStringLiteral("; K\u00E4ufen\n.TEXT\n"));
  // The CR LF line ends are shown as plain line ends but come back as they were in the file.
  EXPECT_EQ(ViewBytes(), std::optional<std::string>("; K\xC3\xA4ufen\r\n.TEXT\r\n"));
  EXPECT_EQ(LogViewLines(form_), (Lines{"Success: TEXT data loaded from '" + text + "'."}));
  EXPECT_EQ(form_.TheSession().TextView.TextPath, text) << "the view now holds that file";
  EXPECT_FALSE(form_.TheSession().TextView.TextModified);
}

// A picture dropped goes into the view only after Yes; a table or a
// cartridge under another name opens as what its bytes say.
TEST_F(DropTest, FileIsSortedByItsBytesAndABinaryOneAsksFirst) {
  const std::string picture = dir_.File("shot.png");
  // The length is given because the header contains zero bytes; without it the string would stop
  // at the first one, after 8 of its 16 bytes.
  WriteFileText(picture, std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16));
  form_.vmText->setPlainText(QStringLiteral("typed"));
  window_.yesNoAnswers.push_back(false);
  // The drop counts as accepted even though the answer is No: the window took the file and then
  // left the view and the log alone.
  EXPECT_TRUE(Drop(form_.vmText->viewport(), {picture}));
  ASSERT_EQ(window_.questions.size(), 1u);
  EXPECT_EQ(window_.questions[0].text, BinaryIntoViewQuestion(picture));
  EXPECT_EQ(form_.vmText->toPlainText(), QStringLiteral("typed"));
  EXPECT_TRUE(LogViewLines(form_).empty());

  const std::string table = dir_.File("names.txt");
  WriteFileText(table, "41=A\n42=B\n");
  const std::string rom = dir_.File("game.bin");
  WriteFileBytes(rom, test::RomBytes(0x100, 5));
  Forget();
  // Neither extension gives the type away, so the table and the image can only be told apart by
  // their bytes. No question comes up, as neither is headed for the view.
  EXPECT_TRUE(Drop(&form_, {table, rom}));
  EXPECT_TRUE(window_.questions.empty());
  EXPECT_EQ(form_.TheSession().CharTable.TablePath, table);
  EXPECT_EQ(form_.TheSession().RomImage.RomPath, rom);
  EXPECT_EQ(LogViewLines(form_), (Lines{"Table file '" + table + "' loaded successfully!",
                                        "'" + rom + "' loaded successfully!", kProcessCompleted}));
}

TEST_F(DropTest, SeveralFilesOpenInTheirOrderOnTheWindowItself) {
  const std::string rom = dir_.File("game.nes");
  WriteFileBytes(rom, test::RomBytes(0x100, 5));
  const std::string table = dir_.File("game.tbl");
  WriteFileText(table, "41=A\n");
  EXPECT_TRUE(Drop(&form_, {rom, table}));
  EXPECT_TRUE(IsRomLoaded(form_.TheSession().RomImage));
  EXPECT_EQ(form_.TheSession().CharTable.TablePath, table);
  // The log lines follow the order of the dropped list, image first; the test above drops a table
  // first.
  EXPECT_EQ(LogViewLines(form_), (Lines{"'" + rom + "' loaded successfully!", kProcessCompleted,
                                        "Table file '" + table + "' loaded successfully!"}));
}

TEST_F(DropTest, TextThatIsNoFileIsLeftToTheView) {
  // The events are built by hand here because Drop() only offers files. Refusing the drag at the
  // window leaves plain text to the text view's own handling.
  QMimeData data;
  data.setText(QStringLiteral("plain text"));
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form_, &enter);
  EXPECT_FALSE(enter.isAccepted()) << "the window takes only files";
  EXPECT_TRUE(LogViewLines(form_).empty());
}

}  // namespace
}  // namespace h4
