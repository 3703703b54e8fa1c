/*
 * Feeds scripts held in memory to ScriptReader and compares what comes back, line by line, with
 * readable descriptions. ReadScript opens the text as a FILE, calls Next until it returns false
 * and turns each line into a string through Describe and KindName. The block state belongs to the
 * caller: ReadScript passes it into every call and changes it after .TEXT and .ENDT, which decides
 * whether a later line is a comment or text. Trimming and classification are also tested on their
 * own, without a reader, and the last test covers byte-order marks.
 */
#include "insert/script_reader.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace h4 {
namespace {

using Lines = std::vector<std::string>;

// Without a default, a compiler that warns about unhandled enumerators can point here when a kind
// is added. The "?" after the switch is left for values outside the enumeration.
std::string KindName(LineKind kind) {
  switch (kind) {
    case LineKind::kEmpty:
      return "empty";
    case LineKind::kComment:
      return "comment";
    case LineKind::kText:
      return ".TEXT";
    case LineKind::kEndt:
      return ".ENDT";
    case LineKind::kStartText:
      return ".START-TEXT";
    case LineKind::kEndText:
      return ".END-TEXT";
    case LineKind::kPtrList:
      return ".PTRLIST";
    case LineKind::kPointer:
      return ".POINTER";
    case LineKind::kLabel:
      return "label";
    case LineKind::kTextLine:
      return "text";
  }
  return "?";
}

// A classified line as one readable string: kind, then its argument.
std::string Describe(const ClassifiedLine& line, std::string_view text) {
  std::string result = KindName(line.kind);
  // Large enough: a blank, 0x, eight digits and the NUL are 12 characters.
  char value[16];
  switch (line.kind) {
    case LineKind::kStartText:
    case LineKind::kEndText:
    case LineKind::kPtrList:
      // Printed as unsigned, so -1 shows as 0xFFFFFFFF.
      std::snprintf(value, sizeof value, " 0x%X", static_cast<std::uint32_t>(line.value));
      result += value;
      break;
    case LineKind::kPointer:
    case LineKind::kLabel:
      result += " " + line.name;
      break;
    case LineKind::kTextLine:
      // The quotes make blanks at the ends of the text visible in a failure.
      result += " '" + std::string(text) + "'";
      break;
    default:
      break;
  }
  return result;
}

// Reads a whole script, changing the block state as the insertion does, and
// describes each line as "<line number> <kind> <argument>".
Lines ReadScript(std::string script) {
  // The script is taken by value because fmemopen wants a writable buffer, which must also outlive
  // the FILE.
  Lines lines;
  // fmemopen may refuse a size of zero, so an empty script is answered here without a reader.
  if (script.empty()) return lines;
  FILE* file = ::fmemopen(script.data(), script.size(), "rb");
  // EXPECT and not ASSERT: a fatal assertion needs a function that returns void.
  EXPECT_NE(file, nullptr);
  ScriptReader reader(file);
  BlockState block = BlockState::kOutside;
  ScriptLine line;
  while (reader.Next(block, line)) {
    lines.push_back(std::to_string(line.lineNumber) + " " + Describe(line, line.text));
    // Changed only after the line was read, so .TEXT itself is classified outside the block and
    // the line after it inside. .END-TEXT and labels leave the state alone.
    if (line.kind == LineKind::kText) block = BlockState::kInside;
    if (line.kind == LineKind::kEndt) block = BlockState::kOutside;
  }
  // The loop must have ended because the script ran out, not because reading failed.
  EXPECT_FALSE(reader.Failed());
  std::fclose(file);
  return lines;
}

// --- The template example, line by line ----------------------------------

const char kExample[] =
    ".START-TEXT = $0x2F07D\n"
    ".END-TEXT   = $0x2FC50\n"
    "\n"
    ";-------------------------;\n"
    "; Text block Pointer List ;\n"
    ";-------------------------;\n"
    ".PTRLIST = $2F067\n"
    "{\n"
    ".POINTER _Label_0000B06D\n"
    ".POINTER _Label_0000B070\n"
    "}\n"
    "\n"
    "\n"
    "\n"
    ";#######################;\n"
    "; Declared List pointer ;\n"
    ";#######################;\n"
    "_Label_0000B06D:\n"
    "; [0000B06D], Length: 2\n"
    "; [$0A][$1B]\n"
    ".TEXT\n"
    "[$0A][$1B][$2C]\n"
    ".ENDT\n"
    "\n"
    "\n"
    "\n"
    ";#######################;\n"
    "; Declared List pointer ;\n"
    ";#######################;\n"
    "_Label_0000B070:\n"
    "; [0000B070], Length: 1\n"
    "; [$05]\n"
    ".TEXT\n"
    "\n"
    ".ENDT\n";

const Lines kExampleLines = {
    "1 .START-TEXT 0x2F07D",
    "2 .END-TEXT 0x2FC50",
    "3 empty",
    "4 comment",
    "5 comment",
    "6 comment",
    "7 .PTRLIST 0x2F067",
    "8 comment",
    "9 .POINTER _Label_0000B06D",
    "10 .POINTER _Label_0000B070",
    "11 comment",
    "12 empty",
    "13 empty",
    "14 empty",
    "15 comment",
    "16 comment",
    "17 comment",
    "18 label _Label_0000B06D",
    "19 comment",
    "20 comment",
    "21 .TEXT",
    "22 text '[$0A][$1B][$2C]'",
    "23 .ENDT",
    "24 empty",
    "25 empty",
    "26 empty",
    "27 comment",
    "28 comment",
    "29 comment",
    "30 label _Label_0000B070",
    "31 comment",
    "32 comment",
    "33 .TEXT",
    "34 empty",
    "35 .ENDT",
};

TEST(ScriptReader, TemplateExampleLineByLine) { EXPECT_EQ(ReadScript(kExample), kExampleLines); }

TEST(ScriptReader, TemplateExampleWithCrLfLineEnds) {
  // Every line feed gets a carriage return before it. That character falls to the trimming, as a
  // control character at the end of the line, so kinds, arguments and numbers must not change.
  std::string crlf;
  for (const char c : std::string(kExample))
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(ReadScript(crlf), kExampleLines);
}

// --- Reading: pieces of 254 characters, trimming, long comments -----------

struct ReadCase {
  const char* name;
  std::string script;
  Lines lines;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ScriptReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ScriptReadTest, ReadsLines) { EXPECT_EQ(ReadScript(GetParam().script), GetParam().lines); }

std::string Repeat(char c, std::size_t count) { return std::string(count, c); }

// 300 characters: the first read takes 254, with blanks at the seam.
const std::string kLongText = Repeat('a', 252) + "  " + "  " + Repeat('b', 44);
// 600 characters outside a block, beginning with ";": its second piece begins
// with .START-TEXT and its third with a plain word.
const std::string kLongComment =
    ";" + Repeat('-', 253) + ".START-TEXT = $100 " + Repeat('x', 235) + "plain " + Repeat('y', 86);

INSTANTIATE_TEST_SUITE_P(
    Pieces, ScriptReadTest,
    testing::Values(
        ReadCase{"TextLineOf300Characters",
                 ".TEXT\n" + kLongText + "\n.ENDT\n",
                 {"1 .TEXT", "2 text '" + Repeat('a', 252) + "'",
                  "3 text '" + Repeat('b', 44) + "'", "4 .ENDT"}},
        ReadCase{"LongCommentStaysComment",
                 kLongComment + "\n.START-TEXT = 7\nword\n",
                 {"1 comment", "2 comment", "3 comment", "4 .START-TEXT 0x7", "5 text 'word'"}},
        ReadCase{"LongCommentOfBracesAndSlashes",
                 "{" + Repeat('{', 253) + ".TEXT\n//" + Repeat('/', 252) + "_Label_x:\n}\n",
                 {"1 comment", "2 comment", "3 comment", "4 comment", "5 comment"}},
        ReadCase{"CommentOf254CharactersHasEmptySecondPiece",
                 ";" + Repeat('c', 253) + "\n.ENDT\n",
                 {"1 comment", "2 comment", "3 .ENDT"}},
        ReadCase{"CommentOf253CharactersIsOnePiece",
                 ";" + Repeat('c', 252) + "\n.START-TEXT = 9\n",
                 {"1 comment", "2 .START-TEXT 0x9"}},
        ReadCase{"CommentAtEndWithoutLineFeed",
                 "x\n;" + Repeat('c', 300),
                 {"1 text 'x'", "2 comment", "3 comment"}},
        ReadCase{"LongCommentInsideBlockIsText",
                 ".TEXT\n;" + Repeat('c', 253) + ".ENDT\n",
                 {"1 .TEXT", "2 text ';" + Repeat('c', 253) + "'", "3 .ENDT"}},
        ReadCase{"LongBlankPieceIsNotComment",
                 Repeat(' ', 254) + ".START-TEXT = 5\n",
                 {"1 empty", "2 .START-TEXT 0x5"}},
        ReadCase{"TextOf254CharactersHasEmptySecondPiece",
                 ".TEXT\n" + Repeat('t', 254) + "\n",
                 {"1 .TEXT", "2 text '" + Repeat('t', 254) + "'", "3 empty"}},
        ReadCase{"DirectiveBrokenAtSeam",
                 ".TEXT\n" + Repeat('t', 250) + ".ENDT\n",
                 {"1 .TEXT", "2 text '" + Repeat('t', 250) + ".END'", "3 text 'T'"}},
        ReadCase{"BlanksAndTabsAroundDirective", " \t .text = 5 \t\r\n", {"1 .TEXT"}},
        ReadCase{"CommentsInsideBlockAreText",
                 ".TEXT\n;abc\n{\n}\n//x\n.ENDT\n;abc\n",
                 {"1 .TEXT", "2 text ';abc'", "3 text '{'", "4 text '}'", "5 text '//x'", "6 .ENDT",
                  "7 comment"}},
        ReadCase{"EmptyLinesSkippedInsideBlock",
                 ".TEXT\n\n \t \n.ENDT\n",
                 {"1 .TEXT", "2 empty", "3 empty", "4 .ENDT"}},
        ReadCase{"EndTextKeepsBlockOpen",
                 ".TEXT\n.END-TEXT = 5\n;a\n.ENDTEXT\n;a\n",
                 {"1 .TEXT", "2 .END-TEXT 0x5", "3 text ';a'", "4 .ENDT", "5 comment"}},
        ReadCase{"SubstituteByteEndsFile", ".TEXT\nab\x1A.ENDT\n", {"1 .TEXT", "2 text 'ab'"}},
        ReadCase{"EmptyFile", "", {}}),
    test::CaseName());

// The same ";a" comes back as text or as comment according to the state passed with the call, even
// before any .TEXT was read.
TEST(ScriptReader, BlockStateIsTheCallersAlone) {
  std::string script = ";a\n;a\n.TEXT\n;a\n";
  FILE* file = ::fmemopen(script.data(), script.size(), "rb");
  ASSERT_NE(file, nullptr);
  ScriptReader reader(file);
  ScriptLine line;
  ASSERT_TRUE(reader.Next(BlockState::kInside, line));
  EXPECT_EQ(line.kind, LineKind::kTextLine);
  ASSERT_TRUE(reader.Next(BlockState::kOutside, line));
  EXPECT_EQ(line.kind, LineKind::kComment);
  ASSERT_TRUE(reader.Next(BlockState::kOutside, line));
  EXPECT_EQ(line.kind, LineKind::kText);
  // The .TEXT line did not move the reader inside: the caller did not.
  ASSERT_TRUE(reader.Next(BlockState::kOutside, line));
  EXPECT_EQ(line.kind, LineKind::kComment);
  EXPECT_EQ(line.lineNumber, 4);
  EXPECT_FALSE(reader.Next(BlockState::kOutside, line));
  std::fclose(file);
}

// --- Trimming -------------------------------------------------------------

struct TrimCase {
  const char* name;
  std::string line;
  std::string trimmed;
};

void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }

class TrimLineTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimLineTest, RemovesControlsAndBlanksAtEnds) {
  EXPECT_EQ(TrimLine(GetParam().line), GetParam().trimmed);
}

// Controls and blanks go at both ends but stay in the middle; 0x7F and the high bytes stay
// everywhere. AllControls passes its length of 8 because the NUL at its start would otherwise end
// the string at once. DeleteKept splits its literals since an "a" right after \x7F would be read
// as part of the hexadecimal escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimLineTest,
    testing::Values(TrimCase{"BlanksAndTabs", " \t.text = 5\t ", ".text = 5"},
                    TrimCase{"AllControls", std::string("\x00\x01\x1F\x20x\x1F\x00 ", 8), "x"},
                    TrimCase{"InsideKept", "a \t\x01 b", "a \t\x01 b"},
                    TrimCase{"HighBytesKept", "\x80\xA0 x \xFF", "\x80\xA0 x \xFF"},
                    TrimCase{"DeleteKept",
                             "\x7F"
                             "a\x7F",
                             "\x7F"
                             "a\x7F"},
                    TrimCase{"OnlyBlanks", " \t \x0B ", ""}, TrimCase{"Empty", "", ""}),
    test::CaseName());

// --- Classification -------------------------------------------------------

struct ClassifyCase {
  const char* name;
  std::string line;  // trimmed
  // Decides only whether a leading ;, {, } or // makes a comment; directives and labels are
  // recognized in both states.
  BlockState block;
  std::string expected;  // as Describe gives it
};

void PrintTo(const ClassifyCase& c, std::ostream* os) { *os << c.name; }

class ClassifyLineTest : public testing::TestWithParam<ClassifyCase> {};

// ClassifyLine gets the line as TrimLine would leave it, so blanks at the ends are not its concern
// here.
TEST_P(ClassifyLineTest, GivesKindAndArgument) {
  const ClassifyCase& c = GetParam();
  // Describe takes the text separately from the classification, so the input line itself is handed
  // over again.
  EXPECT_EQ(Describe(ClassifyLine(c.line, c.block), c.line), c.expected);
}

constexpr BlockState kOut = BlockState::kOutside;
constexpr BlockState kIn = BlockState::kInside;
// 307 characters, more than one piece of 254, so a name this long has to be tested by calling
// ClassifyLine directly. It shows that names are not cut to a fixed size below that.
const std::string kLongName = "_Label_" + std::string(300, 'N');

// A longer word still matches a prefix, so .ENDTEXT is .ENDT, whereas .END-TEXT differs from it at
// the fifth character. A directive's argument is the second token, with the first "=" counted as a
// separator: "=5" gives 5, but "= = 5" leaves "=" as the token and so 0. A name without a second
// token falls back to the first, as for .POINTER alone. A label line is cut at its first colon
// before tokens are taken: "_Label_A:B C" gives _Label_A, "_Label_A B:" gives B.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyLineTest,
    testing::Values(
        // Skipped lines: comments outside blocks only, empty lines everywhere.
        ClassifyCase{"EmptyOutside", "", kOut, "empty"},
        ClassifyCase{"EmptyInside", "", kIn, "empty"},
        ClassifyCase{"SemicolonOutside", ";abc", kOut, "comment"},
        ClassifyCase{"SemicolonInside", ";abc", kIn, "text ';abc'"},
        ClassifyCase{"OpenBraceOutside", "{x", kOut, "comment"},
        ClassifyCase{"OpenBraceInside", "{x", kIn, "text '{x'"},
        ClassifyCase{"CloseBraceOutside", "}", kOut, "comment"},
        ClassifyCase{"CloseBraceInside", "}", kIn, "text '}'"},
        ClassifyCase{"SlashesOutside", "//x", kOut, "comment"},
        ClassifyCase{"SlashesInside", "//x", kIn, "text '//x'"},
        ClassifyCase{"OneSlashOutsideIsText", "/x", kOut, "text '/x'"},
        ClassifyCase{"CommentedDirectiveOutside", ";.TEXT", kOut, "comment"},
        // Prefixes, letter case ignored, first match decides.
        ClassifyCase{"TextLowerWithEquals", ".text = 5", kOut, ".TEXT"},
        ClassifyCase{"TextLongerWord", ".TEXTS", kOut, ".TEXT"},
        ClassifyCase{"TextInside", ".Text", kIn, ".TEXT"},
        ClassifyCase{"EndtLongerWord", ".ENDTEXT", kIn, ".ENDT"},
        ClassifyCase{"EndtOutside", ".endt", kOut, ".ENDT"},
        ClassifyCase{"EndTextIsNotEndt", ".END-TEXT = $2FC50", kIn, ".END-TEXT 0x2FC50"},
        ClassifyCase{"EndTextLonger", ".END-TEXTS 7", kOut, ".END-TEXT 0x7"},
        ClassifyCase{"ShortOfPrefix", ".TEX", kIn, "text '.TEX'"},
        ClassifyCase{"EndWithoutT", ".END", kIn, "text '.END'"},
        ClassifyCase{"PrefixNotAtStart", "x.TEXT", kIn, "text 'x.TEXT'"},
        ClassifyCase{"HighByteNotFolded",
                     "\xAE"
                     "TEXT",
                     kIn,
                     "text '\xAE"
                     "TEXT'"},
        ClassifyCase{"StrayWordOutside", "Hello", kOut, "text 'Hello'"},
        // Number arguments.
        ClassifyCase{"StartBlanksAroundEquals", ".START-TEXT = $0x2F07D", kOut,
                     ".START-TEXT 0x2F07D"},
        ClassifyCase{"StartNoBlanks", ".START-TEXT=$0x2F07D", kOut, ".START-TEXT 0x2F07D"},
        ClassifyCase{"StartNoEquals", ".START-TEXT $0x2F07D", kOut, ".START-TEXT 0x2F07D"},
        ClassifyCase{"StartTabs", ".start-text\t=\t$10", kOut, ".START-TEXT 0x10"},
        ClassifyCase{"StartAlone", ".START-TEXT", kOut, ".START-TEXT 0x0"},
        ClassifyCase{"StartEqualsAlone", ".START-TEXT=", kOut, ".START-TEXT 0x0"},
        ClassifyCase{"StartTwoEquals", ".START-TEXT = = 5", kOut, ".START-TEXT 0x0"},
        ClassifyCase{"StartRemarkAfterValue", ".START-TEXT = $2F07D ; first string", kOut,
                     ".START-TEXT 0x2F07D"},
        ClassifyCase{"StartInsideBlock", ".START-TEXT = 16", kIn, ".START-TEXT 0x10"},
        ClassifyCase{"StartMinusOne", ".START-TEXT = -1", kOut, ".START-TEXT 0xFFFFFFFF"},
        ClassifyCase{"PtrListDollar", ".PTRLIST = $2F067", kOut, ".PTRLIST 0x2F067"},
        ClassifyCase{"PtrListZeroX", ".PTRLIST = 0x2F067", kOut, ".PTRLIST 0x2F067"},
        ClassifyCase{"PtrListX", ".PTRLIST = x2F067", kOut, ".PTRLIST 0x2F067"},
        ClassifyCase{"PtrListDecimal", ".PTRLIST = 192615", kOut, ".PTRLIST 0x2F067"},
        ClassifyCase{"PtrListNotOctal", ".PTRLIST 0123", kOut, ".PTRLIST 0x7B"},
        ClassifyCase{"PtrListApostrophe", ".PTRLIST = 'A", kOut, ".PTRLIST 0x41"},
        ClassifyCase{"PtrListBackslash", ".PTRLIST = \\10", kOut, ".PTRLIST 0x0"},
        ClassifyCase{"PtrListLaterEqualsKept", ".PTRLIST=5=6", kOut, ".PTRLIST 0x5"},
        ClassifyCase{"PtrListEqualsGluedToValue", ".PTRLIST =5", kOut, ".PTRLIST 0x5"},
        // Name arguments.
        ClassifyCase{"Pointer", ".POINTER _Label_0000B06D", kOut, ".POINTER _Label_0000B06D"},
        ClassifyCase{"PointerAlone", ".POINTER", kOut, ".POINTER .POINTER"},
        ClassifyCase{"PointerAloneAsWritten", ".pointer", kIn, ".POINTER .pointer"},
        ClassifyCase{"PointerEquals", ".POINTER=abc", kOut, ".POINTER abc"},
        ClassifyCase{"PointerSecondTokenOnly", ".POINTER a b c", kOut, ".POINTER a"},
        ClassifyCase{"PointerColonKept", ".POINTER _Label_0000B06D:", kOut,
                     ".POINTER _Label_0000B06D:"},
        ClassifyCase{"PointerLongName", ".POINTER " + kLongName, kOut, ".POINTER " + kLongName},
        ClassifyCase{"Label", "_Label_0000B06D:", kOut, "label _Label_0000B06D"},
        ClassifyCase{"LabelAnyCase", "_label_x:", kOut, "label _label_x"},
        ClassifyCase{"LabelUpperCase", "_LABEL_X", kIn, "label _LABEL_X"},
        ClassifyCase{"LabelWithoutColon", "_Label_x", kOut, "label _Label_x"},
        ClassifyCase{"LabelSecondToken", "_Label_A B:", kOut, "label B"},
        ClassifyCase{"LabelCutAtFirstColon", "_Label_A:B C", kOut, "label _Label_A"},
        ClassifyCase{"LabelEqualsMeansNothing", "_Label_a = b:", kOut, "label ="},
        ClassifyCase{"LabelInsideBlock", "_Label_m:", kIn, "label _Label_m"},
        ClassifyCase{"LabelLongName", kLongName + ":", kOut, "label " + kLongName}),
    test::CaseName());

// A UTF-8 byte-order mark at the very start is skipped, so the first line is
// the directive the editor shows; a UTF-16 file gives no lines at all.
TEST(ScriptReader, ByteOrderMarks) {
  const std::string script = ".START-TEXT = $10\n; a comment\n";
  // Equal kinds and line numbers: the mark takes no line and does not hide the leading dot of the
  // directive.
  EXPECT_EQ(ReadScript("\xEF\xBB\xBF" + script), ReadScript(script));
  // The second mark is ordinary content, so the first line no longer begins with .START-TEXT.
  EXPECT_NE(ReadScript("\xEF\xBB\xBF\xEF\xBB\xBF" + script), ReadScript(script))
      << "only the first mark is one";

  // The lengths are given because the strings contain NUL bytes: a little-endian and a big-endian
  // mark, each with the start of a directive behind it. The loop copies each string since fmemopen
  // needs a writable buffer.
  for (std::string utf16 : {std::string("\xFF\xFE.\0S\0", 6), std::string("\xFE\xFF\0.", 4)}) {
    FILE* file = ::fmemopen(utf16.data(), utf16.size(), "rb");
    ASSERT_NE(file, nullptr);
    ScriptReader reader(file);
    ScriptLine line;
    // Known as soon as the reader is constructed, before the first call of Next.
    EXPECT_TRUE(reader.Utf16());
    EXPECT_FALSE(reader.Next(BlockState::kOutside, line));
    // A UTF-16 script is not a read failure, so a caller that gets no lines has to ask Utf16 for
    // the cause.
    EXPECT_FALSE(reader.Failed());
    std::fclose(file);
  }
}

}  // namespace
}  // namespace h4
