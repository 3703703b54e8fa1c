/*
 * Tests the query that runs before the window closes, in its two forms: one for the image alone,
 * and one that deals with the text view first and the image after it. The tests script the
 * window's answers in advance, run CloseQueryCommand, then compare its result with the questions
 * asked, the files on disk and the image's state. The parameterized tests take both their setup
 * and their expected results from case rows. Throughout, a close that goes on releases the image's
 * buffers, and a refused one leaves them in place.
 */
#include "app/close_query.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "rom/rom_commands.h"
#include "support/case_name.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::ReadFileBytes;
using test::ScriptedWindow;
using test::TempDir;
using test::WriteFileBytes;
using Lines = std::vector<std::string>;

// The first byte must differ from the 0xEE that LoadedImage writes in memory: that one byte tells
// a saved file (0xEE) from an untouched one (0x4E).
const std::vector<std::uint8_t> kOnDisk = {0x4E, 0x45, 0x53, 0x1A, 0x01, 0x02, 0x03};

// An image loaded from `path` whose first byte was then changed in memory.
RomImage LoadedImage(const std::string& path, bool modified) {
  RomImage rom = LoadedRomImage(kOnDisk, path);
  // KeepBefore has to run ahead of the write, while byte 0 still holds 0x4E; afterwards the old
  // value would be gone from RomData.
  rom.Buffers->Loaded.KeepBefore(rom.Buffers->RomData, 0, 1);
  // The byte changes even when `modified` is false, so the unmodified cases show that the query
  // goes by the RomModified flag and does not compare the data.
  rom.Buffers->RomData[0] = 0xEE;
  rom.RomModified = modified;
  return rom;
}

using Reply = ScriptedWindow::Reply;

// One path through the image-only query: the first fields set the scene, the expect fields say
// what must hold afterwards.
struct CloseCase {
  const char* name;
  bool modified;
  std::optional<Reply> answer;  // nullopt: no question expected
  // False removes the folder that holds the image, so the save fails on opening the file.
  bool fileWritable;
  bool expectSaved;
  // Stays true after a No as well: declining the save lets the window close but does not clear the
  // flag.
  bool expectModifiedAfter;
  bool expectClose;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case with it, so it has
// to stay in the namespace of CloseCase.
void PrintTo(const CloseCase& c, std::ostream* os) {
  *os << c.name << (c.modified ? " (modified" : " (unmodified")
      << (c.fileWritable ? ", file writable)" : ", file read-only)");
}

class CloseQueryTest : public testing::TestWithParam<CloseCase> {};

// Runs one row of the table against a real file in a temporary folder. The image is built before
// the folder may be removed, so a failing save still starts from a loaded image.
TEST_P(CloseQueryTest, AsksOnlyForChangesAndReleasesTheImageWhenItCloses) {
  const CloseCase& c = GetParam();
  TempDir dir;
  const std::string folder = dir.File("roms");
  // The image gets a folder of its own so that the failing case can remove it without touching the
  // TempDir around it.
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/game.nes";
  WriteFileBytes(path, kOnDisk);
  RomImage rom = LoadedImage(path, c.modified);
  // A folder that is gone cannot take the file back, even for root.
  if (!c.fileWritable) std::filesystem::remove_all(folder);

  ScriptedWindow window;
  // An answer is queued only where a question is expected; the count of questions is checked
  // separately below.
  if (c.answer) window.yesNoAnswers.push_back(*c.answer);
  EXPECT_EQ(CloseQueryCommand(rom, window), c.expectClose);

  if (c.answer) {
    // ASSERT rather than EXPECT: with no question recorded, questions[0] below would read past the
    // end of the list.
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].text, "ROM data modified. Save data back to the ROM file?");
    EXPECT_EQ(window.questions[0].caption, "Save modified ROM data...");
    // Escape has to come back as an answer distinct from No, because No lets the close go on and
    // Escape stops it.
    EXPECT_EQ(window.questions[0].escape, EscapeAnswers::kCancelled);
  } else {
    EXPECT_TRUE(window.questions.empty());
  }
  // A close that goes on releases the buffers; a refused one keeps the image
  // and its changes for the next try.
  EXPECT_EQ(rom.Buffers.has_value(), !c.expectClose);
  // Checked beside Buffers so that the two ways of asking whether an image is loaded agree after
  // the query.
  EXPECT_EQ(IsRomLoaded(rom), !c.expectClose);
  // The path outlives the buffers: releasing the image does not forget which file it came from.
  EXPECT_EQ(rom.RomPath, path);
  EXPECT_EQ(rom.RomModified, c.expectModifiedAfter);
  // The save goes straight back to RomPath, so no file dialog may open, not even when the save
  // fails.
  EXPECT_TRUE(window.dialogs.empty());
  EXPECT_EQ(window.closeRequests, 0) << "the close query runs inside a close; it asks for none";

  // The failing case is picked out first because it also has expectSaved false; in the last branch
  // it would meet an empty Log and a file that no longer exists.
  if (!c.fileWritable) {
    EXPECT_EQ(window.LogLines(), (Lines{"Error: Could not open ROM '" + path + "'.",
                                        "       No such file or directory."}));
  } else if (c.expectSaved) {
    EXPECT_EQ(window.LogLines(),
              (Lines{"ROM data was saved to 'game.nes'.", NowHoldsTranslationLine(path)}));
    // The file must hold the memory image: the bytes on disk with byte 0 turned from 0x4E to 0xEE,
    // and nothing else changed.
    std::vector<std::uint8_t> expected = kOnDisk;
    expected[0] = 0xEE;
    EXPECT_EQ(ReadFileBytes(path), expected);
  } else {
    // No question, No and Escape all end here: nothing is logged and the file keeps its bytes,
    // although byte 0 in memory is 0xEE.
    EXPECT_TRUE(window.LogLines().empty());
    EXPECT_EQ(ReadFileBytes(path), kOnDisk);
  }
}

// After the name a row reads: modified, answer, file writable, saved, modified afterwards, closes.
// ChangedNo, for example, has a changed image and a writable file; the No saves nothing, leaves
// the flag true and still closes. ChangedYesSaveFailsKeepsTheWindowOpen gets a Yes, but the failed
// save keeps both the flag and the window.
INSTANTIATE_TEST_SUITE_P(
    Paths, CloseQueryTest,
    testing::Values(CloseCase{"Unchanged", false, std::nullopt, true, false, false, true},
                    CloseCase{"ChangedNo", true, Reply::kNo, true, false, true, true},
                    CloseCase{"ChangedYes", true, Reply::kYes, true, true, false, true},
                    CloseCase{"ChangedEscapeKeepsTheWindowOpen", true, Reply::kEscape, true, false,
                              true, false},
                    CloseCase{"ChangedYesSaveFailsKeepsTheWindowOpen", true, Reply::kYes, false,
                              false, true, false}),
    test::CaseName());

TEST(CloseQuery, AsksNothingWithoutAnImageWhateverTheFlagSays) {
  // A load that failed after the user declined to save leaves the flag set
  // and no buffers: there is nothing a Yes could save.
  RomImage rom;
  // The path and the flag alone suggest unsaved work; Buffers, left without a value, is what has
  // to decide.
  rom.RomPath = "/no/such/game.nes";
  rom.RomModified = true;
  ScriptedWindow window;
  EXPECT_TRUE(CloseQueryCommand(rom, window));
  EXPECT_TRUE(window.questions.empty());
  EXPECT_TRUE(window.LogLines().empty());
}

// The No at the first close releases the buffers but leaves RomModified true, so the second call
// meets a set flag with no image behind it. It must close without a second question, and the count
// stays at 1.
TEST(CloseQuery, RunningAgainAfterReleaseAsksNothing) {
  TempDir dir;
  const std::string path = dir.File("game.nes");
  WriteFileBytes(path, kOnDisk);
  RomImage rom = LoadedImage(path, true);
  ScriptedWindow window;
  // A plain false serves as the answer No: the close goes on and the file is left as it was.
  window.yesNoAnswers.push_back(false);
  EXPECT_TRUE(CloseQueryCommand(rom, window));
  EXPECT_TRUE(CloseQueryCommand(rom, window));
  EXPECT_EQ(window.questions.size(), 1u);
  EXPECT_EQ(ReadFileBytes(path), kOnDisk);
}

// The whole close query of the window: the text first, then the image.
enum class TextSave { kNone, kToFile, kDialogCancelled, kFails };
// kFails removes the image's folder before the query runs, which leaves the save no place to
// write.
enum class RomSave { kWorks, kFails };

// One path through the query for text and image together. The two changed flags decide which
// questions can come up, the replies and save outcomes steer it, and the last fields hold what
// must be true at the end.
struct WindowCloseCase {
  const char* name;
  bool textChanged;
  bool romChanged;
  // Taken in the order of the questions: with both changed, the first reply is for the text and
  // the second for the image.
  std::vector<Reply> replies;
  TextSave textSave;
  RomSave romSave;
  Lines expectedCaptions;  // the questions asked, in order
  bool expectClose;
  bool expectTextSaved;
  bool expectRomSaved;
};

// Gives GoogleTest a readable form of the case for its failure messages, as the overload for
// CloseCase does.
void PrintTo(const WindowCloseCase& c, std::ostream* os) {
  *os << c.name << " (text " << (c.textChanged ? "changed" : "unchanged") << ", image "
      << (c.romChanged ? "changed" : "unchanged") << ", " << c.replies.size() << " replies)";
}

class WindowCloseQueryTest : public testing::TestWithParam<WindowCloseCase> {};

// The steps are not undone when a later one stops the close: text saved before an Escape at the
// image question stays saved, while the image stays loaded with its changes.
TEST_P(WindowCloseQueryTest, AsksAboutTheTextFirstAndAnyCancelOrFailureKeepsTheWindowOpen) {
  const WindowCloseCase& c = GetParam();
  TempDir dir;
  const std::string folder = dir.File("roms");
  std::filesystem::create_directory(folder);
  const std::string romPath = folder + "/game.nes";
  WriteFileBytes(romPath, kOnDisk);
  RomImage rom = LoadedImage(romPath, c.romChanged);
  // Only the image's folder goes; the paths for the text lie directly in the TempDir and can still
  // be written.
  if (c.romSave == RomSave::kFails) std::filesystem::remove_all(folder);

  ScriptedWindow window;
  for (const Reply reply : c.replies) window.yesNoAnswers.push_back(reply);
  // Nothing creates this file beforehand, so its existence after the query proves that the text
  // was written to the path the dialog gave.
  const std::string script = dir.File("script.txt");
  switch (c.textSave) {
    case TextSave::kNone:
      break;
    case TextSave::kToFile:
      window.saveAnswers.push_back(script);
      break;
    case TextSave::kDialogCancelled:
      // An empty optional is the answer of a dialog that was cancelled.
      window.saveAnswers.push_back(std::nullopt);
      break;
    case TextSave::kFails:
      window.saveAnswers.push_back(dir.path());  // a folder cannot be written as a file
      break;
  }
  // TextPath differs from the script path on purpose: it may only turn up as the name the dialog
  // proposes, while the save goes to the path that was chosen.
  TextViewState view{.TextModified = c.textChanged, .TextPath = dir.File("opened.txt")};
  // Counts how often the query fetches the view's text; the lambda holds it by reference, so it
  // must outlive the call below.
  int reads = 0;
  const ReadTextView read = [&reads] {
    ++reads;
    return TextViewBytes(".TEXT\r\nHallo\r\n.ENDT\r\n");
  };

  EXPECT_EQ(CloseQueryCommand(rom, CharTable(), window, view, read), c.expectClose);

  // Gathers the captions in the order asked, so that one comparison checks which questions came up
  // and which came first.
  Lines captions;
  for (const ScriptedWindow::Question& question : window.questions) {
    captions.push_back(question.caption);
    EXPECT_EQ(question.escape, EscapeAnswers::kCancelled) << question.caption;
    if (question.caption == "Save modified TEXT data...") {
      EXPECT_EQ(question.text, "TEXT data modified. Save it to a file?");
    }
  }
  // A list that is too long fails as well: after an Escape at the text question, the image's
  // caption must not appear even if the image has changed.
  EXPECT_EQ(captions, c.expectedCaptions);
  EXPECT_TRUE(window.yesNoAnswers.empty()) << "every scripted answer was asked for";
  // The save dialog opens once after a Yes about the text, whether it is then cancelled, leads to
  // a file or leads to a failed write; otherwise it must not open.
  if (c.textSave != TextSave::kNone) {
    ASSERT_EQ(window.dialogs.size(), 1u);
    EXPECT_EQ(window.dialogs[0].setup.fileName, dir.File("opened.txt"))
        << "the save offers the file the text came from";
  } else {
    EXPECT_TRUE(window.dialogs.empty());
  }
  EXPECT_EQ(std::filesystem::exists(script), c.expectTextSaved);
  // Only a completed save clears the flag. After a No the window closes with TextModified still
  // true.
  EXPECT_EQ(view.TextModified, c.textChanged && !c.expectTextSaved);
  // The text is fetched only once a path has been chosen: a cancelled dialog means 0 reads, a save
  // that works or fails means exactly 1.
  EXPECT_EQ(reads,
            c.textSave == TextSave::kNone || c.textSave == TextSave::kDialogCancelled ? 0 : 1);
  // The buffers go only when the whole close goes on; an Escape or failed save at either question
  // keeps them.
  EXPECT_EQ(rom.Buffers.has_value(), !c.expectClose);
  // With kFails the file was removed together with its folder, so there are no bytes to compare.
  if (c.romSave == RomSave::kWorks) {
    std::vector<std::uint8_t> expected = kOnDisk;
    // Without a save the file must still begin with 0x4E, whatever the image in memory holds.
    if (c.expectRomSaved) expected[0] = 0xEE;
    EXPECT_EQ(ReadFileBytes(romPath), expected);
  }
  // Same rule as for the text: a No, an Escape or a failed save leaves the flag as it was, and a
  // save clears it.
  EXPECT_EQ(rom.RomModified, c.romChanged && !c.expectRomSaved);
}

// Captions the rows below expect; they must match the window's captions letter for letter.
const char kText[] = "Save modified TEXT data...";
const char kRom[] = "Save modified ROM data...";

// The three booleans that end a row are: closes, text saved, image saved. TextSavedThenRomEscape
// shows why they are separate: Yes writes the text to script.txt, Escape at the image question
// then stops the close, and the row ends false, true, false. In TextNoThenRomSaveFails the No
// passes the text by, the Yes runs into the missing folder, and all three are false.
INSTANTIATE_TEST_SUITE_P(Paths, WindowCloseQueryTest,
                         testing::Values(WindowCloseCase{"NothingChanged",
                                                         false,
                                                         false,
                                                         {},
                                                         TextSave::kNone,
                                                         RomSave::kWorks,
                                                         {},
                                                         true,
                                                         false,
                                                         false},
                                         WindowCloseCase{"TextNo",
                                                         true,
                                                         false,
                                                         {Reply::kNo},
                                                         TextSave::kNone,
                                                         RomSave::kWorks,
                                                         {kText},
                                                         true,
                                                         false,
                                                         false},
                                         WindowCloseCase{"TextYesSaves",
                                                         true,
                                                         false,
                                                         {Reply::kYes},
                                                         TextSave::kToFile,
                                                         RomSave::kWorks,
                                                         {kText},
                                                         true,
                                                         true,
                                                         false},
                                         WindowCloseCase{"TextYesSaveDialogCancelled",
                                                         true,
                                                         false,
                                                         {Reply::kYes},
                                                         TextSave::kDialogCancelled,
                                                         RomSave::kWorks,
                                                         {kText},
                                                         false,
                                                         false,
                                                         false},
                                         WindowCloseCase{"TextYesSaveFails",
                                                         true,
                                                         false,
                                                         {Reply::kYes},
                                                         TextSave::kFails,
                                                         RomSave::kWorks,
                                                         {kText},
                                                         false,
                                                         false,
                                                         false},
                                         WindowCloseCase{"TextEscape",
                                                         true,
                                                         false,
                                                         {Reply::kEscape},
                                                         TextSave::kNone,
                                                         RomSave::kWorks,
                                                         {kText},
                                                         false,
                                                         false,
                                                         false},
                                         WindowCloseCase{"RomEscape",
                                                         false,
                                                         true,
                                                         {Reply::kEscape},
                                                         TextSave::kNone,
                                                         RomSave::kWorks,
                                                         {kRom},
                                                         false,
                                                         false,
                                                         false},
                                         WindowCloseCase{"BothNo",
                                                         true,
                                                         true,
                                                         {Reply::kNo, Reply::kNo},
                                                         TextSave::kNone,
                                                         RomSave::kWorks,
                                                         {kText, kRom},
                                                         true,
                                                         false,
                                                         false},
                                         WindowCloseCase{"BothYes",
                                                         true,
                                                         true,
                                                         {Reply::kYes, Reply::kYes},
                                                         TextSave::kToFile,
                                                         RomSave::kWorks,
                                                         {kText, kRom},
                                                         true,
                                                         true,
                                                         true},
                                         WindowCloseCase{"TextSavedThenRomEscape",
                                                         true,
                                                         true,
                                                         {Reply::kYes, Reply::kEscape},
                                                         TextSave::kToFile,
                                                         RomSave::kWorks,
                                                         {kText, kRom},
                                                         false,
                                                         true,
                                                         false},
                                         WindowCloseCase{"TextEscapeAsksNothingAboutTheRom",
                                                         true,
                                                         true,
                                                         {Reply::kEscape},
                                                         TextSave::kNone,
                                                         RomSave::kWorks,
                                                         {kText},
                                                         false,
                                                         false,
                                                         false},
                                         WindowCloseCase{"TextNoThenRomSaveFails",
                                                         true,
                                                         true,
                                                         {Reply::kNo, Reply::kYes},
                                                         TextSave::kNone,
                                                         RomSave::kFails,
                                                         {kText, kRom},
                                                         false,
                                                         false,
                                                         false}),
                         test::CaseName());

}  // namespace
}  // namespace h4
