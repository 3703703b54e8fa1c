#include "app/dropped_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

struct DropCase {
  const char* name;
  std::string file;
  FileKind kind;
};

void PrintTo(const DropCase& row, std::ostream* out) { *out << row.name; }

class DroppedFileTest : public testing::TestWithParam<DropCase> {};

TEST_P(DroppedFileTest, OpensByTheNamesEnding) {
  EXPECT_EQ(KindOfDroppedFileName(GetParam().file), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DroppedFileTest,
    testing::Values(DropCase{"Image", "/home/me/Halcyra 4.nes", FileKind::kRom},
                    DropCase{"ImageUpperCase", "DEMO.NES", FileKind::kRom},
                    DropCase{"Table", "demo.tbl", FileKind::kTable},
                    DropCase{"TableMixedCase", "/t/Demo.Tbl", FileKind::kTable},
                    // A script named like a text file is a script, never the table.
                    DropCase{"ScriptTxt", "script.txt", FileKind::kText},
                    DropCase{"NoEnding", "README", FileKind::kText},
                    DropCase{"EndingOnlyInTheFolder", "/x.nes/notes", FileKind::kText},
                    DropCase{"TooShort", "nes", FileKind::kText}),
    test::CaseName());

// A file whose name says nothing certain is sorted by its first bytes; a
// binary one goes into the view only after Yes.
struct SortCase {
  const char* name;
  std::string file;
  std::string bytes;
  // The answer to the binary-file question; nullopt when none is asked.
  std::optional<bool> answer;
  std::optional<FileKind> kind;
};

void PrintTo(const SortCase& row, std::ostream* out) { *out << row.name; }

class SortDroppedFileTest : public testing::TestWithParam<SortCase> {};

const std::string kPng("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
const std::string kCartridge = std::string("NES\x1A\x10\x08\0\0", 8) + std::string(100, 'x');
const std::string kScript = "; Halcyra 4\r\n.START-TEXT = $F000\r\n.TEXT\r\nHello\r\n.ENDT\r\n";

TEST_P(SortDroppedFileTest, SaysWhatTheFileIs) {
  const SortCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.File(c.file);
  if (!c.bytes.empty()) test::WriteFileText(path, c.bytes);
  test::ScriptedWindow window;
  if (c.answer) window.yesNoAnswers.push_back(*c.answer);

  EXPECT_EQ(SortDroppedFile(window, path, c.file), c.kind);
  if (c.answer) {
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].text, BinaryIntoViewQuestion(c.file));
    EXPECT_EQ(window.questions[0].caption, "Open dropped file...");
    EXPECT_EQ(window.questions[0].escape, EscapeAnswers::kNo);
  } else {
    EXPECT_TRUE(window.questions.empty());
  }
  EXPECT_TRUE(window.LogLines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, SortDroppedFileTest,
    testing::Values(
        SortCase{"CartridgeUnderAnyName", "game.bin", kCartridge, std::nullopt, FileKind::kRom},
        SortCase{"TableNamedAsText", "names.txt", "; names\n41=A\r\n42=B\r\n24=ing\r\n",
                 std::nullopt, FileKind::kTable},
        SortCase{"TableAfterAUtf8Mark", "names",
                 "\xEF\xBB\xBF"
                 "41=\xC3\x84\n",
                 std::nullopt, FileKind::kTable},
        SortCase{"Script", "script.txt", kScript, std::nullopt, FileKind::kText},
        SortCase{"ScriptWithAFewEntryLikeLines", "mixed.txt", "41=A\nHello\nthere\n", std::nullopt,
                 FileKind::kText},
        SortCase{"PictureDeclined", "shot.png", kPng, false, std::nullopt},
        SortCase{"PictureTakenAsText", "shot.png", kPng, true, FileKind::kText},
        // The name decides: the command then says what is wrong with it.
        SortCase{"PictureNamedAsTheImage", "shot.nes", kPng, std::nullopt, FileKind::kRom},
        SortCase{"PictureNamedAsTheTable", "shot.tbl", kPng, std::nullopt, FileKind::kTable},
        // Open TEXT file says why it cannot be read.
        SortCase{"Missing", "gone.txt", "", std::nullopt, FileKind::kText}),
    test::CaseName());

TEST(WhatFirstBytesSay, CountsOnlyWholeLinesAndStopsAtTheEndMark) {
  const auto say = [](const std::string& bytes, bool whole) {
    return WhatFirstBytesSay(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), whole);
  };
  // The bytes cut in the middle of a line: that line is not counted.
  EXPECT_EQ(say("41=A\nHello th", false), FirstBytesSay::kTable);
  EXPECT_EQ(say("41=A\nHello th", true), FirstBytesSay::kText);
  // A NUL makes the bytes binary wherever it is (a picture's signature
  // holds a 0x1A before them); only the lines before a 0x1A count.
  EXPECT_EQ(say(std::string("41=A\n\x1A\0\0", 8), false), FirstBytesSay::kBinary);
  EXPECT_EQ(say("41=A\n\x1AHello\nthere\n", false), FirstBytesSay::kTable);
  EXPECT_EQ(say("", true), FirstBytesSay::kText);
  EXPECT_EQ(say("NES", true), FirstBytesSay::kText);
}

}  // namespace
}  // namespace h4
