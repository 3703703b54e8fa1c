// Work survives the window: a recovery copy of unsaved work, written about a
// second after each change, is offered at the next start after a window
// that did not close; the recent files and the last files opened bring
// yesterday's work back through the ordinary commands.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "app/recovery_format.h"
#include "common/file_system.h"
#include "common/program.h"
#include "form_window.h"
#include "support/case_name.h"
#include "support/failing_file_system.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/recovery_keeper.h"
#include "ui/text_view_bytes.h"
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
using Lines = std::vector<std::string>;
using Reply = test::ScriptedWindow::Reply;

// Tests compare these with the caption of a recorded question to tell which of the three questions
// was asked.
constexpr char kTextCaption[] = "Save modified TEXT data...";
constexpr char kRomCaption[] = "Save modified ROM data...";
constexpr char kRecoverCaption[] = "Recover unsaved work...";

std::string ViewText(const TForm1& form) {
  return BytesFromViewText(form.vmText->document()->toRawText(), form.TheSession().ViewEncoding)
      .value_or("<not bytes>");
}

// A TForm1 with its scripted window layer.
struct Window {
  // layer.qt is set in the body because QtWindow() needs a finished form.
  Window() : form(&layer) { layer.qt = &form.QtWindow(); }

  // The command runs inside trigger() and asks for its file there, so the answer must be queued
  // beforehand.
  void Open(QAction* item, const std::string& path) {
    layer.openAnswers.push_back(path);
    item->trigger();
  }

  // Types at the end of the text view, as the user does.
  void Type(const char* text) {
    // Real key events, so the text takes the same path as a user's typing, with the document's
    // modified flag and change signals.
    form.vmText->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.vmText, QString::fromLatin1(text));
  }

  // Closes the window answering No to each question.
  void CloseDroppingEverything() {
    // Two answers because at most the text and the image each ask. Unused ones are cleared
    // afterwards, so they cannot answer a later question of the same window.
    for (int i = 0; i < 2; ++i) layer.yesNoAnswers.push_back(false);
    form.close();
    layer.yesNoAnswers.clear();
  }

  // Must stay above form: the form's constructor takes this object's address, and members are
  // destroyed in reverse order, so the layer outlives the form that uses it.
  FormWindow layer;
  TForm1 form;
};

// Each test starts with no recovery copy and no recent files; the folder and
// the settings are Qt's test ones, never the user's.
class ResumeTest : public testing::Test {
 protected:
  // Cleaning before as well as after a test covers leftovers of an earlier run that was cut short.
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }

  // Static and free of fixture state, so a test can also call it midway to get a first start with
  // nothing remembered.
  static void Clean() {
    QDir(DefaultRecoveryFolder()).removeRecursively();
    QSettings().clear();
    // Writes the emptied settings to disk, so nothing stays pending from the clearing above.
    QSettings().sync();
  }

  // Lists the recovery copies by extension, whichever window wrote them. A folder that does not
  // exist sets ec and yields no entries, so it counts as no copies.
  static std::vector<std::string> CopiesInFolder() {
    std::vector<std::string> copies;
    const std::string folder = QFile::encodeName(DefaultRecoveryFolder()).toStdString();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      if (entry.path().extension() == ".h4recovery") copies.push_back(entry.path().string());
    }
    return copies;
  }

  static bool WaitForCopy(TForm1& form) {
    const std::string path = form.Recovery().Store().CopyPath();
    // The wait runs the event loop, without which the recovery timer could not fire. Five seconds
    // leave ample room over the timer's one, and the wait ends once the file exists.
    return QTest::qWaitFor([&path] { return std::filesystem::exists(path); }, 5000);
  }

  // The bytes depend only on the arguments, so a test can build the same image again with
  // RomBytes(0x400, 3) and compare.
  std::string MakeRom() {
    const std::string path = dir_.File("game.nes");
    WriteFileBytes(path, RomBytes(0x400, 3));
    return path;
  }
  std::string MakeTable() {
    const std::string path = dir_.File("game.tbl");
    WriteFileText(path, "41=A\n42=B\n");
    return path;
  }

  // A window opens the image and the table, changes a byte of the image,
  // types, and goes without closing once its copy is written.
  void LeaveWorkBehind(const std::string& rom, const std::string& table) {
    Window left;
    ASSERT_TRUE(test::ShowWithTextViewFocused(left.form));
    left.Open(left.form.OpenROMfile1, rom);
    left.Open(left.form.OpenTABLEfile1, table);
    RomBuffers& buffers = *left.form.TheSession().RomImage.Buffers;
    buffers.Loaded.KeepBefore(buffers.RomData, 0x20, 0x21);
    buffers.RomData[0x20] ^= 0xFF;
    left.form.TheSession().RomImage.RomModified = true;
    left.Type("typed words");
    ASSERT_TRUE(WaitForCopy(left.form));
  }

  TempDir dir_;
};

// Follows one copy from the idle timer through the first keystroke to the written file, and then
// to its removal by a close.
TEST_F(ResumeTest, ACopyIsWrittenAboutASecondAfterTypingAndACloseRemovesIt) {
  Window window;
  ASSERT_TRUE(test::ShowWithTextViewFocused(window.form));
  const QTimer* timer = window.form.findChild<QTimer*>(QStringLiteral("RecoveryTimer"));
  // An ASSERT, since the next lines use the pointer.
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 1000);
  // Single shot: one start gives one write, and an idle window does not keep writing.
  EXPECT_TRUE(timer->isSingleShot());
  EXPECT_FALSE(timer->isActive()) << "nothing to keep yet";

  window.Type("abc");
  // Typing only starts the timer. The file must still be missing right after the keys, which shows
  // that writing is left to the timer.
  EXPECT_TRUE(timer->isActive());
  const std::string path = window.form.Recovery().Store().CopyPath();
  EXPECT_FALSE(std::filesystem::exists(path)) << "not at each keystroke";
  // rfind(text, 0) can match at position 0 alone, so a result of 0 means that the path starts with
  // the folder.
  EXPECT_EQ(path.rfind(QFile::encodeName(DefaultRecoveryFolder()).toStdString(), 0), 0u);
  // Qt's test mode for standard paths uses a folder of this name. The check guards the user's real
  // recovery copies, since Clean() deletes the whole folder.
  EXPECT_NE(path.find(".qttest"), std::string::npos) << "Qt's test folder: " << path;
  ASSERT_TRUE(WaitForCopy(window.form));

  window.CloseDroppingEverything();
  EXPECT_FALSE(window.form.isVisible());
  // An empty folder, not just this path gone: the close leaves no copy under another name either.
  EXPECT_TRUE(CopiesInFolder().empty());
}

TEST_F(ResumeTest, WorkSavedOrDroppedOnPurposeRemovesTheCopy) {
  LeaveWorkBehind(MakeRom(), MakeTable());
  Window window;
  window.layer.yesNoAnswers.push_back(true);
  window.form.OfferRecovery();
  ASSERT_TRUE(WaitForCopy(window.form));
  const std::string own = window.form.Recovery().Store().CopyPath();

  // The text is saved; the image's changes still need the copy.
  window.layer.saveAnswers.push_back(dir_.File("saved.txt"));
  window.form.DumpTEXTdatatoafile1->trigger();
  ASSERT_FALSE(window.form.TheSession().TextView.TextModified);
  EXPECT_TRUE(std::filesystem::exists(own));

  // No at Open ROM file's question drops the image's changes: nothing is left.
  window.layer.yesNoAnswers.push_back(false);
  window.Open(window.form.OpenROMfile1, MakeRom());
  EXPECT_EQ(window.layer.questions.back().caption, kRomCaption);
  EXPECT_FALSE(std::filesystem::exists(own));
  EXPECT_TRUE(CopiesInFolder().empty());

  // Typing again keeps a copy again; No at the text's question removes it.
  window.Type("more");
  EXPECT_TRUE(window.form.Recovery().WriteNow());
  EXPECT_TRUE(std::filesystem::exists(own));
  const std::string other = dir_.File("other.txt");
  WriteFileText(other, "other\r\n");
  window.layer.yesNoAnswers.push_back(false);
  window.Open(window.form.OpenTEXTfile1, other);
  EXPECT_EQ(window.layer.questions.back().caption, kTextCaption);
  EXPECT_FALSE(std::filesystem::exists(own));
}

struct RecoverCase {
  const char* name;
  std::vector<Reply> replies;  // No asks again before the work is discarded
  bool recovered;
  bool copyStays;
};

void PrintTo(const RecoverCase& row, std::ostream* out) { *out << row.name; }

// ResumeTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class RecoverTest : public ResumeTest, public testing::WithParamInterface<RecoverCase> {};

TEST_P(RecoverTest, TheNextStartAsksAndEachAnswerDoesWhatItSays) {
  const RecoverCase& c = GetParam();
  const std::string rom = MakeRom();
  const std::string table = MakeTable();
  LeaveWorkBehind(rom, table);
  ASSERT_EQ(CopiesInFolder().size(), 1u);

  Window next;
  for (const Reply reply : c.replies) next.layer.yesNoAnswers.push_back(reply);
  next.form.OfferRecovery();
  ASSERT_EQ(next.layer.questions.size(), c.replies.size());
  EXPECT_EQ(next.layer.questions[0].caption, kRecoverCaption);
  const std::string& question = next.layer.questions[0].text;
  EXPECT_EQ(question.rfind("Unsaved work from ", 0), 0u) << question;
  EXPECT_NE(question.find(" was found. Recover it?"), std::string::npos) << question;
  // The files the work belongs to, named before it is discarded.
  const std::string files = " ('" + rom + "', '" + table + "', the text view)";
  if (c.replies.size() > 1) {
    const std::string& again = next.layer.questions[1].text;
    EXPECT_EQ(again.rfind("Discard the unsaved work from ", 0), 0u) << again;
    EXPECT_NE(again.find(files + "? It cannot be brought back."), std::string::npos) << again;
  }

  if (c.recovered) {
    EXPECT_EQ(next.form.TheSession().RomImage.RomPath, rom);
    ASSERT_TRUE(IsRomLoaded(next.form.TheSession().RomImage));
    std::vector<std::uint8_t> expected = RomBytes(0x400, 3);
    expected[0x20] ^= 0xFF;
    EXPECT_EQ(next.form.TheSession().RomImage.Buffers->RomData, expected);
    EXPECT_TRUE(next.form.TheSession().RomImage.RomModified);
    EXPECT_EQ(ReadFileBytes(rom), RomBytes(0x400, 3)) << "the file is not written";
    EXPECT_EQ(next.form.TheSession().CharTable.TablePath, table);
    EXPECT_EQ(ViewText(next.form), "typed words");
    EXPECT_TRUE(next.form.TheSession().TextView.TextModified);
    EXPECT_EQ(LogViewLines(next.form),
              (Lines{"'" + rom + "' loaded successfully!", kProcessCompleted,
                     "Recovered the unsaved changes of '" + rom + "'.",
                     "Table file '" + table + "' loaded successfully!",
                     "Recovered the unsaved text of the text view."}));
    EXPECT_EQ(CopiesInFolder(), Lines{next.form.Recovery().Store().CopyPath()})
        << "the work is under this window's copy now";

    // Both are protected by the questions: text first, then the image.
    next.layer.yesNoAnswers = {Reply::kEscape};
    next.form.close();
    EXPECT_EQ(next.layer.questions.back().caption, kTextCaption);
    next.CloseDroppingEverything();
    EXPECT_EQ(next.layer.questions.back().caption, kRomCaption);
    EXPECT_TRUE(CopiesInFolder().empty());
  } else {
    EXPECT_FALSE(IsRomLoaded(next.form.TheSession().RomImage));
    EXPECT_TRUE(next.form.TheSession().CharTable.TablePath.empty());
    EXPECT_EQ(ViewText(next.form), "");
    const Lines log = LogViewLines(next.form);
    if (c.copyStays) {
      EXPECT_TRUE(log.empty());
    } else {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].rfind("The unsaved work from ", 0), 0u) << log[0];
      EXPECT_NE(log[0].find(files + " was discarded."), std::string::npos) << log[0];
    }
    EXPECT_EQ(CopiesInFolder().size(), c.copyStays ? 1u : 0u);
  }

  // The start after that asks again only when the copy was kept.
  Window third;
  if (c.copyStays) third.layer.yesNoAnswers.push_back(Reply::kEscape);
  third.form.OfferRecovery();
  EXPECT_EQ(third.layer.questions.size(), c.copyStays ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Answers, RecoverTest,
                         testing::Values(RecoverCase{"Yes", {Reply::kYes}, true, false},
                                         RecoverCase{"No", {Reply::kNo, Reply::kYes}, false, false},
                                         RecoverCase{
                                             "NoThenNo", {Reply::kNo, Reply::kNo}, false, true},
                                         RecoverCase{"Escape", {Reply::kEscape}, false, true}),
                         test::CaseName());

TEST_F(ResumeTest, TwoWindowsKeepTheirOwnCopiesAndARunningOneIsNotOffered) {
  Window first;
  Window second;
  ASSERT_TRUE(test::ShowWithTextViewFocused(first.form));
  first.Type("first");
  EXPECT_TRUE(first.form.Recovery().WriteNow());
  second.form.vmText->setPlainText(QStringLiteral("second"));
  second.form.vmText->document()->setModified(true);
  EXPECT_TRUE(second.form.Recovery().WriteNow());
  EXPECT_NE(first.form.Recovery().Store().CopyPath(), second.form.Recovery().Store().CopyPath());
  EXPECT_EQ(CopiesInFolder().size(), 2u);

  Window starting;
  starting.form.OfferRecovery();
  EXPECT_TRUE(starting.layer.questions.empty()) << "both windows still run";
  first.CloseDroppingEverything();
  second.CloseDroppingEverything();
  EXPECT_TRUE(CopiesInFolder().empty());
}

// Work left by many windows is one list at the next start, not a question
// for each: one is recovered, one discarded (asked again first), one kept.
TEST_F(ResumeTest, ManyLeftCopiesAreOneListAtTheNextStart) {
  const std::vector<std::string> texts = {"one", "two", "three"};
  for (const std::string& text : texts) {
    Window left;
    ASSERT_TRUE(test::ShowWithTextViewFocused(left.form));
    left.Type(text.c_str());
    ASSERT_TRUE(left.form.Recovery().WriteNow());
  }
  ASSERT_EQ(CopiesInFolder().size(), 3u);

  Window next;
  next.layer.leftWorkAnswers.push_back(
      {LeftWorkAnswer::kRecover, LeftWorkAnswer::kDiscard, LeftWorkAnswer::kLater});
  next.layer.yesNoAnswers.push_back(Reply::kYes);  // discard it, sure
  next.form.OfferRecovery();
  ASSERT_EQ(next.layer.leftWorkLists.size(), 1u);
  EXPECT_EQ(next.layer.leftWorkLists[0].entries.size(), 3u);
  EXPECT_EQ(next.layer.leftWorkLists[0].caption, kRecoverCaption);
  ASSERT_EQ(next.layer.questions.size(), 1u) << "only the question before discarding";
  EXPECT_EQ(next.layer.questions[0].text.rfind("Discard the unsaved work from ", 0), 0u);
  const std::string recovered = ViewText(next.form);
  EXPECT_NE(std::find(texts.begin(), texts.end(), recovered), texts.end()) << recovered;
  const Lines log = LogViewLines(next.form);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("(the text view) was discarded."), std::string::npos) << log[0];
  EXPECT_EQ(log[1], "Recovered the unsaved text of the text view.");
  EXPECT_EQ(CopiesInFolder().size(), 2u) << "this window's own, and the one kept for later";

  Window third;
  third.layer.yesNoAnswers.push_back(Reply::kEscape);
  third.form.OfferRecovery();
  EXPECT_EQ(third.layer.questions.size(), 1u) << "the one kept is asked alone";
  EXPECT_TRUE(third.layer.leftWorkLists.empty());
}

// Recovered changes keep the file they were made to: the view holds it (Save
// TEXT DATA offers it), the text counts as changed, so it is no file's
// content (inserted, it is "(text view)"), and the Log names the file.
TEST_F(ResumeTest, ARecoveredTextKeepsItsEncodingAndItsFile) {
  {
    Window left;
    const std::string script = dir_.File("script.txt");
    WriteFileText(script, "K\xC3\xA4ufer\r\n");
    left.form.Utf8Encoding1->trigger();
    left.Open(left.form.OpenTEXTfile1, script);
    left.form.vmText->moveCursor(QTextCursor::End);
    left.form.vmText->insertPlainText(QStringLiteral("\u20AC"));
    EXPECT_TRUE(left.form.Recovery().WriteNow());
  }
  Window next;
  next.layer.yesNoAnswers.push_back(true);
  next.form.OfferRecovery();
  EXPECT_EQ(next.form.TheSession().ViewEncoding, TextEncoding::kUtf8);
  EXPECT_EQ(next.form.TheSession().TextView.TextPath, dir_.File("script.txt"));
  EXPECT_TRUE(next.form.TheSession().TextView.TextModified);
  EXPECT_EQ(FileOfViewText(next.form.TheSession().TextView), "");
  EXPECT_EQ(next.form.windowTitle().toStdString(), std::string("script.txt[*] - ") + kProgramTitle);
  EXPECT_TRUE(next.form.isWindowModified());
  EXPECT_EQ(ViewText(next.form), "K\xC3\xA4ufer\r\n\xE2\x82\xAC");
  EXPECT_EQ(LogViewLines(next.form),
            Lines{"Recovered the unsaved text of '" + dir_.File("script.txt") + "'."});
}

// Disk full when the recovering window writes its own copy: the copy it
// recovered from is the only one on disk, so it stays, and the Log says so.
TEST_F(ResumeTest, TheRecoveredCopyStaysUntilTheNewOneIsOnDisk) {
  LeaveWorkBehind(MakeRom(), MakeTable());
  const std::vector<std::string> left = CopiesInFolder();
  ASSERT_EQ(left.size(), 1u);

  Window next;
  next.layer.yesNoAnswers.push_back(true);
  test::FailingFileSystem fs(test::FsCall::kWrite, ENOSPC);
  {
    const ScopedFileSystem scoped(fs);
    next.form.OfferRecovery();
  }
  EXPECT_TRUE(fs.failed);
  EXPECT_EQ(ViewText(next.form), "typed words") << "the work is recovered all the same";
  EXPECT_EQ(CopiesInFolder(), left) << "the only copy of the work on disk";
  const Lines log = LogViewLines(next.form);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(Lines(log.end() - 3, log.end()),
            (Lines{"Error: Could not write the recovery copy '" +
                       next.form.Recovery().Store().CopyPath() + "'.",
                   "       No space left on device.",
                   "       The recovered work stays in '" + left.front() +
                       "' until this window can write its own copy."}));

  // Meanwhile the left copy is this window's work: another start does not
  // offer it.
  {
    Window third;
    third.layer.yesNoAnswers.push_back(Reply::kEscape);
    third.form.OfferRecovery();
    EXPECT_TRUE(third.layer.questions.empty()) << "the recovering window holds the left copy";
  }
  // Once a copy can be written again the window has its own, and the left
  // one goes: no later start offers work that is here.
  EXPECT_TRUE(next.form.Recovery().WriteNow());
  EXPECT_EQ(CopiesInFolder(), std::vector<std::string>{next.form.Recovery().Store().CopyPath()});
}

// Disk full when the recovering window writes its own copy, then the work
// dropped on purpose (saved, or No to saving it on close): the copy it came
// from goes with it, and the next start offers nothing.
TEST_F(ResumeTest, TheRecoveredCopyGoesWhenTheWorkIsDropped) {
  LeaveWorkBehind(MakeRom(), MakeTable());
  ASSERT_EQ(CopiesInFolder().size(), 1u);

  Window next;
  next.layer.yesNoAnswers.push_back(true);
  test::FailingFileSystem fs(test::FsCall::kWrite, ENOSPC);
  {
    const ScopedFileSystem scoped(fs);
    next.form.OfferRecovery();
  }
  ASSERT_TRUE(fs.failed);
  ASSERT_EQ(CopiesInFolder().size(), 1u);
  next.form.Recovery().Discard();
  EXPECT_TRUE(CopiesInFolder().empty());
  Window third;
  third.layer.yesNoAnswers.push_back(Reply::kEscape);
  third.form.OfferRecovery();
  EXPECT_TRUE(third.layer.questions.empty());
}

// A copy cut short in its image: the start says what is wrong with it and
// where it is kept, and offers its text, read whole.
TEST_F(ResumeTest, ACopyCutShortIsToldItsTextOfferedAndItIsKeptAside) {
  RecoveryCopy left;
  left.SavedAt = 1767225600;
  left.TextModified = true;
  left.Text = u"Words";
  left.RomChanges = ImageChanges{
      0x80000,
      {{0x10, std::vector<std::uint8_t>(0x40000, 0x11), std::vector<std::uint8_t>(0x40000, 0x22)}}};
  std::string bytes = FormatRecoveryCopy(left);
  bytes.resize(200000);
  const std::string folder = QFile::encodeName(DefaultRecoveryFolder()).toStdString();
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/window-1-0.h4recovery";
  WriteFileText(path, bytes);

  Window next;
  next.layer.yesNoAnswers.push_back(true);
  next.form.OfferRecovery();
  ASSERT_EQ(next.layer.questions.size(), 1u);
  EXPECT_EQ(next.layer.questions[0].caption, kRecoverCaption);
  EXPECT_EQ(ViewText(next.form), "Words");
  EXPECT_EQ(LogViewLines(next.form),
            (Lines{"Error: The recovery copy '" + path +
                       "' cannot be read whole: it is cut short after 200000 bytes.",
                   "       It is kept aside as '" + folder + "/window-1-0.broken'.",
                   "       Its text, read whole, is offered.",
                   "Recovered the unsaved text of the text view."}));
  const std::vector<std::uint8_t> aside = ReadFileBytes(folder + "/window-1-0.broken");
  EXPECT_TRUE(std::equal(aside.begin(), aside.end(), bytes.begin(), bytes.end()))
      << "kept as it was";
  EXPECT_EQ(CopiesInFolder(), Lines{next.form.Recovery().Store().CopyPath()});
}

TEST_F(ResumeTest, CopiesAre0600InTheir0700FolderWhateverWasThere) {
  const std::string folder = QFile::encodeName(DefaultRecoveryFolder()).toStdString();
  std::filesystem::create_directories(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  Window window;
  window.form.vmText->setPlainText(QStringLiteral("private words"));
  window.form.vmText->document()->setModified(true);
  EXPECT_TRUE(window.form.Recovery().WriteNow());
  const std::string copy = window.form.Recovery().Store().CopyPath();
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  for (const std::string& file : {copy, copy + ".lock"}) {
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
  }
  window.CloseDroppingEverything();
}

// Another program writes the image after the crash. What it wrote stays
// where the unsaved changes did not touch; where they did, the start asks.
struct OtherEditCase {
  const char* name;
  std::size_t at;            // where the other program wrote 0xAB 0xCD
  bool asked;                // whether the start asks which to keep
  std::uint8_t savedAt0x20;  // the byte the user changed, once saved
};

void PrintTo(const OtherEditCase& row, std::ostream* out) { *out << row.name; }

class OtherEditTest : public ResumeTest, public testing::WithParamInterface<OtherEditCase> {};

TEST_P(OtherEditTest, RecoveredChangesGoBackOverTheFileAsItIsNow) {
  const OtherEditCase& c = GetParam();
  const std::string rom = MakeRom();
  LeaveWorkBehind(rom, MakeTable());
  std::vector<std::uint8_t> other = ReadFileBytes(rom);
  other[c.at] = 0xAB;
  other[c.at + 1] = 0xCD;
  WriteFileBytes(rom, other);

  Window next;
  next.layer.yesNoAnswers = {Reply::kYes};
  if (c.asked) next.layer.yesNoAnswers.push_back(Reply::kYes);
  next.form.OfferRecovery();
  ASSERT_EQ(next.layer.questions.size(), c.asked ? 2u : 1u);
  if (c.asked) {
    EXPECT_EQ(next.layer.questions[1].caption, kRecoverCaption);
    EXPECT_EQ(next.layer.questions[1].text,
              "'" + rom +
                  "' has changed since the unsaved work was kept: 1 byte that the unsaved changes "
                  "replace hold something else now. Keep the unsaved changes (Yes) or the file as "
                  "it is now (No)?");
  }
  next.layer.yesNoAnswers = {Reply::kYes};  // "Save data back to the ROM file?"
  next.form.SaveROMfile1->trigger();
  std::vector<std::uint8_t> expected = other;
  expected[0x20] = c.savedAt0x20;
  EXPECT_EQ(ReadFileBytes(rom), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, OtherEditTest,
    testing::Values(OtherEditCase{"Elsewhere", 0x300, false,
                                  static_cast<std::uint8_t>(RomBytes(0x400, 3)[0x20] ^ 0xFF)},
                    OtherEditCase{"OnTheChangedByte", 0x20, true,
                                  static_cast<std::uint8_t>(RomBytes(0x400, 3)[0x20] ^ 0xFF)}),
    test::CaseName());

// --- Recent files, and the last files opened ------------------------------------

std::vector<std::string> RecentCaptions(const TForm1& form) {
  // Reads the captions in menu order, with the "&1 " marks that give each entry its digit key.
  std::vector<std::string> captions;
  for (const QAction* item : form.RecentFiles1->actions()) {
    captions.push_back(item->text().toStdString());
  }
  return captions;
}

// The list takes saved files as well as opened ones, puts the latest first, holds a path once, and
// outlives the window.
TEST_F(ResumeTest, RecentFilesListsTheFilesOpenedOrSavedNewestFirst) {
  const std::string rom = MakeRom();
  const std::string table = MakeTable();
  const std::string script = dir_.File("script.txt");
  WriteFileText(script, "x\r\n");
  Window window;
  EXPECT_TRUE(RecentCaptions(window.form).empty());
  // With no entries the submenu is greyed out, not merely empty.
  EXPECT_FALSE(window.form.RecentFiles1->isEnabled());
  window.Open(window.form.OpenROMfile1, rom);
  window.Open(window.form.OpenTABLEfile1, table);
  window.Open(window.form.OpenTEXTfile1, script);
  const std::string saved = dir_.File("saved.txt");
  window.layer.saveAnswers.push_back(saved);
  window.form.DumpTEXTdatatoafile1->trigger();
  EXPECT_EQ(RecentCaptions(window.form),
            (Lines{"&1 " + saved, "&2 " + script, "&3 " + table, "&4 " + rom}));
  window.Open(window.form.OpenTEXTfile1, script);  // again: moves up, once
  EXPECT_EQ(RecentCaptions(window.form),
            (Lines{"&1 " + script, "&2 " + saved, "&3 " + table, "&4 " + rom}));
  EXPECT_TRUE(window.form.RecentFiles1->isEnabled());

  // Kept for the next start, and no more than eight.
  for (int n = 0; n < 9; ++n) {
    // Nine files, more0 to more8, are opened one after the other. Eight places leave more8 in
    // front and more1 at the back; more0 and the four earlier files have dropped out.
    const std::string more = dir_.File("more" + std::to_string(n) + ".txt");
    WriteFileText(more, "");
    window.Open(window.form.OpenTEXTfile1, more);
  }
  // A second window, while the first still exists, finds the list in the stored settings.
  Window next;
  const Lines captions = RecentCaptions(next.form);
  ASSERT_EQ(captions.size(), 8u);
  EXPECT_EQ(captions.front(), "&1 " + dir_.File("more8.txt"));
  EXPECT_EQ(captions.back(), "&8 " + dir_.File("more1.txt"));
}

TEST_F(ResumeTest, ARecentFileOpensThroughItsCommandAndAGoneOneLeavesTheList) {
  const std::string rom = MakeRom();
  const std::string table = MakeTable();
  {
    Window before;
    before.Open(before.form.OpenROMfile1, rom);
    before.Open(before.form.OpenTABLEfile1, table);
  }
  Window window;
  ASSERT_EQ(RecentCaptions(window.form), (Lines{"&1 " + table, "&2 " + rom}));
  window.form.RecentFiles1->actions()[1]->trigger();
  EXPECT_TRUE(IsRomLoaded(window.form.TheSession().RomImage));
  EXPECT_TRUE(window.layer.dialogs.empty()) << "the entry is the answer";
  EXPECT_EQ(LogViewLines(window.form),
            (Lines{"'" + rom + "' loaded successfully!", kProcessCompleted}));

  // Its questions come as the command's own: Escape at the image's cancels.
  window.form.TheSession().RomImage.RomModified = true;
  window.layer.yesNoAnswers.push_back(Reply::kEscape);
  window.form.RecentFiles1->actions()[0]->trigger();  // the rom, now first
  EXPECT_EQ(window.layer.questions.back().caption, kRomCaption);
  EXPECT_TRUE(window.form.TheSession().RomImage.RomModified);
  window.form.TheSession().RomImage.RomModified = false;

  window.form.Log->clear();
  std::filesystem::remove(table);
  window.form.RecentFiles1->actions()[1]->trigger();
  EXPECT_EQ(LogViewLines(window.form),
            Lines{"Error: '" + table + "' was not found; it left the recent files."});
  EXPECT_EQ(RecentCaptions(window.form), Lines{"&1 " + rom});
  EXPECT_TRUE(window.form.TheSession().CharTable.TablePath.empty());
}

TEST_F(ResumeTest, ReopenLastFilesOpensTheLastOfEachKindAndSaysWhatIsMissing) {
  const std::string rom = MakeRom();
  const std::string table = MakeTable();
  const std::string script = dir_.File("script.txt");
  WriteFileText(script, "; yesterday\r\n");
  {
    Window before;
    before.Open(before.form.OpenROMfile1, rom);
    before.Open(before.form.OpenTABLEfile1, table);
    before.Open(before.form.OpenTEXTfile1, script);
  }
  std::filesystem::remove(table);

  Window window;
  ASSERT_TRUE(test::ShowWithTextViewFocused(window.form));
  QTest::keySequence(window.form.vmText, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
  EXPECT_TRUE(window.layer.dialogs.empty());
  EXPECT_EQ(window.form.TheSession().RomImage.RomPath, rom);
  EXPECT_TRUE(IsRomLoaded(window.form.TheSession().RomImage));
  EXPECT_TRUE(window.form.TheSession().CharTable.TablePath.empty());
  EXPECT_EQ(window.form.TheSession().TextView.TextPath, script);
  EXPECT_EQ(ViewText(window.form), "; yesterday\r\n");
  EXPECT_EQ(LogViewLines(window.form),
            (Lines{"'" + rom + "' loaded successfully!", kProcessCompleted,
                   "Error: The last TABLE file '" + table + "' was not found.",
                   "Success: TEXT data loaded from '" + script + "'."}));

  ResumeTest::Clean();
  Window fresh;
  fresh.form.ReopenLastFiles1->trigger();
  EXPECT_EQ(LogViewLines(fresh.form),
            (Lines{"No ROM file was opened before.", "No TABLE file was opened before.",
                   "No TEXT file was opened before."}));
}

TEST_F(ResumeTest, SettingsLiveInTheProgramsSettingsFileInQtsTestFolder) {
  const std::string rom = MakeRom();
  Window window;
  window.Open(window.form.OpenROMfile1, rom);
  QSettings settings;
  // Exchanges pending values with the file, so the checks below concern what is stored on disk.
  settings.sync();
  // Guards the user's real settings in the same way as the recovery folder, since Clean() empties
  // them.
  EXPECT_NE(settings.fileName().indexOf(QStringLiteral(".qttest")), -1)
      << settings.fileName().toStdString();
  EXPECT_EQ(settings.value(QStringLiteral("LastFiles/rom")).toString().toStdString(), rom);
  EXPECT_TRUE(QFile::exists(settings.fileName()));
}

}  // namespace
}  // namespace h4
