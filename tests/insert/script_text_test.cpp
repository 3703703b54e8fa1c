// The insertion of a script held in memory against the insertion of the same
// bytes from a file, and where each failure is as an editor counts lines.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "insert/insert_failure.h"
#include "insert/script_inserter.h"
#include "support/case_name.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"

namespace h4 {

// Lies in h4, outside the unnamed namespace, because GoogleTest finds PrintTo by
// argument-dependent lookup in the namespace of the printed type. It is used when a comparison of
// two reports fails; laterFailures and failureLog are not part of the output.
void PrintTo(const InsertFileReport& r, std::ostream* os) {
  *os << "{path " << r.path << ", opened " << r.opened << ", inserted " << r.inserted << ", start "
      << r.StartOffset << ", end " << r.EndOffset << ", highest " << r.HighestWritePos
      << ", strings [";
  for (const InsertedString& s : r.strings) {
    *os << "{" << s.offset << " len " << s.length << " '" << s.label << "' lines " << s.firstLine
        << ".." << s.lastLine << "}";
  }
  *os << "]";
  // The optional is tested before it is read, since a script that went in whole leaves it empty.
  // The kind is printed as the number of its enumerator.
  if (r.failure) {
    *os << ", failure " << static_cast<int>(r.failure->kind) << " at " << r.failure->line << ":"
        << r.failure->column << " " << r.failure->what;
  }
  *os << "}";
}

namespace {

using test::ScriptedWindow;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// 0x40010 is 262160, the size quoted by the messages about positions outside the image. The last
// valid offset is 0x4000F.
constexpr std::int32_t kImageSize = 0x40010;

// Gives the same bytes on each call, so a later call can stand for the untouched image when a test
// checks what was written or undone.
Bytes Canvas() {
  Bytes image(kImageSize);
  for (std::size_t i = 0; i < image.size(); ++i) {
    // The product i * 7 modulo 256 takes 256 different values before it repeats, and i / 256 adds
    // one more for each block of 256. Offset 0 holds 0x33 and offset 0x100 holds 0x34, so bytes
    // put back into a neighbouring block would show.
    image[i] = static_cast<std::uint8_t>(i * 7 + i / 256 + 0x33);
  }
  return image;
}

// A..D, "ing"; "~" and everything beyond ASCII have no entry.
CharTable Table() {
  // The "ing" entry turns three characters into one byte, so a string's encoded length can be
  // smaller than the number of characters in the script.
  return test::TableOf({{0x0A, "A"}, {0x0B, "B"}, {0x0C, "C"}, {0x0D, "D"}, {0x24, "ing"}});
}

const std::string kRegion = ".START-TEXT = $2F07D\r\n.END-TEXT = $2FC50\r\n";
// A comment line of 300 characters: two reads, one editor line.
const std::string kLongComment = "; " + std::string(298, 'c') + "\r\n";
// "ing" repeated, then "ABCD": 256 characters, two reads, one editor line,
// 88 bytes once encoded.
std::string Ings(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "ing";
  return text;
}
// A read takes at most 254 characters of a line. The 84 repeats fill 252 of them, so the first
// read ends after "AB" and the second brings "CD".
const std::string kLongText = Ings(84) + "ABCD\r\n";

// What one insertion left behind.
struct Outcome {
  int result = 0;
  // A copy of the image's bytes, because the RomImage is local to the function that fills this
  // struct and is gone when it returns.
  Bytes image;
  Lines log;
  InsertFileReport report;
  bool RomModified = false;
  // Handed to the insertion while still empty; a run from memory and a run from a file must leave
  // the same value in it.
  std::optional<std::int32_t> PtrListOffset;
};

// Runs the script through a real file, which has to be written before InsertScriptFile opens it.
// The image and window are made anew here, so a run of FromText on the same script shares nothing
// with this one but the path.
Outcome FromFile(const std::string& script, const std::string& path) {
  test::WriteFileText(path, script);
  RomImage rom = test::LoadedImage(Canvas());
  ScriptedWindow window;
  Outcome out;
  out.result =
      InsertScriptFile(rom, EncodeIndex(Table()), out.PtrListOffset, path, window, out.report);
  out.image = rom.Buffers->RomData;
  out.log = window.LogLines();
  out.RomModified = rom.RomModified;
  return out;
}

// Takes the same steps as FromFile but writes no file. The path is still passed, because the log
// names it, as in "Inserting 's.txt'.".
Outcome FromText(const std::string& script, const std::string& path) {
  RomImage rom = test::LoadedImage(Canvas());
  ScriptedWindow window;
  Outcome out;
  out.result = InsertScriptText(rom, EncodeIndex(Table()), out.PtrListOffset, path, script, window,
                                out.report);
  out.image = rom.Buffers->RomData;
  out.log = window.LogLines();
  out.RomModified = rom.RomModified;
  return out;
}

struct SameCase {
  const char* name;
  std::string script;
  // True when the insertion must return -1 and record a failure, false when it must return 0 and
  // record none.
  bool fails;
};

// GoogleTest prints a parameter through this function; without it the struct would appear in
// messages as a dump of its raw bytes.
void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

class SameInsertionTest : public testing::TestWithParam<SameCase> {};

// Both runs get one path, since the log and the report carry it and both are compared whole.
TEST_P(SameInsertionTest, TextInMemoryAndFileGiveTheSameImageLogAndReport) {
  const SameCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.File("script.txt");
  const Outcome file = FromFile(c.script, path);
  const Outcome text = FromText(c.script, path);

  EXPECT_EQ(file.result, c.fails ? -1 : 0);
  EXPECT_EQ(text.result, file.result);
  // The comparison sits inside EXPECT_TRUE so that a mismatch prints the short message and not the
  // contents of the images.
  EXPECT_TRUE(text.image == file.image) << "the images differ";
  // Keeps two runs that both do nothing from passing as equal: a script that succeeds must change
  // the image. Failing scripts are exempt because their changes are undone, and the empty script
  // because it has nothing to write.
  EXPECT_FALSE(file.image == Canvas() && !c.fails && !c.script.empty())
      << "the script wrote nothing";
  EXPECT_EQ(text.log, file.log);
  EXPECT_EQ(text.report, file.report);
  EXPECT_EQ(text.RomModified, file.RomModified);
  EXPECT_EQ(text.PtrListOffset, file.PtrListOffset);
  EXPECT_EQ(file.report.failure.has_value(), c.fails);
}

// Some cases depend on their numbers. NoRoom has a region of 2 bytes for a string of 5, its length
// byte included. StringTooLong encodes 3 * 88 = 264 bytes where 255 are allowed. "C\0D" is built
// with an explicit length, because a plain literal would end at the zero byte. In
// EndMarkStopsReading the "~" characters would fail if they were read. The last case writes a
// pointer and two strings before its second pointer slot, at 0x4000F, runs over the image's end,
// so there is something to undo.
INSTANTIATE_TEST_SUITE_P(
    Scripts, SameInsertionTest,
    testing::Values(
        SameCase{"Strings",
                 kRegion + ".PTRLIST = $2F067\r\n.POINTER _Label_A\r\n_Label_A:\r\n.TEXT\r\nAB\r\n"
                           "ing\r\n.ENDT\r\n.TEXT\r\n.ENDT\r\n",
                 false},
        SameCase{"LongLinesAndLfOnly",
                 ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n" + kLongComment + ".TEXT\n" +
                     kLongText + ".ENDT\n",
                 false},
        // Everything after 0x1A is never read, in memory too.
        SameCase{"EndMarkStopsReading", kRegion + ".TEXT\r\nAB\x1A~~~\r\n", false},
        SameCase{"ZeroBytesAndLoneCarriageReturns",
                 kRegion + ".TEXT\r\nA\rB\r\n" + std::string("C\0D", 3) + "\r\n", true},
        SameCase{"EmptyScript", "", false},
        SameCase{"NoMatchAfterLongLines",
                 kRegion + kLongComment + ".TEXT\r\n" + kLongText + "AB~\r\n", true},
        SameCase{"NoRoom", ".START-TEXT = $2F07D\r\n.END-TEXT = $2F080\r\n.TEXT\r\nABCD\r\n", true},
        SameCase{"StringTooLong", kRegion + ".TEXT\r\n" + kLongText + kLongText + kLongText, true},
        SameCase{"StrayWord", kRegion + "hello\r\n", true},
        SameCase{"PointerWithoutList", kRegion + ".POINTER _Label_A\r\n", true},
        SameCase{"UndoneAfterPointerAndStrings",
                 kRegion + ".PTRLIST $2F067\r\n.POINTER _Label_A\r\n_Label_A\r\n.TEXT\r\nAB\r\n"
                           ".TEXT\r\nC\r\n.PTRLIST $4000F\r\n.POINTER _Label_B\r\n.TEXT\r\nD\r\n",
                 true}),
    test::CaseName());

// --- Where a failure is -------------------------------------------------------

struct LocationCase {
  const char* name;
  std::string script;
  // The Log's bracketed number counts reads; the location counts line feeds.
  std::string logLine;
  // Lines and columns count from 1, and a column counts bytes of the script, a tab being one: in
  // "\tAB" the B stands in column 3.
  InsertFailure failure;
};

void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }

class FailureLocationTest : public testing::TestWithParam<LocationCase> {};

// Runs the script from memory alone, since SameInsertionTest already holds the file route to the
// same report. No script.txt has to exist.
TEST_P(FailureLocationTest, CountsLinesAsAnEditorDoes) {
  const LocationCase& c = GetParam();
  const Outcome out = FromText(c.script, "script.txt");
  EXPECT_EQ(out.result, -1);
  // Entry 0 is the "Inserting" line and entry 1 the first line about the failure. An assertion, so
  // that a shorter log ends the test before it is indexed.
  ASSERT_GE(out.log.size(), 2u);
  EXPECT_EQ(out.log[1], c.logLine) << "the Log line stays as it was";
  ASSERT_TRUE(out.report.failure.has_value());
  // The kind separates what the log does not: a string before .START-TEXT and a stray word outside
  // a block log the same line, yet give kNoStartingOffset and kOutsideBlock.
  EXPECT_EQ(static_cast<int>(out.report.failure->kind), static_cast<int>(c.failure.kind));
  EXPECT_EQ(out.report.failure->line, c.failure.line);
  // Counted from the start of the line, not of the read. Ings(84) and "AB" fill the first read
  // with 254 characters; two blanks and "CD" come next, so the "~" is in column 259 although the
  // log shows only "CD~A".
  EXPECT_EQ(out.report.failure->column, c.failure.column);
  // Messages about the image quote the refused position. With .START-TEXT at 0x4000F the length
  // byte takes the last byte and the B is refused at 0x40010; with .START-TEXT at 0x40010 the
  // length byte itself is refused, on the .TEXT line.
  EXPECT_EQ(out.report.failure->what, c.failure.what);
}

// Lines 1 to 5, five reads: the region, a long comment and a long text line.
const std::string kLongPrelude = kRegion + kLongComment + ".TEXT\r\n" + kLongText;

// The number in brackets is one more than the count of reads up to the failing one. In
// NoRoomForAnEncodedByte the reads are .START-TEXT, two for the comment, .END-TEXT, .TEXT and the
// text, six in all, so the log says [7] while the editor line is 5. The region there takes 2
// bytes: the length byte and the A fit, the B does not. In StringTooLongInTheSecondRead 255
// letters fit and the 256th fails, hence column 256.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureLocationTest,
    testing::Values(
        // Line 6 is the eighth read.
        LocationCase{
            "NoMatchAfterLongLines",
            kLongPrelude + "  AB~\r\n",
            "Insertion Error: 'STRING [AB~]'.",
            {InsertFailureKind::kNoMatch, 6, 5, "no table entry for the character '~' (byte 7E)"}},
        // The character lies in the second read of its line.
        LocationCase{"NoMatchInTheSecondReadOfALine",
                     kRegion + ".TEXT\r\n" + Ings(84) + "AB  CD~A\r\n",
                     "Insertion Error: 'STRING [CD~A]'.",
                     {InsertFailureKind::kNoMatch, 4, 259,
                      "no table entry for the character '~' (byte 7E)"}},
        LocationCase{"Utf8ScriptWithAsciiTable",
                     kLongPrelude + ".TEXT\r\nAB\xC3\xA9\r\n",
                     "Insertion Error: 'STRING [AB\xC3\xA9]'.",
                     {InsertFailureKind::kNoMatch, 7, 3,
                      "no table entry for the character '\xC3\xA9' (bytes C3 A9); the script is "
                      "UTF-8 text while the table's texts are plain ASCII"}},
        LocationCase{
            "NoRoomForAnEncodedByte",
            ".START-TEXT = $2F07D\r\n" + kLongComment + ".END-TEXT = $2F080\r\n.TEXT\r\n\tAB\r\n",
            "[7] Insert Error: Maximum position reached with data remaining. ",
            {InsertFailureKind::kNoRoom, 5, 3,
             "the text does not fit in the region (.END-TEXT 0x2F080)"}},
        LocationCase{"NoRoomWithoutEndText",
                     ".START-TEXT = $2F07D\r\n" + kLongComment + "   .TEXT\r\n",
                     "[5] Insert Error: Maximum position reached with data remaining. ",
                     {InsertFailureKind::kNoRoom, 3, 4,
                      "no room for the string: the file has no .END-TEXT before this line"}},
        LocationCase{
            "TextBeforeStartText",
            ".END-TEXT = $2FC50\r\n" + kLongComment + " .TEXT\r\n",
            "File Write Request: No STARTING offse declared for insertion.",
            {InsertFailureKind::kNoStartingOffset, 3, 2, "a string before the file's .START-TEXT"}},
        LocationCase{"StrayWordOutsideABlock",
                     kLongPrelude + ".ENDT\r\n  hello\r\n",
                     "File Write Request: No STARTING offse declared for insertion.",
                     {InsertFailureKind::kOutsideBlock, 7, 3,
                      "text outside a .TEXT block (or a misspelt directive)"}},
        LocationCase{
            "StringTooLongInTheSecondRead",
            kRegion + ".TEXT\r\n" + std::string(300, 'A') + "\r\n",
            "[6] Insert Error: String longer than 255 bytes.",
            {InsertFailureKind::kStringTooLong, 4, 256, "the string is longer than 255 bytes"}},
        LocationCase{"LengthByteOutsideTheImage",
                     kLongComment + ".START-TEXT = $40010\r\n.END-TEXT = $50000\r\n.TEXT\r\n",
                     "[6] Insert Error: Write position outside the ROM image.",
                     {InsertFailureKind::kOutsideImage, 4, 1,
                      "write position 0x40010 outside the ROM image (262160 bytes)"}},
        LocationCase{
            "EncodedByteOutsideTheImage",
            ".START-TEXT = $4000F\r\n.END-TEXT = $50000\r\n" + kLongComment + ".TEXT\r\nB\r\n",
            "[7] Insert Error: Write position outside the ROM image.",
            {InsertFailureKind::kOutsideImage, 5, 1,
             "write position 0x40010 outside the ROM image (262160 bytes)"}},
        LocationCase{"PointerWithoutList",
                     kLongComment + kRegion + "\t.POINTER _Label_A\r\n",
                     "[6] Insert Error: No pointer list declared for this pointer.",
                     {InsertFailureKind::kNoPointerList, 4, 2, "a .POINTER before any .PTRLIST"}},
        LocationCase{"PointerSlotOutsideTheImage",
                     kLongComment + ".PTRLIST = $4000F\r\n.POINTER _Label_A\r\n",
                     "[5] Insert Error: Pointer slot outside the ROM image.",
                     {InsertFailureKind::kPointerSlotOutsideImage, 3, 1,
                      "pointer slot 0x4000F outside the ROM image (262160 bytes)"}}),
    test::CaseName());

// What the companion prints for each kind of failure.
TEST(FailureLine, NamesFileLineAndColumnOrTheFileAlone) {
  EXPECT_EQ(FailureLine("scripts/a.txt", {InsertFailureKind::kNoMatch, 12, 7, "what"}),
            "scripts/a.txt:12:7: error: what");
  EXPECT_EQ(FailureLine("none.txt", {InsertFailureKind::kCannotOpen, 0, 0, "could not open"}),
            "none.txt: error: could not open");
}

TEST(InsertScriptFile, FileThatCannotBeOpenedHasNoLine) {
  // Nothing is written to this directory during the test, so none.txt is not there to open.
  test::TempDir dir;
  RomImage rom = test::LoadedImage(Canvas());
  ScriptedWindow window;
  std::optional<std::int32_t> PtrListOffset;
  InsertFileReport report;
  EXPECT_EQ(InsertScriptFile(rom, EncodeIndex(Table()), PtrListOffset, dir.File("none.txt"), window,
                             report),
            -1);
  ASSERT_TRUE(report.failure.has_value());
  EXPECT_EQ(report.failure->kind, InsertFailureKind::kCannotOpen);
  EXPECT_EQ(report.failure->line, 0);
}

// How the table's texts are written decides the note on an unmatched character.
struct EncodingCase {
  const char* name;
  // Pairs of a byte and the text it stands for. The bytes of these texts decide whether the table
  // counts as ASCII, single-byte or UTF-8.
  std::vector<std::pair<std::uint8_t, std::string>> table;
  // Goes on the line after .TEXT and may hold line ends of its own.
  std::string text;
  std::string what;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class NoMatchNoteTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(NoMatchNoteTest, SaysWhenScriptAndTableDisagree) {
  const EncodingCase& c = GetParam();
  RomImage rom = test::LoadedImage(Canvas());
  ScriptedWindow window;
  std::optional<std::int32_t> PtrListOffset;
  InsertFileReport report;
  EXPECT_EQ(InsertScriptText(rom, EncodeIndex(test::TableOf(c.table)), PtrListOffset, "s.txt",
                             kRegion + ".TEXT\r\n" + c.text + "\r\n", window, report),
            -1);
  ASSERT_TRUE(report.failure.has_value());
  EXPECT_EQ(report.failure->what, c.what);
  // In each case the bytes without a match follow an "A" at the start of a line.
  // CutCharacterInAUtf8Script puts them on a second line of text, where the column is again 2.
  EXPECT_EQ(report.failure->column, 2);
}

// A note about the encoding is added only when script and table disagree or a character is broken.
// The byte E9 is shown as C3 A9, its Latin-1 character written in UTF-8. C3 before "(" starts no
// valid sequence, and the table is plain ASCII with no UTF-8 character in the script, so it counts
// as the single byte C3 and is shown the same way. The byte 7F has no visible form, so only its
// code is given.
INSTANTIATE_TEST_SUITE_P(
    Tables, NoMatchNoteTest,
    testing::Values(
        // Latin-1 texts: single bytes.
        EncodingCase{"Utf8ScriptSingleByteTable",
                     {{0x01, "A"}, {0x02, "\xE9"}},
                     "A\xC3\xA9",
                     "no table entry for the character '\xC3\xA9' (bytes C3 A9); the script is "
                     "UTF-8 text while the table's texts are single bytes"},
        EncodingCase{"SingleByteScriptUtf8Table",
                     {{0x01, "A"}, {0x02, "\xC3\xA9"}},
                     "A\xE9",
                     "no table entry for the character '\xC3\xA9' (byte E9); the script is "
                     "single-byte text while the table's texts are UTF-8"},
        EncodingCase{"Utf8ScriptUtf8TableOtherCharacter",
                     {{0x01, "A"}, {0x02, "\xC3\xA9"}},
                     "A\xE2\x82\xAC",
                     "no table entry for the character '\xE2\x82\xAC' (bytes E2 82 AC)"},
        // UTF-8 texts: a byte that is no whole character in a script of
        // UTF-8 characters was cut or mistyped, not written as single bytes.
        EncodingCase{"CutCharacterInAUtf8Script",
                     {{0x01, "A"}, {0x02, "\xC3\xA9"}},
                     "\xC3\xA9\r\nA\xC3",
                     "a broken UTF-8 character (byte C3): the script is UTF-8 text, but these "
                     "bytes are not a whole character (cut short, or written in another "
                     "encoding)"},
        EncodingCase{"LeadByteWithPartOfItsSequence",
                     {{0x01, "A"}, {0x02, "\xC3\xA9"}},
                     "A\xE2\x82",
                     "a broken UTF-8 character (bytes E2 82): the script is UTF-8 text, but these "
                     "bytes are not a whole character (cut short, or written in another "
                     "encoding)"},
        EncodingCase{"BrokenUtf8IsOneByte",
                     {{0x01, "A"}},
                     "A\xC3(",
                     "no table entry for the character '\xC3\x83' (byte C3)"},
        EncodingCase{"ControlCharacterByItsCodeOnly",
                     {{0x01, "A"}},
                     "A\x7F",
                     "no table entry for the character (byte 7F)"}),
    test::CaseName());

// A line of exactly 254 characters ends with its read when nothing of it
// follows (the file's end, or a line end): a lone lead byte that ends it is
// a broken character of this line, not one the split cut short. Only when
// the line goes on do its other bytes lie beyond the split.
struct LongLastLineCase {
  const char* name;
  std::string after;  // what follows the 254 characters
  std::string what;
};

void PrintTo(const LongLastLineCase& c, std::ostream* os) { *os << c.name; }

class LongLastLineTest : public testing::TestWithParam<LongLastLineCase> {};

// The split after 254 characters falls right behind the lead byte, so the message depends on
// whether the same line has more bytes after it.
TEST_P(LongLastLineTest, LeadByteAtItsEndIsBrokenUnlessTheLineGoesOn) {
  const LongLastLineCase& c = GetParam();
  RomImage rom = test::LoadedImage(Canvas());
  ScriptedWindow window;
  std::optional<std::int32_t> PtrListOffset;
  InsertFileReport report;
  // Line 4 holds a UTF-8 character, so the script reads as UTF-8 text.
  const std::string script =
      kRegion + ".TEXT\r\n\xC3\xA9\r\n" + std::string(253, 'A') + "\xC3" + c.after;
  EXPECT_EQ(InsertScriptText(rom, EncodeIndex(test::TableOf({{0x01, "A"}, {0x02, "\xC3\xA9"}})),
                             PtrListOffset, "s.txt", script, window, report),
            -1);
  ASSERT_TRUE(report.failure.has_value());
  EXPECT_EQ(report.failure->what, c.what);
  EXPECT_EQ(report.failure->line, 5);
  // The lead byte follows 253 letters, so it is the last character of the first read.
  EXPECT_EQ(report.failure->column, 254);
}

const std::string kBrokenC3 =
    "a broken UTF-8 character (byte C3): the script is UTF-8 text, but these bytes are not a "
    "whole character (cut short, or written in another encoding)";

// Carriage returns at the end, a line feed or the end mark 0x1A add nothing to the line. In
// EndMark the byte A9 would complete the character, but it lies behind the mark and is never read.
// In LineGoesOn the same byte belongs to the line and comes with the next read, so the character
// is reported as cut short, not broken.
INSTANTIATE_TEST_SUITE_P(
    Ends, LongLastLineTest,
    testing::Values(LongLastLineCase{"FileEnds", "", kBrokenC3},
                    LongLastLineCase{"FileEndsAfterCarriageReturns", "\r\r", kBrokenC3},
                    LongLastLineCase{"EndMark", "\x1A\xA9", kBrokenC3},
                    LongLastLineCase{"LineFeedThenEndOfFile", "\n", kBrokenC3},
                    LongLastLineCase{"AnotherLineFollows", "\r\n.ENDT\r\n", kBrokenC3},
                    LongLastLineCase{"LineGoesOn", "\xA9\r\n.ENDT\r\n",
                                     "a UTF-8 character cut short (byte C3): the bytes that end "
                                     "it are not on this line"}),
    test::CaseName());

// --- A failed file is measured to its end ------------------------------------

TEST(InsertScriptText, FileThatDoesNotFitIsMeasuredToItsEnd) {
  // Room for five bytes (0x2F07D to 0x2F081); the strings need 3 + 5 + 1,
  // the "~" counted as its one byte.
  const std::string script =
      ".START-TEXT = $2F07D\r\n.END-TEXT = $2F083\r\n_Label_x:\r\n.TEXT\r\nBA\r\n.ENDT\r\n"
      ".TEXT\r\nA~B\r\nC\r\n.ENDT\r\n\r\n.TEXT\r\n.ENDT\r\n";
  // The first string takes 0x2F07D to 0x2F07F. The second puts its length byte at 0x2F080 and its
  // A at 0x2F081, which fills the region, so the "~" is the first character without room.
  const Outcome out = FromText(script, "s.txt");
  EXPECT_EQ(out.result, -1);
  EXPECT_TRUE(out.image == Canvas()) << "a failed file is undone";
  EXPECT_EQ(out.log, (Lines{"Inserting 's.txt'.",
                            "[9] Insert Error: Maximum position reached with data remaining. ",
                            "              Revise the script and try again. ",
                            "       Changes from this file were undone."}));
  ASSERT_TRUE(out.report.failure.has_value());
  // Room is tested before matching: the "~" finds no room.
  EXPECT_EQ(out.report.failure->kind, InsertFailureKind::kNoRoom);
  EXPECT_EQ(out.report.failure->line, 8);
  EXPECT_EQ(out.report.failure->column, 2);
  // Ends one past the last byte counted, at 0x2F086, as if the region had no end.
  EXPECT_EQ(out.report.HighestWritePos, 0x2F07D + 3 + 5 + 1);
  // Lengths leave out the length byte, so each string starts at the previous offset plus length
  // plus one: 0x2F080 + 4 + 1 = 0x2F085. The line ranges run from .TEXT to .ENDT, both included.
  const std::vector<InsertedString> strings = {
      {0x2F07D, 2, "_Label_x", 4, 6}, {0x2F080, 4, "", 7, 10}, {0x2F085, 0, "", 12, 13}};
  EXPECT_EQ(out.report.strings, strings);
}

// The insertion stops, logs and undoes at its first failure, as ever; its
// report goes on to the end of the file and names every later one, each
// once: the string too long at its 256th byte, the region overflowing at
// its first byte past the end (and not again), a run of characters without
// a match as one.
TEST(InsertScriptText, FailedFileNamesEveryLaterFailureButLogsOnlyTheFirst) {
  // Two such lines make a string of 400 bytes, past the limit of 255. After "B~~C" a single one
  // gives 204, which stays below it.
  const std::string many(200, 'A');
  const std::string script =
      ".START-TEXT = $2F07D\r\n.END-TEXT = $2F1BE\r\n.TEXT\r\nA~\r\n.ENDT\r\n"
      ".TEXT\r\n" +
      many + "\r\n" + many + "\r\n.ENDT\r\n.TEXT\r\nB~~C\r\n" + many + "\r\n.ENDT\r\n";
  const Outcome out = FromText(script, "s.txt");
  EXPECT_EQ(out.result, -1);
  EXPECT_TRUE(out.image == Canvas()) << "a failed file is undone";
  EXPECT_EQ(out.log, (Lines{"Inserting 's.txt'.", "Insertion Error: 'STRING [A~]'.",
                            "No match for for character '~'.",
                            "       Changes from this file were undone."}));
  ASSERT_TRUE(out.report.failure.has_value());
  EXPECT_EQ(out.report.failure->kind, InsertFailureKind::kNoMatch);
  EXPECT_EQ(out.report.failure->line, 4);
  using Place = std::tuple<InsertFailureKind, std::int64_t, std::int64_t>;
  // Only kind, line and column are compared; the wording of the messages is covered by the tests
  // above.
  std::vector<Place> later;
  for (const InsertFailure& f : out.report.laterFailures)
    later.emplace_back(f.kind, f.line, f.column);
  // The region's last byte is the 320th after .START-TEXT: the second
  // string's 316th byte, on its second line, already runs past it (the
  // first string takes 3 bytes, "~" counted as its one).
  const std::vector<Place> expected = {{InsertFailureKind::kStringTooLong, 8, 56},
                                       {InsertFailureKind::kNoRoom, 8, 117},
                                       {InsertFailureKind::kNoMatch, 11, 2}};
  EXPECT_EQ(later, expected);
  // The report keeps the log's lines about the failure, without the opening "Inserting" line and
  // the closing line about the undone changes.
  EXPECT_TRUE(out.report.failureLog == Lines(out.log.begin() + 1, out.log.end() - 1));
}

}  // namespace
}  // namespace h4
