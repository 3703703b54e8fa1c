// Slips in a hand-edited script never change the image in silence: each is
// refused (the file undone) or done with a warning, and the report tells
// where, as an editor counts lines.

#include <gtest/gtest.h>

#include <algorithm>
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
  return test::TableOf({{0x0A, "A"},
                        {0x0B, "B"},
                        {0x0C, "C"},
                        {0x0D, "D"},
                        {0x24, "t"},
                        {0x20, " "},
                        {0x2E, "."},
                        {0x0E, "E"},
                        {0x17, "N"},
                        {0x1D, "T"}});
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

  // As the companion prints them: a failed file's error line first.
  Lines editor;
  if (report.failure) editor.push_back(FailureLine(kName, *report.failure));
  for (const InsertWarning& warning : LoggedWarnings(report)) {
    editor.push_back(WarningEditorLine(kName, warning));
    EXPECT_EQ(WarningLogLine(warning).rfind("Warning: ", 0), 0u);
  }
  EXPECT_EQ(editor, c.editor);

  const auto undone = std::find(c.log.begin(), c.log.end(), kUndone);
  const bool refused = undone != c.log.end();
  EXPECT_EQ(result, refused ? -1 : 0);
  EXPECT_EQ(report.inserted, !refused);
  if (refused) {
    EXPECT_EQ(Differences(rom.Buffers->RomData, before), "") << "a refused file is undone";
    // The failure's own lines, for a frontend that shows them.
    ASSERT_TRUE(report.failure);
    EXPECT_EQ(report.failureLog, Lines(c.log.begin(), undone));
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
                  "not read.",
                  "Warning: line 10: the file ends inside the .TEXT block of line 9: it has no "
                  ".ENDT."},
                 {"script.txt:10:3: warning: a 0x1A byte ends the file here: the bytes after it "
                  "are not read",
                  "script.txt:10:1: warning: the file ends inside the .TEXT block of line 9: it "
                  "has no .ENDT"}},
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
                  "script.txt: warning: the script holds no .TEXT block"}},
        // A .PTRLIST that lost a digit: eleven pointers written far from the
        // bank.
        SlipCase{"PointerListOutsideTheTextBank",
                 ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.PTRLIST = $F067\n" +
                     Repeat(".POINTER _Label_A\n", 11) + "_Label_A:\n.TEXT\nAB\n.ENDT\n",
                 {"Warning: line 4: pointer slots written outside the text bank (0x2C010 to "
                  "0x3000F), at 0xF067 to 0xF07C."},
                 {"script.txt:4:1: warning: pointer slots written outside the text bank "
                  "(0x2C010 to 0x3000F), at 0xF067 to 0xF07C"}},
        SlipCase{"LabelDefinedTwice",
                 kClean + "  _Label_A:\n.TEXT\nC\n.ENDT\n",
                 {"Warning: line 5: label _Label_A is defined again on line 9: the pointers take "
                  "this one."},
                 {"script.txt:5:1: warning: label _Label_A is defined again on line 9: the "
                  "pointers take this one"}},
        SlipCase{"TextDirectiveFromALongerWord",
                 kClean + " .TEXTT\nCD\n.ENDT\n",
                 {"Warning: line 9: '.TEXTT' is read as '.TEXT'."},
                 {"script.txt:9:2: warning: '.TEXTT' is read as '.TEXT'"}},
        // Words the format drops without a word of its own.
        SlipCase{"TextDirectiveWithTextAfterIt",
                 kClean + ".TEXT CD\nAB\n.ENDT\n",
                 {"Warning: line 9: 'CD' after .TEXT is not read: a .TEXT line holds nothing "
                  "else."},
                 {"script.txt:9:7: warning: 'CD' after .TEXT is not read: a .TEXT line holds "
                  "nothing else"}},
        SlipCase{"EndtWithTextAfterIt",
                 kClean + ".TEXT\nAB\n  .ENDT  C D\n",
                 {"Warning: line 11: 'C D' after .ENDT is not read: a .ENDT line holds nothing "
                  "else."},
                 {"script.txt:11:10: warning: 'C D' after .ENDT is not read: a .ENDT line holds "
                  "nothing else"}},
        SlipCase{"EndtWithARemarkAfterIt", kClean + ".TEXT\nAB\n.ENDT ; the end\n", {}, {}},
        SlipCase{"TextLineReadAsALabel",
                 kClean + ".TEXT\nAB\n_label_x CD\n.ENDT\n",
                 {"Warning: line 11: this line of the block begins with '_Label_' and is read as "
                  "a label: its text is not written."},
                 {"script.txt:11:1: warning: this line of the block begins with '_Label_' and is "
                  "read as a label: its text is not written"}},
        // A label alone before the next .TEXT is that string's label.
        SlipCase{"LabelBeforeTheNextBlockInsideABlock",
                 kClean + ".TEXT\nAB\n_Label_B:\n\n.TEXT\nC\n.ENDT\n",
                 {},
                 {}},
        SlipCase{"BlankAtALineEndJoinsTwoWords",
                 kClean + ".TEXT\nAB. \n\nCD\n.ENDT\n",
                 {"Warning: line 10: the blank at the end of line 10 is dropped: the lines join "
                  "as 'AB.CD'."},
                 {"script.txt:10:4: warning: the blank at the end of line 10 is dropped: the "
                  "lines join as 'AB.CD'"}},
        SlipCase{"BlankAtALineEndBeforeARawCode", kClean + ".TEXT\nAB \n[$40]\n.ENDT\n", {}, {}},
        SlipCase{"SecondPointerListGoesOnCounting",
                 ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.PTRLIST = $2F067\n"
                 ".POINTER _Label_A\n.PTRLIST = $2F100\n.POINTER _Label_A\n_Label_A:\n.TEXT\nAB\n"
                 ".ENDT\n",
                 {"Warning: line 5: the pointers of this .PTRLIST go on counting after the file's "
                  "1 pointer before it: its first pointer takes slot 0x2F102, not 0x2F100."},
                 {"script.txt:5:1: warning: the pointers of this .PTRLIST go on counting after "
                  "the file's 1 pointer before it: its first pointer takes slot 0x2F102, not "
                  "0x2F100"}},
        SlipCase{"PointerDirectiveRunIntoItsName",
                 kClean + ".POINTER_Label_A\n",
                 {"Warning: line 9: '.POINTER_Label_A' is read as '.POINTER'.",
                  "Warning: line 9: no label '.POINTER_Label_A' in this file: pointer slot "
                  "0x2F069 keeps its bytes."},
                 {"script.txt:9:1: warning: '.POINTER_Label_A' is read as '.POINTER'",
                  "script.txt:9:1: warning: no label '.POINTER_Label_A' in this file: pointer "
                  "slot 0x2F069 keeps its bytes"}},
        SlipCase{"DirectiveWithItsValueAfterAnEqualsSign", kClean + ".PTRLIST=$2F067\n", {}, {}},
        SlipCase{"FileEndsInsideABlock",
                 kClean + ".TEXT\nCD\n",
                 {"Warning: line 10: the file ends inside the .TEXT block of line 9: it has no "
                  ".ENDT."},
                 {"script.txt:10:1: warning: the file ends inside the .TEXT block of line 9: it "
                  "has no .ENDT"}},
        // Editors show a lone CR as a line break; the insertion reads one
        // line, so the block is never closed.
        SlipCase{"LoneCarriageReturnInATextLine",
                 kClean + ".TEXT\nAB\r.ENDT\n",
                 {"Warning: line 10: a carriage return without a line feed: editors show a line "
                  "break here, but the insertion reads the two parts as one line.",
                  "Warning: line 10: the file ends inside the .TEXT block of line 9: it has no "
                  ".ENDT."},
                 {"script.txt:10:3: warning: a carriage return without a line feed: editors "
                  "show a line break here, but the insertion reads the two parts as one line",
                  "script.txt:10:1: warning: the file ends inside the .TEXT block of line 9: it "
                  "has no .ENDT"}},
        SlipCase{"LoneCarriageReturnInAComment",
                 kClean + "; note\r.TEXT\n",
                 {"Warning: line 9: a carriage return without a line feed: editors show a line "
                  "break here, but the insertion reads the two parts as one line."},
                 {"script.txt:9:7: warning: a carriage return without a line feed: editors show "
                  "a line break here, but the insertion reads the two parts as one line"}},
        SlipCase{"CarriageReturnsBeforeALineFeedEndTheLine",
                 kClean + ".TEXT\r\r\nAB \r\n.ENDT\r",
                 {},
                 {}},
        SlipCase{"NulBytesAtTheEndsOfATextLine",
                 kClean + ".TEXT\n" + std::string("\0AB\0\n", 5) + ".ENDT\n",
                 {"Warning: line 10: NUL bytes at the start or end of the line are dropped: write "
                  "a zero byte as [$00]."},
                 {"script.txt:10:1: warning: NUL bytes at the start or end of the line are "
                  "dropped: write a zero byte as [$00]"}},
        SlipCase{"StartTextMovesBackOverTheFilesStrings",
                 ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\nABCD\n.ENDT\n"
                 ".START-TEXT = $2F07F\n.TEXT\nCC\n.ENDT\n",
                 {"Warning: line 6: this .START-TEXT moves back over strings the file already "
                  "wrote: the strings after it overwrite 0x2F07F to 0x2F081."},
                 {"script.txt:6:1: warning: this .START-TEXT moves back over strings the file "
                  "already wrote: the strings after it overwrite 0x2F07F to 0x2F081"}},
        SlipCase{"StartTextsThatWriteBesideTheStrings",
                 ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\nABCD\n.ENDT\n"
                 ".START-TEXT = $2F082\n.TEXT\nCC\n.ENDT\n.START-TEXT = $2F07A\n.TEXT\nA\n.ENDT\n",
                 {},
                 {}},
        // A line of 261 characters: the read ends after its 254th, a blank,
        // which trimming then drops.
        SlipCase{"LongLineSplitDropsABlank",
                 kClean + ".TEXT\n" + Repeat("[$0A]", 50) + "ABC DDDDDDD\n.ENDT\n",
                 {"Warning: line 10: the line is longer than 254 characters and is read in "
                  "pieces: the split before column 255 drops a blank."},
                 {"script.txt:10:254: warning: the line is longer than 254 characters and is "
                  "read in pieces: the split before column 255 drops a blank"}},
        SlipCase{"LongLineSplitAtTheBlanksThatEndIt",
                 kClean + ".TEXT\n" + Repeat("[$0A]", 50) + "ABC      \n.ENDT\n",
                 {},
                 {}},
        // The split cuts a raw code: the first piece ends in "[$", the second
        // begins with "41]", which the table cannot encode.
        SlipCase{"LongLineSplitCutsARawCode",
                 kClean + ".TEXT\n" + Repeat("[$0A]", 50) + "AB[$41]C\n.ENDT\n",
                 {"Insertion Error: 'STRING [41]C]'.", "No match for for character '4'.", kUndone,
                  "Warning: line 10: '[$' is not a raw code '[$HH]': it writes the byte 00 in "
                  "place of these characters.",
                  "Warning: line 10: the line is longer than 254 characters and is read in "
                  "pieces: the split before column 255 cuts '[$41]' apart."},
                 {"script.txt:10:255: error: no table entry for the character '4' (byte 34)",
                  "script.txt:10:253: warning: '[$' is not a raw code '[$HH]': it writes the byte "
                  "00 in place of these characters",
                  "script.txt:10:253: warning: the line is longer than 254 characters and is "
                  "read in pieces: the split before column 255 cuts '[$41]' apart"}},
        SlipCase{"LongLineSplitBetweenTwoTurns",
                 kClean + ".TEXT\n" + Repeat("[$0A]", 50) + "ABCD[$41]C\n.ENDT\n",
                 {},
                 {}},
        // The split cuts a UTF-8 character: its first byte ends the first
        // piece, which fails there; the split is why.
        SlipCase{"LongLineSplitCutsAUtf8Character",
                 kClean + ".TEXT\n" + Repeat("[$0A]", 50) + "ABC\xC3\xA9" + "D\n.ENDT\n",
                 {"Insertion Error: 'STRING [" + Repeat("[$0A]", 50) + "ABC\xC3]'.",
                  "No match for for character '\xC3'.", kUndone,
                  "Warning: line 10: the line is longer than 254 characters and is read in "
                  "pieces: the split before column 255 cuts '\xC3\xA9' apart."},
                 {"script.txt:10:254: error: a UTF-8 character cut short (byte C3): the bytes "
                  "that end it are not on this line",
                  "script.txt:10:254: warning: the line is longer than 254 characters and is "
                  "read in pieces: the split before column 255 cuts '\xC3\xA9' apart"}},
        SlipCase{"LongLineSplitMakesItsRestADirective",
                 kClean + ".TEXT\n" + Repeat("[$0A]", 50) + "ABCD.ENDT\n",
                 {"Warning: line 10: the line is longer than 254 characters and is read in "
                  "pieces: the split before column 255 makes the rest a .ENDT line."},
                 {"script.txt:10:255: warning: the line is longer than 254 characters and is "
                  "read in pieces: the split before column 255 makes the rest a .ENDT line"}},
        // A failed file changed nothing, but how a line before its failure
        // was read may be why it failed: a loose "[$" swallowed the "[".
        SlipCase{
            "FailedFileShowsItsReadingWarningsAfterItsError",
            kClean + ".TEXT\n[$]B[$41]\n.ENDT\n.POINTER _Label_Z\n",
            {"Insertion Error: 'STRING [[$]B[$41]]'.", "No match for for character '$'.", kUndone,
             "Warning: line 10: '[$]B[' is not a raw code '[$HH]': it writes the byte 00 in "
             "place of these characters."},
            {"script.txt:10:6: error: no table entry for the character '$' (byte 24)",
             "script.txt:10:1: warning: '[$]B[' is not a raw code '[$HH]': it writes the "
             "byte 00 in place of these characters"}},
        // -1 stands for no .START-TEXT, as the Log says; the failure says what
        // it is.
        SlipCase{"StartTextOfMinusOne",
                 ".START-TEXT = $FFFFFFFF\n.END-TEXT = $2FC50\n.TEXT\nAB\n.ENDT\n",
                 {"File Write Request: No STARTING offse declared for insertion.", kUndone},
                 {"script.txt:3:1: error: write position -0x1 outside the ROM image (262160 "
                  "bytes)"}}),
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
// are in the report, but those after the failure stay out of the Log.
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
  const RoomMeasure one =
      MeasureRoom(rom, table, index, std::nullopt, kClean + ".TEXT\n[$4]t\n.ENDT\n");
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
        // As in a script: a 0x1A byte ends the file, and the entries after
        // it are lost; said where it stands. One at the very end loses
        // nothing.
        TableCase{"EndMarkCutsTheTable",
                  std::string("41=A\n42=B\x1A\n43=C\n"),
                  {"Warning: line 2: a 0x1A byte ends the file here: the bytes after it are not "
                   "read."},
                  {{2, 5, "a 0x1A byte ends the file here: the bytes after it are not read"}}},
        TableCase{"EndMarkAtTheEnd", std::string("41=A\n42=B\n\x1A"), {}, {}},
        TableCase{"Empty",
                  "",
                  {"Warning: the table holds no entries."},
                  {{0, 0, "the table holds no entries"}}},
        TableCase{"IndexNotHexRedefinesEntry00",
                  "00=x\nG0=ZZZ\n",
                  {"Warning: line 1: entry 00 is defined again on line 2: the table takes this "
                   "one.",
                   "Warning: line 2: index 'G0' is not two hexadecimal digits: it is read as "
                   "entry 00."},
                  {{1, 1, "entry 00 is defined again on line 2: the table takes this one"},
                   {2, 1, "index 'G0' is not two hexadecimal digits: it is read as entry 00"}}},
        TableCase{"IndexDefinedAgain",
                  "41=A\n42=B\n# B is better\n42=C\n",
                  {"Warning: line 2: entry 42 is defined again on line 4: the table takes this "
                   "one."},
                  {{2, 1, "entry 42 is defined again on line 4: the table takes this one"}}},
        // A single character after a longer text: DecodeTable takes it, but
        // EncodeTable keeps the longer one, which the insertion still writes.
        TableCase{"IndexDefinedAgainKeepsItsLongerText",
                  "41=ab\n41=c\n",
                  {"Warning: line 1: entry 41 is defined again on line 2: the table takes this "
                   "one; the insertion still writes 41 for 'ab' (line 1)."},
                  {{1, 1,
                    "entry 41 is defined again on line 2: the table takes this one; the "
                    "insertion still writes 41 for 'ab' (line 1)"}}},
        TableCase{"TextOfALowerIndex",
                  "0B=A\n50=A\n",
                  {"Warning: line 2: text 'A' is also entry 0B on line 1: the insertion writes "
                   "0B for it, never 50."},
                  {{2, 1,
                    "text 'A' is also entry 0B on line 1: the insertion writes 0B for it, never "
                    "50"}}},
        // Told at the entry that is never written, whatever the order of the
        // lines.
        TableCase{"LongTextOfALowerIndexOnALaterLine",
                  "90=the\n10=the\n",
                  {"Warning: line 1: text 'the' is also entry 10 on line 2: the insertion writes "
                   "10 for it, never 90."},
                  {{1, 1,
                    "text 'the' is also entry 10 on line 2: the insertion writes 10 for it, "
                    "never 90"}}},
        TableCase{"BracketedTextInOtherLetterCase",
                  "80=[Name]\n81=[NAME]\n",
                  {"Warning: line 2: text '[NAME]' is entry 80 on line 1 in other letter case: "
                   "the insertion writes 80 for it, never 81."},
                  {{2, 1,
                    "text '[NAME]' is entry 80 on line 1 in other letter case: the insertion "
                    "writes 80 for it, never 81"}}},
        TableCase{"SameLettersInOtherCaseUnbracketed", "80=Name\n81=NAME\n", {}, {}},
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
