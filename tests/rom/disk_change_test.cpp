// Save ROM file over a cartridge another program changed since it was read:
// asked, naming the file, and never written over in silence.

#include "rom/disk_change.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/program.h"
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
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// This program changes a byte of page 2; the other program one of page
// `otherPage` (2 is the same page).
constexpr std::size_t kOwnAt = 0x2010;

// Gives the file a time of its own, so that a change within the same clock
// tick as the load is still seen.
void SetTime(const std::string& path, long seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class DiskChangeTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("game.nes");
    original_.resize(0x30010);
    for (std::size_t i = 0; i < original_.size(); ++i) original_[i] = static_cast<std::uint8_t>(i);
    WriteFileBytes(path_, original_);
    SetTime(path_, 1'000'000);
    window_.openAnswers.push_back(path_);
    OpenRomFileCommand(rom_, window_);
    ASSERT_TRUE(IsRomLoaded(rom_));
    window_ = ScriptedWindow();
  }

  // This program's change, as every writer makes it.
  void ChangeOwn() {
    Bytes& data = rom_.Buffers->RomData;
    rom_.Buffers->Loaded.KeepBefore(data, kOwnAt, kOwnAt + 1);
    data[kOwnAt] = 0xAA;
    rom_.RomModified = true;
  }

  // The other program's change, written into the file.
  Bytes ChangeOnDisk(std::size_t at) {
    Bytes now = ReadFileBytes(path_);
    now[at] = 0xBB;
    WriteFileBytes(path_, now);
    SetTime(path_, 2'000'000);
    return now;
  }

  TempDir dir_;
  std::string path_;
  Bytes original_;
  RomImage rom_;
  ScriptedWindow window_;
};

struct AnswerCase {
  const char* name;
  std::size_t otherAt;
  // The buttons the question offers.
  std::vector<std::string> choices;
  std::optional<std::size_t> answer;
  // What the file holds after: whether this program's byte and the other's
  // are in it.
  bool ownWritten;
  bool otherKept;
  int result;
  std::string lastLine;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class DiskChangeAnswerTest : public DiskChangeTest,
                             public testing::WithParamInterface<AnswerCase> {};

TEST_P(DiskChangeAnswerTest, AsksNamingTheFileAndDoesWhatTheAnswerSays) {
  const AnswerCase& c = GetParam();
  ChangeOwn();
  ChangeOnDisk(c.otherAt);
  window_.choiceAnswers.push_back(c.answer);
  const int result = SaveRomFile(rom_, window_);
  EXPECT_EQ(result, c.result);
  ASSERT_EQ(window_.choiceQuestions.size(), 1u);
  const ScriptedWindow::ChoiceQuestion& asked = window_.choiceQuestions[0];
  EXPECT_TRUE(asked.text.starts_with("'" + path_ +
                                     "' was changed on disk by another program since it was read."))
      << asked.text;
  EXPECT_EQ(asked.caption, "Save ROM data...");
  EXPECT_EQ(asked.choices, c.choices);

  const Bytes file = ReadFileBytes(path_);
  EXPECT_EQ(file[kOwnAt] == 0xAA, c.ownWritten);
  EXPECT_EQ(file[c.otherAt] == 0xBB, c.otherKept);
  EXPECT_EQ(rom_.RomModified, c.result != 0);
  ASSERT_FALSE(window_.LogLines().empty());
  std::string lastLine = c.lastLine;
  if (const std::size_t at = lastLine.find("{path}"); at != std::string::npos) {
    lastLine.replace(at, 6, path_);
  }
  // A save with changes over the file it was loaded from ends by saying
  // that the file now holds the translation.
  const std::vector<std::string>& log = window_.LogLines();
  const bool noted = log.size() >= 2 && log.back() == NowHoldsTranslationLine(path_);
  EXPECT_EQ(lastLine == "ROM data was saved to 'game.nes'.", noted);
  EXPECT_EQ(log[log.size() - (noted ? 2 : 1)], lastLine);
  if (c.result == 0) {
    // Saved: what the file holds is the image now, and a second save asks
    // nothing.
    EXPECT_EQ(rom_.Buffers->RomData, file);
    window_ = ScriptedWindow();
    EXPECT_EQ(SaveRomFile(rom_, window_), 0);
    EXPECT_TRUE(window_.choiceQuestions.empty());
  }
}

const std::vector<std::string> kThreeChoices = {"Write over it",
                                                "Write only this program's changes", "Cancel"};
const std::vector<std::string> kTwoChoices = {"Write over it", "Cancel"};

INSTANTIATE_TEST_SUITE_P(
    Answers, DiskChangeAnswerTest,
    testing::Values(
        AnswerCase{"OwnChangesOnly", 0x10010, kThreeChoices, 1, true, true, 0,
                   "Only this program's changes were written: the other program's change to "
                   "'{path}' stays."},
        AnswerCase{"WriteOver", 0x10010, kThreeChoices, 0, true, false, 0,
                   "ROM data was saved to 'game.nes'."},
        AnswerCase{"Escape", 0x10010, kThreeChoices, std::nullopt, false, true, -1,
                   "'{path}' was not saved: another program changed it since it was read."},
        AnswerCase{"CancelButton", 0x10010, kThreeChoices, 2, false, true, -1,
                   "'{path}' was not saved: another program changed it since it was read."},
        AnswerCase{"SamePageWriteOver", kOwnAt + 1, kTwoChoices, 0, true, false, 0,
                   "ROM data was saved to 'game.nes'."},
        AnswerCase{"SamePageEscape", kOwnAt + 1, kTwoChoices, std::nullopt, false, true, -1,
                   "'{path}' was not saved: another program changed it since it was read."}),
    test::CaseName());

// Nothing to ask: the file as the program left it, or only touched.
TEST_F(DiskChangeTest, FileAsItWasLeftOrOnlyTouchedAsksNothing) {
  ChangeOwn();
  EXPECT_EQ(SaveRomFile(rom_, window_), 0);
  SetTime(path_, 3'000'000);
  ChangeOwn();
  rom_.Buffers->RomData[kOwnAt] = 0xCC;
  EXPECT_EQ(SaveRomFile(rom_, window_), 0);
  EXPECT_TRUE(window_.choiceQuestions.empty());
  EXPECT_EQ(ReadFileBytes(path_)[kOwnAt], 0xCC);
}

// The close query's save asks the same, and a cancel keeps the window open.
TEST_F(DiskChangeTest, TheCloseQuerysSaveAsksTooAndACancelKeepsTheWork) {
  ChangeOwn();
  ChangeOnDisk(0x10010);
  window_.yesNoAnswers.push_back(true);
  window_.choiceAnswers.push_back(std::nullopt);
  EXPECT_EQ(OfferToSaveChanges(rom_, window_), SaveOffer::kSaveFailed);
  EXPECT_EQ(window_.choiceQuestions.size(), 1u);
  EXPECT_TRUE(rom_.RomModified);
  EXPECT_EQ(ReadFileBytes(path_)[0x10010], 0xBB);
}

}  // namespace
}  // namespace h4
