// Decoding, editing and inserting as a closed cycle, through the commands the
// window's menu runs.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/program.h"
#include "decode/decode_command.h"
#include "insert/insert_command.h"
#include "rom/rom_commands.h"
#include "support/cycle_fixture.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"
#include "table/char_table.h"

namespace h4 {
namespace {

using test::ScriptedWindow;
using test::TempDir;
using Lines = std::vector<std::string>;

// Runs decoding, editing, insertion and saving through the menu commands, with a scripted window
// standing in for the user. One test edits the decoded script, inserts it, saves the image and
// decodes the saved file again. The other inserts the untouched template and checks the write
// position and a moved pointer. The image, table and pointer list offset pass from command to
// command, so the ROM and table must be loaded before decoding.
TEST(FullCycle, DecodeFillInsertSaveAndDecodeAgain) {
  TempDir dir;
  const std::string romPath = dir.File("game.nes");
  const std::string tablePath = dir.File("game.tbl");
  const std::string scriptPath = dir.File("script.txt");
  test::WriteFileBytes(romPath, test::SampleBankImage());
  test::WriteFileText(tablePath, test::SampleBankTableFile());

  ScriptedWindow window;
  RomImage rom;
  CharTable table;
  std::optional<std::int32_t> PtrListOffset;
  // The ROM path comes first because opening the ROM asks before loading the table does.
  window.openAnswers = {romPath, tablePath};
  OpenRomFileCommand(rom, window);
  ASSERT_EQ(LoadTableFile(table, window), 0);
  const std::optional<std::string> script = DecodeTextCommand(rom, table, window);
  ASSERT_TRUE(script.has_value());

  test::WriteFileText(scriptPath, test::FillSampleBlocks(*script));
  window.openManyAnswers.push_back(Lines{scriptPath});
  // A result of 0 still allows warnings: the log checked below holds one about a string written
  // empty.
  EXPECT_EQ(InsertTextCommand(rom, table, PtrListOffset, window).result, 0);
  EXPECT_TRUE(rom.RomModified);
  window.yesNoAnswers.push_back(true);
  SaveRomFileCommand(rom, window);

  EXPECT_EQ(window.LogLines(), (Lines{"'" + romPath + "' loaded successfully!", kProcessCompleted,
                                      "Table file '" + tablePath + "' loaded successfully!",
                                      "Inserting '" + scriptPath + "'.",
                                      "Warning: line 49: 1 string of the image written empty by "
                                      "empty blocks (line 49).",
                                      kProcessCompleted, "ROM data was saved to 'game.nes'.",
                                      NowHoldsTranslationLine(romPath), kProcessCompleted}));
  // This reads the file on disk, so it checks what was saved and not just the buffers in memory.
  EXPECT_EQ(test::FilledSampleImageDifferences(test::ReadFileBytes(romPath)), "");

  // A fresh start of the program on the saved file.
  ScriptedWindow again;
  // Only the table carries over from the first session; the text decoded here can come only from
  // the saved file.
  RomImage reloaded;
  again.openAnswers = {romPath};
  OpenRomFileCommand(reloaded, again);
  const std::optional<std::string> decoded = DecodeTextCommand(reloaded, table, again);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(test::FilledSampleTemplateDifferences(*decoded), "");
}

// The unchanged template inserts back: its empty blocks make every string
// empty, and the strings keep their pointers.
TEST(FullCycle, UnchangedTemplateInsertsBack) {
  TempDir dir;
  const std::string scriptPath = dir.File("script.txt");
  RomImage rom = test::LoadedImage(test::SampleBankImage());
  CharTable table = test::SampleBankTable();
  ScriptedWindow window;
  const std::optional<std::string> script = DecodeTextCommand(rom, table, window);
  ASSERT_TRUE(script.has_value());
  test::WriteFileText(scriptPath, *script);

  std::optional<std::int32_t> PtrListOffset;
  window.openManyAnswers.push_back(Lines{scriptPath});
  const InsertOutcome outcome = InsertTextCommand(rom, table, PtrListOffset, window);
  EXPECT_EQ(outcome.result, 0);
  const std::vector<InsertFileReport>& reports = outcome.reports;
  ASSERT_EQ(reports.size(), 1u);
  // One length byte per string of the region: 3 + 0xBC40 - 0xB076.
  EXPECT_EQ(reports[0].strings.size(), 3021u);
  // The region starts at file offset 0x2F07D, CPU 0xB06D. With each string cut to its length byte,
  // 3021 (0xBCD) bytes are written, so the position ends just past them at 0x2FC4A.
  EXPECT_EQ(reports[0].HighestWritePos, 0x2F07D + 3021);
  const std::vector<std::uint8_t>& data = rom.Buffers->RomData;
  // Pointer 1 named the third string, now at 0xB06F.
  EXPECT_EQ(data[0x2F069], 0x6F);
  // Pointers are stored low byte first, so 0x6F then 0xB0 reads as 0xB06F: two one-byte strings
  // past 0xB06D.
  EXPECT_EQ(data[0x2F06A], 0xB0);
}

}  // namespace
}  // namespace h4
