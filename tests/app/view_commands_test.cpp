/*
 * Runs the commands that put new text into the view, by decoding the image or opening a file, and
 * checks what each one asks, logs and leaves behind. A ScriptedWindow plays the user: a test
 * queues the answers first, runs the command, then reads the questions, dialogs, Log lines and
 * text the window recorded. A TextViewState passes through the same call and carries the path, the
 * modified flag and the file stamp. The parameterized tests share a fixture that queues its row's
 * answers in the constructor, so a test body adds only what its own command needs.
 */
#include "app/view_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "decode/script_template.h"
#include "support/case_name.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"
#include "translation/filled_script.h"

namespace h4 {
namespace {

using test::ScriptedWindow;
using test::TempDir;
using test::WriteFileBytes;
using Lines = std::vector<std::string>;
using Reply = ScriptedWindow::Reply;

constexpr char kTyped[] = ".TEXT\r\ntyped by hand\r\n.ENDT\r\n";

// How the question before replacing the text is answered, and what the save
// its Yes runs then does.
enum class Answer { kNotAsked, kNo, kEscape, kYesSaves, kYesSaveCancelled };

// One row: whether the view starts with changed text, how the user answers, and whether the new
// text may then go in. Escape and a cancelled save both stop the command; No lets it go on without
// saving.
struct ReplaceCase {
  const char* name;
  bool textChanged;
  Answer answer;
  bool expectReplaced;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside ReplaceCase;
// without it a failing row would print as raw bytes.
void PrintTo(const ReplaceCase& row, std::ostream* out) { *out << row.name; }

// The commands that replace the view's text, each answered every way.
const ReplaceCase kReplaceCases[] = {
    {"Unchanged", false, Answer::kNotAsked, true},
    {"ChangedNo", true, Answer::kNo, true},
    {"ChangedEscape", true, Answer::kEscape, false},
    {"ChangedYesSaves", true, Answer::kYesSaves, true},
    {"ChangedYesSaveCancelled", true, Answer::kYesSaveCancelled, false},
};

class ReplaceTextTest : public testing::TestWithParam<ReplaceCase> {
 protected:
  ReplaceTextTest() : rom_(test::LoadedImage(test::SampleBankImage())) {
    view_.TextModified = GetParam().textChanged;
    view_.TextPath = dir_.File("yesterday.txt");
    switch (GetParam().answer) {
      case Answer::kNotAsked:
        break;
      case Answer::kNo:
        window_.yesNoAnswers.push_back(Reply::kNo);
        break;
      case Answer::kEscape:
        window_.yesNoAnswers.push_back(Reply::kEscape);
        break;
      case Answer::kYesSaves:
        window_.yesNoAnswers.push_back(Reply::kYes);
        window_.saveAnswers.push_back(saved_);
        break;
      case Answer::kYesSaveCancelled:
        window_.yesNoAnswers.push_back(Reply::kYes);
        // An empty optional stands for a save dialog closed without a file name.
        window_.saveAnswers.push_back(std::nullopt);
        break;
    }
  }

  // Checks the question and the save, and what became of the text's state.
  // `openedFile` is the file the command opens, empty for a decode.
  void ExpectAnswered(const std::string& openedFile) {
    const ReplaceCase& c = GetParam();
    if (c.answer == Answer::kNotAsked) {
      EXPECT_TRUE(window_.questions.empty());
    } else {
      // ASSERT guards the indexing below, but it returns only from this helper: the calling test
      // goes on with its own checks.
      ASSERT_EQ(window_.questions.size(), 1u);
      EXPECT_EQ(window_.questions[0].text, "TEXT data modified. Save it to a file?");
      EXPECT_EQ(window_.questions[0].caption, "Save modified TEXT data...");
      // Escape has to count as cancelled and not as No, since No would throw the changed text
      // away.
      EXPECT_EQ(window_.questions[0].escape, EscapeAnswers::kCancelled);
    }
    EXPECT_EQ(std::filesystem::exists(saved_), c.answer == Answer::kYesSaves);
    if (c.answer == Answer::kYesSaves) {
      // sizeof counts the closing NUL, hence the minus one: 7 bytes for .TEXT, 15 for the typed
      // line and 7 for .ENDT, each with its CR LF, make 29.
      EXPECT_EQ(test::ReadFileBytes(saved_).size(), sizeof kTyped - 1);
    }
    // Empty queues show that each queued answer was used, so a question or save dialog that never
    // came up fails here.
    EXPECT_TRUE(window_.yesNoAnswers.empty());
    EXPECT_TRUE(window_.saveAnswers.empty());
    EXPECT_EQ(window_.replaceCount, c.expectReplaced ? 1 : 0);
    // The flag survives only where changed text stayed in the view, as after Escape or a cancelled
    // save.
    EXPECT_EQ(view_.TextModified, c.textChanged && !c.expectReplaced);
    // The file the view holds now: the one opened into it (none after a
    // decode), else the one its text was saved to, else the one it held
    // before.
    std::string expectedPath = dir_.File("yesterday.txt");
    // The order of these two lines matters: ChangedYesSaves meets both conditions, and the path of
    // the newly placed text has to win over that of the save.
    if (c.answer == Answer::kYesSaves) expectedPath = saved_;
    if (c.expectReplaced) expectedPath = openedFile;
    EXPECT_EQ(view_.TextPath, expectedPath);
  }

  // Hands the command the view's current text, which is what a save after Yes writes. The lambda
  // captures nothing, as kTyped has static storage.
  ReadTextView Read() {
    return [] { return TextViewBytes(kTyped); };
  }

  // dir_ has to be declared before saved_, whose initializer calls it; members are initialized in
  // declaration order, all before the constructor's body queues saved_.
  TempDir dir_;
  const std::string saved_ = dir_.File("saved.txt");
  RomImage rom_;
  const CharTable table_ = test::SampleBankTable();
  ScriptedWindow window_;
  TextViewState view_;
};

TEST_P(ReplaceTextTest, DecodeTextAsksFirstAboutChangedText) {
  DecodeTextIntoViewCommand(rom_, table_, window_, view_, Read(), DecodeKind::kTemplate);
  // The decoded script is no file's: the view holds none after it.
  ExpectAnswered("");
  if (GetParam().expectReplaced) {
    EXPECT_EQ(window_.text, BuildScriptTemplate(rom_, table_));
  }
  // The one line comes from the save; a decode that succeeds adds none.
  EXPECT_EQ(window_.LogLines().size(), GetParam().answer == Answer::kYesSaves ? 1u : 0u);
}

TEST_P(ReplaceTextTest, DecodeTextPreFilledAsksFirstAboutChangedText) {
  DecodeTextIntoViewCommand(rom_, table_, window_, view_, Read(), DecodeKind::kFilled);
  ExpectAnswered("");
  if (GetParam().expectReplaced) {
    EXPECT_EQ(window_.text, BuildFilledScript(rom_, table_));
  }
}

TEST_P(ReplaceTextTest, OpenTextFileAsksFirstAboutChangedText) {
  const std::string opened = dir_.File("chapter.txt");
  // 0xE9 alone is not valid UTF-8, so finding it unchanged in the window's text shows that opening
  // does no decoding.
  WriteFileBytes(opened, {'a', '\r', '\n', 0xE9});
  window_.openAnswers.push_back(opened);
  OpenTextFileCommand(rom_, table_, window_, view_, Read());
  ExpectAnswered(opened);
  // The open dialog comes first, and both Yes rows add a save dialog after it, even the one that
  // is cancelled.
  ASSERT_EQ(window_.dialogs.size(),
            GetParam().answer == Answer::kYesSaves || GetParam().answer == Answer::kYesSaveCancelled
                ? 2u
                : 1u);
  EXPECT_EQ(window_.dialogs[0].kind, ScriptedWindow::DialogKind::kOpenFile);
  if (GetParam().expectReplaced) {
    EXPECT_EQ(window_.text, std::string("a\r\n\xE9"));
    // back() is needed because in ChangedYesSaves the save has already logged a line before this
    // one.
    EXPECT_EQ(window_.LogLines().back(), "Success: TEXT data loaded from '" + opened + "'.");
  } else {
    EXPECT_TRUE(window_.LogLines().empty());
  }
}

// Each of the five rows runs through all three TEST_P bodies, giving 15 tests.
INSTANTIATE_TEST_SUITE_P(Answers, ReplaceTextTest, testing::ValuesIn(kReplaceCases),
                         test::CaseName());

// Decoding an image that cannot be decoded asks nothing: there is nothing to
// replace the text with.
TEST(DecodeTextIntoView, ImageThatCannotBeDecodedAsksNothing) {
  // Two ways to fail: no image at all, and a loaded one of 0x1000 bytes, too short to reach the
  // text bank.
  for (const bool loaded : {false, true}) {
    SCOPED_TRACE(loaded);
    RomImage rom = loaded ? test::LoadedImage(test::Bytes(0x1000, 0)) : RomImage();
    ScriptedWindow window;
    // The text counts as changed, so a question would be due if the command asked before checking
    // the image.
    TextViewState view{.TextModified = true, .TextPath = ""};
    for (const DecodeKind kind : {DecodeKind::kTemplate, DecodeKind::kFilled}) {
      DecodeTextIntoViewCommand(
          rom, CharTable(), window, view, [] { return TextViewBytes("x"); }, kind);
    }
    EXPECT_TRUE(window.questions.empty());
    EXPECT_EQ(window.replaceCount, 0);
    EXPECT_TRUE(view.TextModified);
    const std::string line =
        loaded ? "Error: ROM file too small to hold the text bank." : "Error: ROM file not loaded.";
    // Both decode kinds ran on the same window, so the same error stands twice.
    EXPECT_EQ(window.LogLines(), (Lines{line, line}));
  }
}

TEST(OpenTextFile, SetsUpTheSharedOpenDialogAndNeedsNoImage) {
  TempDir dir;
  // The name has no extension on purpose: the path check at the end would catch one being added.
  const std::string path = dir.File("script");
  std::vector<std::uint8_t> every;
  // The counter is an int because a byte would wrap from 255 to 0 and the loop would never end.
  for (int b = 0; b < 256; ++b) every.push_back(static_cast<std::uint8_t>(b));
  WriteFileBytes(path, every);
  ScriptedWindow window;
  window.startDir = "/start";
  window.openAnswers.push_back(path);
  TextViewState view;
  OpenTextFileCommand(RomImage(), CharTable(), window, view, [] { return TextViewBytes(""); });

  ASSERT_EQ(window.dialogs.size(), 1u);
  const FileDialogSetup& setup = window.dialogs[0].setup;
  EXPECT_EQ(setup.title, "Select a TEXT file to edit.");
  EXPECT_EQ(setup.filter, "Script Text file(s)|*.txt|All files|*.*");
  EXPECT_EQ(setup.initialDir, "/start");
  EXPECT_EQ(setup.fileName, std::optional<std::string>(""));
  ASSERT_TRUE(window.text.has_value());
  EXPECT_EQ(*window.text, std::string(every.begin(), every.end())) << "every byte as it is";
  EXPECT_EQ(window.LogLines(), (Lines{"Success: TEXT data loaded from '" + path + "'."}));
  EXPECT_EQ(view.TextPath, path) << "taken as given, no extension added";
  EXPECT_FALSE(view.TextModified);
}

TEST(OpenTextFile, CancelledDialogDoesNothing) {
  ScriptedWindow window;
  window.openAnswers.push_back(std::nullopt);
  // Changed text with no question asked shows that the dialog comes before the question.
  TextViewState view{.TextModified = true, .TextPath = "/before.txt"};
  OpenTextFileCommand(RomImage(), CharTable(), window, view, [] { return TextViewBytes(""); });
  EXPECT_TRUE(window.questions.empty()) << "no file chosen, nothing to replace";
  EXPECT_TRUE(window.LogLines().empty());
  EXPECT_EQ(window.replaceCount, 0);
  EXPECT_TRUE(view.TextModified);
  EXPECT_EQ(view.TextPath, "/before.txt");
}

TEST(OpenTextFile, FileThatCannotBeReadLeavesTheViewAsItWas) {
  TempDir dir;
  struct Row {
    std::string path;
    const char* reason;
  };
  // One path was never created; the other is the directory itself, which exists but cannot be read
  // as a file.
  for (const Row& row : {Row{dir.File("missing.txt"), "       No such file or directory."},
                         Row{dir.path(), "       Is a directory."}}) {
    SCOPED_TRACE(row.path);
    ScriptedWindow window;
    window.openAnswers.push_back(row.path);
    // No gives up the changed text, yet the read fails afterwards. The flag and path must
    // therefore change only once the file has been read, not when the question is answered.
    window.yesNoAnswers.push_back(Reply::kNo);
    TextViewState view{.TextModified = true, .TextPath = "/before.txt"};
    OpenTextFileCommand(RomImage(), CharTable(), window, view, [] { return TextViewBytes(""); });
    EXPECT_EQ(window.LogLines(),
              (Lines{"Error: Could not open TEXT file '" + row.path + "'.", row.reason}));
    EXPECT_EQ(window.replaceCount, 0);
    EXPECT_TRUE(view.TextModified) << "the text is still the changed text";
    EXPECT_EQ(view.TextPath, "/before.txt");
  }
}

// Bytes handed over (a file a page was given) open as the same bytes read
// from a file of that name: the same text, Log line and view state, its
// stamp among it.
TEST(OpenTextBytes, IsTheFileFormForTheSameBytes) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  for (const std::string& bytes : {every, std::string(kTyped), std::string()}) {
    SCOPED_TRACE(bytes.size());
    TempDir dir;
    const std::string path = dir.File("script.txt");
    test::WriteFileText(path, bytes);
    ScriptedWindow fileWindow;
    ScriptedWindow bytesWindow;
    // The stamp starts as that of other bytes, so a form that forgot to set it would be noticed.
    const TextViewState before{.TextPath = "/before.txt",
                               .TextFileStamp = ContentStampOfBytes("before")};
    TextViewState fromFile = before;
    TextViewState fromBytes = before;
    const ReadTextView read = [] { return TextViewBytes(""); };
    // Both forms get the same path, but only this one reads it; the other takes the bytes as given
    // and uses the path as their name.
    OpenTextFile(RomImage(), CharTable(), fileWindow, fromFile, read, path);
    OpenTextBytes(RomImage(), CharTable(), bytesWindow, fromBytes, read, path, bytes);
    EXPECT_EQ(bytesWindow.LogLines(), fileWindow.LogLines());
    EXPECT_EQ(bytesWindow.text, fileWindow.text);
    EXPECT_EQ(fromBytes.TextPath, fromFile.TextPath);
    EXPECT_EQ(fromBytes.TextModified, fromFile.TextModified);
    EXPECT_EQ(fromBytes.TextFileStamp, fromFile.TextFileStamp);
    // Comparing the two states alone would also pass if both kept the old stamp, so the value
    // itself is checked against the bytes.
    EXPECT_EQ(fromBytes.TextFileStamp, ContentStampOfBytes(bytes));
  }
}

// The chosen file is read once the question about changed text is
// answered: a Yes that saved the text over that very file opens what it
// saved.
TEST(OpenTextFile, ReadsTheFileAfterTheQuestionsSave) {
  TempDir dir;
  const std::string path = dir.File("mine.txt");
  test::WriteFileText(path, "as it was on disk");
  const RomImage rom = test::LoadedImage(test::SampleBankImage());
  ScriptedWindow window;
  window.openAnswers.push_back(path);
  window.yesNoAnswers.push_back(Reply::kYes);
  // The save goes to the same path that was chosen for opening. Reading before the question would
  // put "as it was on disk" into the view and lose the typed text there.
  window.saveAnswers.push_back(path);
  TextViewState view{.TextModified = true, .TextPath = path};
  OpenTextFileCommand(rom, test::SampleBankTable(), window, view,
                      [] { return TextViewBytes(kTyped); });
  ASSERT_TRUE(window.text.has_value());
  EXPECT_EQ(*window.text, kTyped);
  // The stamp has to belong to the contents just saved, not to those the file had when it was
  // chosen.
  EXPECT_EQ(view.TextFileStamp, ContentStampOfBytes(kTyped));
  EXPECT_FALSE(view.TextModified);
}

}  // namespace
}  // namespace h4
