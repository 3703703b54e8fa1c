/*
 * Runs commands through a Session on a small sample image and checks which changes it tells its
 * listeners. The commands alter the session's parts directly, and Run works out afterwards what
 * differs, returns that set and announces it. The fixture loads its files in a first Run before it
 * starts to listen, so what the tests find in its list comes from their own steps. Other tests
 * cover nesting, exceptions, changes made between commands, unsaved work and the encode index that
 * has to keep up with the table.
 */
#include "app/session.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/save_text_data.h"
#include "insert/insert_command.h"
#include "patch/apply_patch.h"
#include "rom/rom_commands.h"
#include "support/case_name.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"
#include "table/char_table.h"

namespace h4 {
namespace {

using test::ScriptedWindow;
using test::TempDir;

// Turns a set of changes into text, so that a failed comparison shows names. The order is that of
// the table below, so equal sets give equal strings: kViewFile | kEncoding gives
// "ViewFile|Encoding" however it was put together. A Change value that has no row here would drop
// out of both sides of a comparison, so a new value needs a row.
std::string Names(Changes changes) {
  std::string out;
  const std::pair<Change, const char*> names[] = {{Change::kImageBytes, "ImageBytes"},
                                                  {Change::kImageFile, "ImageFile"},
                                                  {Change::kTable, "Table"},
                                                  {Change::kViewText, "ViewText"},
                                                  {Change::kViewFile, "ViewFile"},
                                                  {Change::kEncoding, "Encoding"},
                                                  {Change::kPointerList, "PointerList"}};
  for (const auto& [change, name] : names) {
    if (changes.Any(change)) out += std::string(out.empty() ? "" : "|") + name;
  }
  return out.empty() ? "none" : out;
}

// A session with the sample image and its table loaded from files, the
// load's announcement already made; every announcement after it is kept.
class SessionFixture {
 public:
  // The files must be on disk before Run opens them. Listen comes last: registered earlier, it
  // would put the load's own changes into `told` and upset the tests that expect exactly one
  // entry.
  SessionFixture() {
    test::WriteFileBytes(romPath, test::SampleBankImage());
    test::WriteFileText(tablePath, test::SampleBankTableFile());
    session.Run([&] {
      OpenRomFile(session.RomImage, window, romPath);
      static_cast<void>(LoadTableFileFrom(session.CharTable, window, tablePath));
    });
    // The callback holds `this`, so a fixture has to stay where it was built; the tests make it as
    // a local and pass it by reference.
    session.Listen([this](Changes changes) { told.push_back(changes); });
  }

  // Declared first because the two paths below are made from it, and members are initialized in
  // the order of their declaration. It is also destroyed last, after the session and the window.
  TempDir dir;
  const std::string romPath = dir.File("game.nes");
  const std::string tablePath = dir.File("game.tbl");
  ScriptedWindow window;
  Session session;
  std::vector<Changes> told;
};

// One row of the table: `command` runs inside a single Run, and `expected` is the whole set that
// this Run must return, not just a part of it. An empty `before` is skipped.
struct CommandCase {
  const char* name;
  std::function<void(SessionFixture&)> command;
  Changes expected;
  // Run, and announced, before the command.
  std::function<void(SessionFixture&)> before = {};
};

void PrintTo(const CommandCase& row, std::ostream* out) { *out << row.name; }

// The .PTRLIST line is why the insertion case expects kPointerList beside the two image changes:
// the command is handed the session's PtrListOffset along with the image.
constexpr char kScript[] =
    ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.PTRLIST = $2F067\n.TEXT\nAB\n.ENDT\n";

const CommandCase kCommandCases[] = {
    {"SaveRomFileOfAChangedImage",
     [](SessionFixture& f) {
       // The answer is queued before the command runs, since the scripted window has nobody to
       // ask. The row's `before` marks the image modified in an earlier Run, so only what the save
       // itself changes is measured.
       f.window.yesNoAnswers.push_back(true);
       SaveRomFileCommand(f.session.RomImage, f.window);
     },
     Change::kImageFile, [](SessionFixture& f) { f.session.RomImage.RomModified = true; }},
    {"ReopenTheSameFile",
     // The same bytes, loaded anew: what the file held when loaded is new.
     [](SessionFixture& f) { OpenRomFile(f.session.RomImage, f.window, f.romPath); },
     Change::kImageBytes},
    {"OpenAFileThatIsNotThere",
     [](SessionFixture& f) { OpenRomFile(f.session.RomImage, f.window, f.dir.File("gone.nes")); },
     Change::kImageBytes | Change::kImageFile},
    {"LoadAnotherTable",
     [](SessionFixture& f) {
       const std::string other = f.dir.File("other.tbl");
       test::WriteFileText(other, "0A=Z\r\n");
       static_cast<void>(LoadTableFileFrom(f.session.CharTable, f.window, other));
     },
     Change::kTable},
    {"InsertAScript",
     [](SessionFixture& f) {
       const std::string script = f.dir.File("script.txt");
       test::WriteFileText(script, kScript);
       static_cast<void>(InsertTextFiles(f.session.RomImage, f.session.CharTable,
                                         f.session.PtrListOffset, f.window, {script}));
     },
     Change::kImageBytes | Change::kImageFile | Change::kPointerList},
    {"SaveTextData",
     [](SessionFixture& f) {
       // The text to save comes from the callback. Saving touches neither the image nor the text
       // in the view, so only the view's file is expected to change.
       static_cast<void>(SaveTextData(f.session.RomImage, f.session.CharTable, f.window,
                                      f.dir.File("out.txt"), f.session.TextView,
                                      [] { return std::optional<std::string>("x"); }));
     },
     Change::kViewFile},
    {"SwitchTheEncoding", [](SessionFixture& f) { f.session.ViewEncoding = TextEncoding::kUtf8; },
     Change::kEncoding},
    {"ReplaceTheViewText", [](SessionFixture& f) { f.session.Note(Change::kViewText); },
     Change::kViewText},
    {"LogOnly", [](SessionFixture& f) { f.window.AppendLog("nothing changes"); }, Changes()},
};

class SessionCommandTest : public testing::TestWithParam<CommandCase> {};

// Each command is announced with exactly what it changed, once; a command
// that changed nothing is not announced.
TEST_P(SessionCommandTest, AnnouncesWhatTheCommandChanged) {
  SessionFixture f;
  // The preparation gets a Run of its own, and its announcement is cleared; otherwise its changes
  // would be mixed into the command's set or counted as a second announcement.
  if (GetParam().before) {
    f.session.Run([&] { GetParam().before(f); });
    f.told.clear();
  }
  const Changes returned = f.session.Run([&] { GetParam().command(f); });
  EXPECT_EQ(Names(returned), Names(GetParam().expected)) << f.window.LogLines().back();
  if (GetParam().expected.Empty()) {
    EXPECT_TRUE(f.told.empty());
  } else {
    // Stops the test here if the count is wrong, as the next line reads the first element.
    ASSERT_EQ(f.told.size(), 1u);
    EXPECT_EQ(Names(f.told[0]), Names(GetParam().expected));
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, SessionCommandTest, testing::ValuesIn(kCommandCases),
                         test::CaseName());

// The inner Run returns an empty set although it changed the encoding, because the outer one is
// still going. That change is held back and joined with the outer command's own, so the listener
// hears Encoding and ViewFile together, once.
TEST(SessionTest, NestedCommandsAreAnnouncedOnceAtTheEnd) {
  SessionFixture f;
  f.session.Run([&] {
    EXPECT_TRUE(f.session.Run([&] { f.session.ViewEncoding = TextEncoding::kUtf8; }).Empty());
    EXPECT_TRUE(f.told.empty());
    f.session.TextView.TextPath = "/x.txt";
  });
  ASSERT_EQ(f.told.size(), 1u);
  EXPECT_EQ(Names(f.told[0]), Names(Change::kEncoding | Change::kViewFile));
}

// The offset is set with no Run around it, and the empty command after it still reports
// PointerList. So the comparison is with what the session last saw, not with the state at the
// start of the command.
TEST(SessionTest, AChangeMadeOutsideACommandGoesWithTheNextOne) {
  SessionFixture f;
  f.session.PtrListOffset = 0x2F067;
  f.session.Run([] {});
  ASSERT_EQ(f.told.size(), 1u);
  EXPECT_EQ(Names(f.told[0]), "PointerList");
}

// Run cannot return its set when the command throws, so the listener is the only one to learn that
// TextModified changed. The announcement has to happen before the exception leaves Run.
TEST(SessionTest, ACommandThatThrowsIsAnnouncedAndTheErrorPassedOn) {
  SessionFixture f;
  EXPECT_THROW(f.session.Run([&] {
    f.session.TextView.TextModified = true;
    throw std::runtime_error("write failed");
  }),
               std::runtime_error);
  ASSERT_EQ(f.told.size(), 1u);
  EXPECT_EQ(Names(f.told[0]), "ViewFile");
  // The next command starts afresh.
  EXPECT_TRUE(f.session.Run([] {}).Empty());
}

TEST(SessionTest, NoteOutsideACommandIsAnnouncedAtOnce) {
  SessionFixture f;
  f.session.Note(Change::kViewText);
  ASSERT_EQ(f.told.size(), 1u);
  EXPECT_EQ(Names(f.told[0]), "ViewText");
}

// Both listeners hear the first Note, and only the fixture's hears the second: `heard` stops at 1
// while `told` reaches 2. The number from Listen is what takes a listener off again.
TEST(SessionTest, AListenerGoneIsToldNothing) {
  SessionFixture f;
  int heard = 0;
  const int number = f.session.Listen([&](Changes) { ++heard; });
  f.session.Note(Change::kViewText);
  f.session.Unlisten(number);
  f.session.Note(Change::kViewText);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(f.told.size(), 2u);
}

TEST(SessionTest, UnsavedWorkIsAChangedImageOrChangedText) {
  struct Row {
    const char* name;
    bool loaded;
    bool romModified;
    bool textModified;
    bool unsaved;
  };
  const Row rows[] = {
      {"Nothing", false, false, false, false},
      {"LoadedUnchanged", true, false, false, false},
      {"ChangedImage", true, true, false, true},
      {"ChangedText", false, false, true, true},
      // A failed load after No released the buffers: nothing left to save.
      {"ChangedButReleased", false, true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Session session;
    // The image is assigned before the flag is set, since the assignment replaces the whole
    // RomImage, RomModified included.
    if (row.loaded) session.RomImage = test::LoadedImage(test::SampleBankImage());
    session.RomImage.RomModified = row.romModified;
    session.TextView.TextModified = row.textModified;
    EXPECT_EQ(session.HasUnsavedWork(), row.unsaved);
  }
}

// An IPS patch that puts `values` at `offset`.
std::vector<std::uint8_t> IpsPatch(std::uint32_t offset, const std::vector<std::uint8_t>& values) {
  std::vector<std::uint8_t> patch = {'P', 'A', 'T', 'C', 'H'};
  // An IPS record starts with a three-byte offset, high byte first: 0x2F080 becomes 02 F0 80.
  // Offsets above 0xFFFFFF do not fit, and 0x454F46 would read as the "EOF" mark.
  patch.push_back(static_cast<std::uint8_t>(offset >> 16));
  patch.push_back(static_cast<std::uint8_t>(offset >> 8));
  patch.push_back(static_cast<std::uint8_t>(offset));
  // The length takes two bytes, high byte first, so one value gives 00 01. `values` must hold 1 to
  // 0xFFFF bytes; in IPS a length of zero announces a run-length record instead.
  patch.push_back(static_cast<std::uint8_t>(values.size() >> 8));
  patch.push_back(static_cast<std::uint8_t>(values.size()));
  patch.insert(patch.end(), values.begin(), values.end());
  patch.insert(patch.end(), {'E', 'O', 'F'});
  return patch;
}

// Every change of the image's bytes is announced, whatever the bytes were
// before (a byte put back to what the file held is a change too), and a
// command that wrote bytes and put them back, or wrote what was there, is
// none: the same whether the Session tells it from the pages written since
// it last looked (an image whose load was recorded, as the window's and the
// page's are) or from the whole image (the companion's, not recorded).
TEST(SessionTest, EveryChangeOfTheImagesBytesIsAnnouncedAndNothingElse) {
  const std::vector<std::uint8_t> image = test::SampleBankImage();
  constexpr std::uint32_t kAt = 0x2F080;
  constexpr std::uint32_t kFar = 0x1234;  // another page
  const std::uint8_t was = image[kAt];
  // An exclusive or with a nonzero number cannot give the same byte back, so this differs from
  // `was` whatever the sample image holds there.
  const std::uint8_t other = static_cast<std::uint8_t>(was ^ 0x5A);
  struct Step {
    const char* name;
    std::function<void(SessionFixture&)> command;
    bool imageBytes;
  };
  const auto patch = [](std::uint32_t offset, std::vector<std::uint8_t> values) {
    return [offset, values](SessionFixture& f) {
      static_cast<void>(
          ApplyPatchBytes(f.session.RomImage, f.window, "p.ips", IpsPatch(offset, values)));
    };
  };
  // The steps share one fixture, and each starts from the bytes the one before left, so their
  // order matters: the second is no change only because the first wrote the same byte. The reload
  // must stay last, because it opens the file with the default record and would turn the
  // unrecorded round into a recorded one.
  const Step steps[] = {
      {"OneByteChanged", patch(kAt, {other}), true},
      {"TheSameByteAgain", patch(kAt, {other}), false},
      {"BackToTheBytesTheFileHeld", patch(kAt, {was}), true},
      {"TwoPagesApart", patch(kFar, {0x01, 0x02}), true},
      {"OneOfThemBack", patch(kFar, {image[kFar], 0x02}), true},
      {"AFileThatFailsIsUndone",
       [](SessionFixture& f) {
         const std::string script = f.dir.File("fails.txt");
         // The first string is written, the second cannot be encoded.
         test::WriteFileText(script,
                             ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\nAB\n.ENDT\n"
                             ".TEXT\nZ\n.ENDT\n");
         static_cast<void>(InsertTextFiles(f.session.RomImage, f.session.CharTable,
                                           f.session.PtrListOffset, f.window, {script}));
       },
       false},
      {"ReloadedAsItIs",
       [](SessionFixture& f) { OpenRomFile(f.session.RomImage, f.window, f.romPath); }, true},
  };
  for (const bool recorded : {true, false}) {
    SCOPED_TRACE(recorded ? "recorded" : "not recorded");
    SessionFixture f;
    f.window.yesNoAnswers.assign(8, false);  // the reload does not save
    if (!recorded) {
      // Replaces the fixture's recorded image by one loaded without a record. It has its own Run,
      // so that this load is not counted in the first step's changes.
      f.session.Run(
          [&] { OpenRomFile(f.session.RomImage, f.window, f.romPath, LoadedRecord::kSkip); });
    }
    // Makes sure the round takes the way it is named for; otherwise both rounds could pass while
    // testing the same one.
    ASSERT_EQ(f.session.RomImage.Buffers->Loaded.Recorded(), recorded);
    for (const Step& step : steps) {
      const Changes changed = f.session.Run([&] { step.command(f); });
      // Only the image's bytes are compared here, so a step is free to announce other changes as
      // well.
      EXPECT_EQ(changed.Any(Change::kImageBytes), step.imageBytes)
          << step.name << ": " << Names(changed) << "\n"
          << testing::PrintToString(f.window.LogLines());
    }
    EXPECT_EQ(ImageBytes(f.session.RomImage)[kAt], was);
  }
}

// The index is the loaded table's: after the table changed, one that
// matches the new table's texts, never the old one's.
TEST(SessionTest, TheIndexFollowsTheTable) {
  SessionFixture f;
  const EncodeIndex* index = f.session.Index();
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->MatchMulti("ing").index, 0x24);

  // The table is edited directly, with no Run, and the next call of Index must notice it by
  // itself. Entry 0x24 still holds "ing", which matches the first three letters of "ingot", so the
  // answer stays 0x24 with length 3 until that entry is cleared below; then 0x30 matches.
  f.session.CharTable.EncodeTable[0x30] = "ingot";
  f.session.CharTable.DecodeTable[0x30] = "ingot";
  const EncodeIndex* rebuilt = f.session.Index();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->MatchMulti("ingot").index, 0x24);  // the lowest index wins
  EXPECT_EQ(rebuilt->MatchMulti("ingot").length, 3u);
  f.session.CharTable.EncodeTable[0x24].clear();
  f.session.CharTable.DecodeTable[0x24].clear();
  EXPECT_EQ(f.session.Index()->MatchMulti("ingot").index, 0x30);

  // An empty table has no index at all, so callers of Index must be ready for null.
  f.session.CharTable = CharTable();
  EXPECT_EQ(f.session.Index(), nullptr);
}

}  // namespace
}  // namespace h4
