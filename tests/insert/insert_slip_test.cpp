// Slips in a hand-edited script never change the image in silence: each is
// refused (the file undone) or done with a warning, and the report tells
// where, as an editor counts lines.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/file_warning.h"
#include "insert/insert_failure.h"
#include "insert/room_meter.h"
#include "insert/script_inserter.h"
#include "support/case_name.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"
#include "table/char_table.h"

namespace h4 {
namespace {

using test::ScriptedWindow;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

constexpr std::int32_t kImageSize = 0x40010;
constexpr char kName[] = "script.txt";
constexpr char kRevise[] = "              Revise the script and try again. ";
constexpr char kUndone[] = "       Changes from this file were undone.";
constexpr std::size_t kRegion = 0x2F07D;

// A pattern everywhere, and from the text region on five strings back to back
// of lengths 2, 0, 3, 1 and 1, so that empty blocks have text to empty.
Bytes Canvas() {
  Bytes image(kImageSize);
  for (std::size_t i = 0; i < image.size(); ++i) {
    image[i] = static_cast<std::uint8_t>(i * 7 + i / 256 + 0x33);
  }
  std::size_t at = kRegion;
  for (const std::uint8_t length : {2, 0, 3, 1, 1}) {
    image[at] = length;
    at += 1u + length;
  }
  return image;
}

CharTable Table() {
  return test::TableOf({{0x0A, "A"}, {0x0B, "B"}, {0x0C, "C"}, {0x0D, "D"}, {0x24, "t"}});
}

// Every offset at which the images differ, in hex; empty when equal.
std::string Differences(const Bytes& actual, const Bytes& expected) {
  std::string out;
  int shown = 0;
  for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
    if (actual[i] == expected[i]) continue;
    if (++shown > 16) return out + "...\n";
    char line[64];
    std::snprintf(line, sizeof line, "0x%05zX: %02X, was %02X\n", i, actual[i], expected[i]);
    out += line;
  }
  return out;
}

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// Lines 1 to 8: a region, a pointer and its label, one string.
const std::string kClean =
    ".START-TEXT = $2F07D\n"
    ".END-TEXT = $2FC50\n"
    ".PTRLIST = $2F067\n"
    ".POINTER _Label_A\n"
    "_Label_A:\n"
    ".TEXT\n"
    "AB[$40]\n"
    ".ENDT\n";

struct SlipCase {
  const char* name;
  std::string script;
  // The Log's lines after the "Inserting" line.
  Lines log;
  // What the companion prints after them: the failure's line, or one line
  // per warning.
  Lines editor;
};

void PrintTo(const SlipCase& c, std::ostream* os) { *os << c.name; }

// The bracketed number counts one more than the lines read, as for every
// Insert Error.
Lines Refused(int bracket, const std::string& reason) {
  return {"[" + std::to_string(bracket) + "] Insert Error: " + reason, kRevise, kUndone};
}

class SlipTest : public testing::TestWithParam<SlipCase> {};

TEST_P(SlipTest, RefusedOrWarnedWithItsPlace) {
  const SlipCase& c = GetParam();
  RomImage rom = test::LoadedImage(Canvas());
  const Bytes before = rom.Buffers->RomData;
  ScriptedWindow window;
  InsertFileReport report;
  std::optional<std::int32_t> PtrListOffset;
  const int result =
      InsertScriptText(rom, EncodeIndex(Table()), PtrListOffset, kName, c.script, window, report);

  Lines log{"Inserting 'script.txt'."};
  log.insert(log.end(), c.log.begin(), c.log.end());
  EXPECT_EQ(window.LogLines(), log);

  Lines editor;
  if (report.failure) editor.push_back(FailureLine(kName, *report.failure));
  if (report.inserted) {
    for (const InsertWarning& warning : report.warnings) {
      editor.push_back(WarningEditorLine(kName, warning));
      EXPECT_EQ(WarningLogLine(warning).rfind("Warning: ", 0), 0u);
    }
  }
  EXPECT_EQ(editor, c.editor);

  const bool refused = !c.log.empty() && c.log.back() == kUndone;
  EXPECT_EQ(result, refused ? -1 : 0);
  EXPECT_EQ(report.inserted, !refused);
  if (refused) {
    EXPECT_EQ(Differences(rom.Buffers->RomData, before), "") << "a refused file is undone";
    // The failure's own lines, for a frontend that shows them.
    ASSERT_TRUE(report.failure);
    EXPECT_EQ(report.failureLog, Lines(c.log.begin(), c.log.end() - 1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SlipTest,
    testing::Values(
        SlipCase{"CleanScript", kClean, {}, {}},
        SlipCase{"CleanScriptEndingInAnEndMark", kClean + "\x1A", {}, {}},
        // Refused: a write into the iNES header.
        SlipCase{"StartTextWithoutDollarReadsAsTwo",
                 ".START-TEXT = 2F07D\n.END-TEXT = $2FC50\n.TEXT\nAB\n.ENDT\n",
                 Refused(4, "Write position inside the iNES header."),
                 {"script.txt:3:1: error: write position 0x2 inside the iNES header (the image's "
                  "first 16 bytes)"}},
        SlipCase{"BareStartTextReadsAsZero",
                 ".START-TEXT\n.END-TEXT = $2FC50\n  .TEXT\nAB\n.ENDT\n",
                 Refused(4, "Write position inside the iNES header."),
                 {"script.txt:3:3: error: write position 0x0 inside the iNES header (the image's "
                  "first 16 bytes)"}},
        SlipCase{"TextMovedIntoTheHeaderInsideABlock",
                 ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\nA\n.START-TEXT = 5\nBC\n",
                 Refused(7, "Write position inside the iNES header."),
                 {"script.txt:6:1: error: write position 0x5 inside the iNES header (the image's "
                  "first 16 bytes)"}},
        SlipCase{"PointerSlotInTheHeader",
                 ".PTRLIST = 4\n.POINTER _Label_A\n",
                 Refused(3, "Pointer slot inside the iNES header."),
                 {"script.txt:2:1: error: pointer slot 0x4 inside the iNES header (the image's "
                  "first 16 bytes)"}},
        // Refused: a twelfth pointer lands on the first string.
        SlipCase{"TwelfthPointerOverwritesTheFirstString",
                 ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.PTRLIST = $2F067\n" +
                     Repeat(".POINTER _Label_A\n", 12) + "_Label_A:\n.TEXT\nABCD\n.ENDT\n",
                 Refused(16, "Pointer slot inside the strings of this file."),
                 {"script.txt:15:1: error: pointer slot 0x2F07D inside a string this file "
                  "wrote (0x2F07D to 0x2F081)"}},
        // Warned: done as the script says.
        SlipCase{"StringsPastTheTextBank",
                 ".START-TEXT = $3000C\n.END-TEXT = $0x40000\n.TEXT\nABCDABCD\n.ENDT\n",
                 {"Warning: line 3: strings written outside the text bank (0x2C010 to 0x3000F), "
                  "at 0x30010 to 0x30014."},
                 {"script.txt:3:1: warning: strings written outside the text bank (0x2C010 to "
                  "0x3000F), at 0x30010 to 0x30014"}},
        SlipCase{"MisspeltPointerName",
                 ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.PTRLIST = $2F067\n"
                 ".POINTER _Label_A\n  .POINTER _Lable_A\n_Label_A:\n.TEXT\nAB\n.ENDT\n",
                 {"Warning: line 5: no label '_Lable_A' in this file: pointer slot 0x2F069 keeps "
                  "its bytes."},
                 {"script.txt:5:3: warning: no label '_Lable_A' in this file: pointer slot "
                  "0x2F069 keeps its bytes"}},
        SlipCase{"EndMarkCutsTheFileShort",
                 kClean + "\x1A\n.TEXT\nCD\n.ENDT\n",
                 {"Warning: line 9: a 0x1A byte ends the file here: the bytes after it are not "
                  "read."},
                 {"script.txt:9:1: warning: a 0x1A byte ends the file here: the bytes after it "
                  "are not read"}},
        SlipCase{"EndMarkInsideALine",
                 kClean + ".TEXT\nAB\x1A"
                          "CD\n.ENDT\n",
                 {"Warning: line 10: a 0x1A byte ends the file here: the bytes after it are "
                  "not read."},
                 {"script.txt:10:3: warning: a 0x1A byte ends the file here: the bytes after it "
                  "are not read"}},
        SlipCase{"RawCodeWithoutDigits",
                 kClean + ".TEXT\nA[$ZZ]B\n.ENDT\n",
                 {"Warning: line 10: '[$ZZ]' is not a raw code '[$HH]': it writes the byte 00 in "
                  "place of these characters."},
                 {"script.txt:10:2: warning: '[$ZZ]' is not a raw code '[$HH]': it writes the "
                  "byte 00 in place of these characters"}},
        SlipCase{"RawCodeOfOneDigitSwallowsACharacter",
                 kClean + ".TEXT\n[$4]tt\n.ENDT\n",
                 {"Warning: line 10: '[$4]t' is not a raw code '[$HH]': it writes the byte 04 in "
                  "place of these characters."},
                 {"script.txt:10:1: warning: '[$4]t' is not a raw code '[$HH]': it writes the "
                  "byte 04 in place of these characters"}},
        SlipCase{"RawCodeCutByTheLineEnd",
                 kClean + ".TEXT\nAB[$\n.ENDT\n",
                 {"Warning: line 10: '[$' is not a raw code '[$HH]': it writes the byte 00 in "
                  "place of these characters."},
                 {"script.txt:10:3: warning: '[$' is not a raw code '[$HH]': it writes the byte "
                  "00 in place of these characters"}},
        SlipCase{"EmptyBlocksEmptyStringsOfTheImage",
                 ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n" + Repeat(".TEXT\n.ENDT\n", 5),
                 {"Warning: line 3: 4 strings of the image written empty by empty blocks (lines "
                  "3, 7, 9 and 1 more)."},
                 {"script.txt:3:1: warning: 4 strings of the image written empty by empty "
                  "blocks (lines 3, 7, 9 and 1 more)"}},
        SlipCase{"OneEmptyBlock",
                 ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\n\n.ENDT\n",
                 {"Warning: line 3: 1 string of the image written empty by empty blocks (line "
                  "3)."},
                 {"script.txt:3:1: warning: 1 string of the image written empty by empty "
                  "blocks (line 3)"}},
        SlipCase{"NoTextBlock",
                 ".PTRLIST = $2F067\n; nothing else\n",
                 {"Warning: the script holds no .TEXT block."},
                 {"script.txt: warning: the script holds no .TEXT block"}},
        // Warnings come in the order of their lines, the whole file's last.
        SlipCase{"SeveralWarningsInLineOrder",
                 ".PTRLIST = $2F067\n.POINTER _Label_X\n\x1A.TEXT\n",
                 {"Warning: line 2: no label '_Label_X' in this file: pointer slot 0x2F067 keeps "
                  "its bytes.",
                  "Warning: line 3: a 0x1A byte ends the file here: the bytes after it are not "
                  "read.",
                  "Warning: the script holds no .TEXT block."},
                 {"script.txt:2:1: warning: no label '_Label_X' in this file: pointer slot "
                  "0x2F067 keeps its bytes",
                  "script.txt:3:1: warning: a 0x1A byte ends the file here: the bytes after it "
                  "are not read",
                  "script.txt: warning: the script holds no .TEXT block"}}),
    test::CaseName());

// A warning is about what the file did: the pointer without a label keeps
// its slot, and the rest of the file is written.
TEST(SlipTest, WarnedFileIsWrittenAsTheScriptSays) {
  RomImage rom = test::LoadedImage(Canvas());
  const Bytes before = rom.Buffers->RomData;
  ScriptedWindow window;
  InsertFileReport report;
  std::optional<std::int32_t> PtrListOffset;
  const std::string script = kClean + ".POINTER _Lable_A\n.TEXT\n[$4]tt\n.ENDT\n";
  ASSERT_EQ(
      InsertScriptText(rom, EncodeIndex(Table()), PtrListOffset, kName, script, window, report), 0);
  const Bytes& data = rom.Buffers->RomData;
  EXPECT_EQ(data[0x2F067], 0x6D);  // _Label_A: 0xB06D
  EXPECT_EQ(data[0x2F068], 0xB0);
  EXPECT_EQ(data[0x2F069], before[0x2F069]) << "a pointer without its label keeps its bytes";
  EXPECT_EQ(data[0x2F06A], before[0x2F06A]);
  // The second string: one byte 04 (the "t" swallowed), then the second t.
  EXPECT_EQ(data[0x2F081], 2);
  EXPECT_EQ(data[0x2F082], 0x04);
  EXPECT_EQ(data[0x2F083], 0x24);
  EXPECT_EQ(report.warnings.size(), 2u);
}

// A failed file is still measured to its end, in the same walk: its warnings
// are in the report, but the Log tells only the failure.
TEST(SlipTest, FailedFileKeepsItsWarningsOutOfTheLog) {
  RomImage rom = test::LoadedImage(Canvas());
  ScriptedWindow window;
  InsertFileReport report;
  std::optional<std::int32_t> PtrListOffset;
  const std::string script =
      ".START-TEXT = $2F07D\n.END-TEXT = $2F080\n.TEXT\nABCD\n.ENDT\n.TEXT\nA[$Z]\n.ENDT\n";
  ASSERT_EQ(
      InsertScriptText(rom, EncodeIndex(Table()), PtrListOffset, kName, script, window, report),
      -1);
  for (const std::string& line : window.LogLines()) EXPECT_NE(line.rfind("Warning: ", 0), 0u);
  ASSERT_EQ(report.warnings.size(), 1u);
  EXPECT_EQ(report.warnings[0].kind, InsertWarningKind::kLooseRawCode);
  EXPECT_EQ(report.warnings[0].line, 7);
  EXPECT_EQ(report.warnings[0].column, 2);
  // Measured past the failure: 1 + 4 bytes, then 1 + 2.
  EXPECT_EQ(report.HighestWritePos, 0x2F07D + 8);
}

// The dry run of the room meter finds the same warnings, and says how many.
TEST(SlipTest, RoomMeterCountsTheWarnings) {
  const RomImage rom = test::LoadedImage(Canvas());
  CharTable table = Table();
  table.TablePath = "/t.tbl";
  const EncodeIndex index(table);
  const RoomMeasure one = MeasureRoom(rom, table, index, std::nullopt, kClean + ".TEXT\n[$4]t\n");
  EXPECT_EQ(RoomMeterText(one), "Room: 3020 of 3026 bytes left, 1 warning");
  const RoomMeasure none = MeasureRoom(rom, table, index, std::nullopt, kClean);
  EXPECT_EQ(RoomMeterText(none), "Room: 3022 of 3026 bytes left");
}

// --- Table files -------------------------------------------------------------

struct TableCase {
  const char* name;
  std::string text;
  Lines warnings;  // the Log's lines after the success line
  std::vector<FileWarning> found;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class TableSlipTest : public testing::TestWithParam<TableCase> {};

TEST_P(TableSlipTest, LoadsAndWarns) {
  const TableCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.File("game.tbl");
  test::WriteFileText(path, c.text);
  CharTable table;
  ScriptedWindow window;
  std::vector<FileWarning> found{{9, 9, "left from before"}};
  ASSERT_EQ(LoadTableFileFrom(table, window, path, &found), 0);
  Lines log{"Table file '" + path + "' loaded successfully!"};
  log.insert(log.end(), c.warnings.begin(), c.warnings.end());
  EXPECT_EQ(window.LogLines(), log);
  EXPECT_EQ(found, c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TableSlipTest,
    testing::Values(
        TableCase{"Clean", "41=A\n42=B\n", {}, {}},
        TableCase{"Empty",
                  "",
                  {"Warning: the table holds no entries."},
                  {{0, 0, "the table holds no entries"}}},
        TableCase{"IndexNotHexRedefinesEntry00",
                  "00=x\nG0=ZZZ\n",
                  {"Warning: line 2: index 'G0' is not two hexadecimal digits: it is read as "
                   "entry 00."},
                  {{2, 1, "index 'G0' is not two hexadecimal digits: it is read as entry 00"}}},
        TableCase{"IndexOfOneDigit",
                  "41=A\n 1=B\n",
                  {"Warning: line 2: index ' 1' is not two hexadecimal digits: it is read as "
                   "entry 01."},
                  {{2, 1, "index ' 1' is not two hexadecimal digits: it is read as entry 01"}}},
        TableCase{"NegativeIndex",
                  "41=A\n-1=B\n",
                  {"Warning: line 2: index '-1' is not two hexadecimal digits: the line makes "
                   "no entry."},
                  {{2, 1, "index '-1' is not two hexadecimal digits: the line makes no entry"}}}),
    test::CaseName());

}  // namespace
}  // namespace h4
