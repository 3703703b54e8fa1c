/*
 * Checks how the lines of a table file become the two arrays of a CharTable, and what the load
 * commands log and keep when a file is odd, refused or missing. The first tests feed text straight
 * to ReadTableFile through a FILE*. Those on LoadTableFileTest queue a dialog answer in a
 * ScriptedWindow, run LoadTableFile and compare the log, TablePath and the entries. Table and
 * window last for a whole test, so a second load shows whether the earlier table was replaced or
 * kept. The last test holds LoadTableBytes to the results of LoadTableFileFrom.
 */
#include "table/char_table.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <filesystem>
#include <map>
#include <ostream>

#include "support/case_name.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::ScriptedWindow;
using test::TempDir;
using test::WriteFileText;
using Entries = std::map<int, std::string>;
using Lines = std::vector<std::string>;

// Runs ReadTableFile on text held in memory. The stream's length is text.size(), so zero bytes
// inside the text reach the reader instead of ending it. Empty text gives a fresh table at once,
// since fmemopen may refuse a buffer of length zero.
CharTable ReadFromText(std::string text) {
  CharTable table;
  if (text.empty()) return table;
  FILE* file = ::fmemopen(text.data(), text.size(), "rb");
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(ReadTableFile(file, table), TableFileRead::kRead);
  std::fclose(file);
  return table;
}

// Keeps the filled entries only, keyed by index, so that a case lists just what it expects and a
// stray entry anywhere else in the array still fails the comparison.
Entries NonEmpty(const std::array<std::string, kTableEntries>& entries) {
  Entries result;
  for (int i = 0; i < kTableEntries; ++i) {
    if (!entries[static_cast<std::size_t>(i)].empty())
      result[i] = entries[static_cast<std::size_t>(i)];
  }
  return result;
}

// A one-character text belongs in decode only: 41=A fills DecodeTable[0x41] and leaves
// EncodeTable[0x41] empty, while 24=ing stands in both.
struct TableCase {
  const char* name;
  std::string file;
  Entries decode;  // every non-empty DecodeTable entry
  Entries encode;  // every non-empty EncodeTable entry
};

void PrintTo(const TableCase& c, std::ostream* os) {
  *os << c.name << " (file " << testing::PrintToString(c.file) << ")";
}

class TableFileTest : public testing::TestWithParam<TableCase> {};

TEST_P(TableFileTest, FillsBothTables) {
  const CharTable table = ReadFromText(GetParam().file);
  EXPECT_EQ(NonEmpty(table.DecodeTable), GetParam().decode);
  EXPECT_EQ(NonEmpty(table.EncodeTable), GetParam().encode);
}

// Sized for LongLineSplit: "42=" and 251 characters fill the first piece exactly, so the next one
// begins at "43=" and parses as an entry. One x more or fewer would move the '=' off the third
// byte of that piece.
const std::string k251x(251, 'x');
const std::string k43y(43, 'y');

// An entry needs '=' as its third byte: "A=x" has it second and "041=x" fourth, so neither counts,
// while " A=x" gives entry 0x0A. An index without hex digits reads as 0; "-1" makes no entry, but
// "-0" is entry 0. A later line wins in DecodeTable, whereas in EncodeTable a later one-character
// or empty text leaves the longer one standing. ZeroByteEndsText passes its length because the
// literal holds a NUL, and SubByteEndsFile splits its literal so that \x1A does not take in the
// digits 42.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableFileTest,
    testing::Values(
        TableCase{"SingleCharacter", "41=A\n", {{0x41, "A"}}, {}},
        TableCase{"MultiCharacterInBoth", "24=ing\n", {{0x24, "ing"}}, {{0x24, "ing"}}},
        TableCase{
            "TrailingBlankKept", "20= \n1A=e \n", {{0x20, " "}, {0x1A, "e "}}, {{0x1A, "e "}}},
        TableCase{"LeadingBlankKept", "1B= t\n", {{0x1B, " t"}}, {{0x1B, " t"}}},
        TableCase{"EqualsSignAsText", "3D==\n", {{0x3D, "="}}, {}},
        TableCase{"EqualsSignsInsideText", "50=a=b\n", {{0x50, "a=b"}}, {{0x50, "a=b"}}},
        TableCase{"EmptyTextEmptiesDecodeOnly", "41=ab\n41=\n", {}, {{0x41, "ab"}}},
        TableCase{"IndexCaseIgnored", "8f=x\n8F=y\n", {{0x8F, "y"}}, {}},
        TableCase{"NoHexDigitsGiveZero", "zz=abc\n", {{0x00, "abc"}}, {{0x00, "abc"}}},
        TableCase{"OneDigitIndexWithBlank", " A=x\nB =y\n", {{0x0A, "x"}, {0x0B, "y"}}, {}},
        TableCase{"SignedIndex", "+F=p\n-0=q\n", {{0x0F, "p"}, {0x00, "q"}}, {}},
        TableCase{"NegativeIndexMakesNoEntry", "-1=x\n-F=y\n", {}, {}},
        TableCase{"NotEntryLines", "A=x\n041=x\n\nab\n;6A=ne\n4", {}, {}},
        TableCase{"LaterLongTextWins", "41=c\n41=ab\n", {{0x41, "ab"}}, {{0x41, "ab"}}},
        TableCase{
            "LaterSingleCharKeepsLongInEncode", "41=ab\n41=c\n", {{0x41, "c"}}, {{0x41, "ab"}}},
        TableCase{
            "CrLfLineEnds", "41=A\r\n24=ing\r\n", {{0x41, "A"}, {0x24, "ing"}}, {{0x24, "ing"}}},
        TableCase{"CarriageReturnInsideDropped", "41=a\rb\n", {{0x41, "ab"}}, {{0x41, "ab"}}},
        TableCase{
            "ZeroByteEndsText", std::string("51=ab\0cd\n", 9), {{0x51, "ab"}}, {{0x51, "ab"}}},
        TableCase{"SubByteEndsFile",
                  "41=A\n\x1A"
                  "42=B\n",
                  {{0x41, "A"}},
                  {}},
        TableCase{"HighBytesKept", "E0=\xE9\xE8\n", {{0xE0, "\xE9\xE8"}}, {{0xE0, "\xE9\xE8"}}},
        TableCase{"LastLineWithoutLineFeed", "41=A", {{0x41, "A"}}, {}},
        // 300 characters: the first 254 are one line, the other 46 the next.
        TableCase{"LongLineSplit",
                  "42=" + k251x + "43=" + k43y + "\n",
                  {{0x42, k251x}, {0x43, k43y}},
                  {{0x42, k251x}, {0x43, k43y}}}),
    test::CaseName());

// Each line has a blank just before its line end, so a carriage return left in the text or a
// trimmed blank would show.
TEST(TableFile, CrLfAndLfLoadIdentically) {
  TempDir dir;
  std::string lf;
  std::string crlf;
  for (int i = 0; i < 256; i += 3) {
    // The longest line, "FF=t255 ", takes 8 characters and the terminator.
    char line[16];
    std::snprintf(line, sizeof line, "%02X=t%d ", i, i);
    lf += std::string(line) + "\n";
    crlf += std::string(line) + "\r\n";
  }
  const CharTable a = ReadFromText(lf);
  const CharTable b = ReadFromText(crlf);
  EXPECT_EQ(a.DecodeTable, b.DecodeTable);
  EXPECT_EQ(a.EncodeTable, b.EncodeTable);
  // Equal tables could both be empty or both trimmed; this pins one real text, blank included.
  EXPECT_EQ(a.DecodeTable[0x03], "t3 ");
}

TEST(TableFile, RealDteTable) {
  std::FILE* file = std::fopen((test::TestDataDir() + "/nes-dte.tbl").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  CharTable table;
  ASSERT_EQ(ReadTableFile(file, table), TableFileRead::kRead);
  std::fclose(file);

  EXPECT_EQ(table.DecodeTable[0x1A], "e ");
  EXPECT_EQ(table.DecodeTable[0x1B], " t");
  EXPECT_EQ(table.DecodeTable[0xFF], " ");
  // A lone blank is a one-character text, so it goes to DecodeTable and not to EncodeTable.
  EXPECT_EQ(table.EncodeTable[0xFF], "");
  EXPECT_EQ(table.DecodeTable[0x00], "<END>");
  EXPECT_EQ(table.DecodeTable[0x05], "<LINE>");
  // ";6A=ne" is a comment: entry 0x6A stays empty.
  EXPECT_EQ(table.DecodeTable[0x6A], "");
}

// Gives a test one table and one window for all its loads. The log grows from load to load, so a
// test that wants the lines of a single load clears it or counts the earlier lines first.
class LoadTableFileTest : public testing::Test {
 protected:
  // Queues one dialog answer and runs the command, which gives 0 for a loaded table and -1
  // otherwise. std::nullopt stands for a cancelled dialog.
  int Load(const std::optional<std::string>& answer) {
    window_.openAnswers.push_back(answer);
    window_.startDir = "/start";
    return LoadTableFile(table_, window_);
  }

  TempDir dir_;
  CharTable table_;
  ScriptedWindow window_;
};

TEST_F(LoadTableFileTest, LoadsChosenFileAndLogs) {
  const std::string path = dir_.File("game.tbl");
  WriteFileText(path, "41=A\n24=ing\n");

  EXPECT_EQ(Load(path), 0);

  ASSERT_EQ(window_.dialogs.size(), 1u);
  const FileDialogSetup& setup = window_.dialogs[0].setup;
  EXPECT_EQ(setup.title, "Select a 'TABLE' file to use.");
  EXPECT_EQ(setup.filter, "Table file|*.tbl");
  EXPECT_EQ(setup.initialDir, "/start");
  // The name is set but empty, which does not compare equal to std::nullopt.
  EXPECT_EQ(setup.fileName, std::optional<std::string>(""));
  EXPECT_EQ(table_.TablePath, path);
  EXPECT_EQ(table_.DecodeTable[0x41], "A");
  EXPECT_EQ(table_.EncodeTable[0x24], "ing");
  EXPECT_EQ(window_.LogLines(), (Lines{"Table file '" + path + "' loaded successfully!"}));
}

// A table without entries is still a successful load: the result is 0, and the warning follows the
// success line.
TEST_F(LoadTableFileTest, FileWithoutEntriesLoadsEmpty) {
  const std::string path = dir_.File("empty.tbl");
  WriteFileText(path, "; nothing here\n");
  EXPECT_EQ(Load(path), 0);
  EXPECT_TRUE(NonEmpty(table_.DecodeTable).empty());
  EXPECT_EQ(window_.LogLines(), (Lines{"Table file '" + path + "' loaded successfully!",
                                       "Warning: the table holds no entries."}));
}

// The first file puts "bb" into both arrays at 0x42; the second holds only a one-character text.
// Merging the two would leave 0x42 behind, so EncodeTable must end up empty.
TEST_F(LoadTableFileTest, SecondTableReplacesTheFirstWhole) {
  const std::string a = dir_.File("a.tbl");
  const std::string b = dir_.File("b.tbl");
  WriteFileText(a, "41=A\n42=bb\n");
  WriteFileText(b, "43=C\n");
  ASSERT_EQ(Load(a), 0);
  ASSERT_EQ(Load(b), 0);
  EXPECT_EQ(NonEmpty(table_.DecodeTable), (Entries{{0x43, "C"}}));
  EXPECT_TRUE(NonEmpty(table_.EncodeTable).empty());
  EXPECT_EQ(table_.TablePath, b);
}

TEST_F(LoadTableFileTest, CancelKeepsLoadedTable) {
  const std::string path = dir_.File("game.tbl");
  WriteFileText(path, "41=A\n");
  ASSERT_EQ(Load(path), 0);

  EXPECT_EQ(Load(std::nullopt), -1);
  EXPECT_EQ(table_.TablePath, path);
  EXPECT_EQ(table_.DecodeTable[0x41], "A");
  EXPECT_EQ(window_.LogLines().back(), "Error: No TABLE file loaded!");
}

// One path does not exist; the other is a folder, which fopen on Linux can open for reading
// although reading from it fails. Either way the earlier table must stay whole.
TEST_F(LoadTableFileTest, UnreadableFileKeepsLoadedTable) {
  const std::string path = dir_.File("game.tbl");
  WriteFileText(path, "41=A\n");
  ASSERT_EQ(Load(path), 0);
  const std::string folder = dir_.File("folder.tbl");
  std::filesystem::create_directory(folder);

  struct Case {
    std::string path;
    std::string reason;
  };
  for (const Case& c : {Case{dir_.File("missing.tbl"), "       No such file or directory."},
                        Case{folder, "       Is a directory."}}) {
    const std::string& bad = c.path;
    // The log already holds the lines of earlier loads; only those from this position on belong to
    // the attempt.
    const std::size_t before = window_.LogLines().size();
    EXPECT_EQ(Load(bad), -1);
    const std::vector<std::string> lines = window_.LogLines();
    EXPECT_EQ(
        std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()),
        (std::vector<std::string>{"Error: Could not open TABLE file '" + bad + "'.", c.reason}));
    EXPECT_EQ(table_.TablePath, path);
    EXPECT_EQ(table_.DecodeTable[0x41], "A");
  }
}

// A file that holds NUL bytes loads as a table all the same, each zero byte
// ending the text of the entry it stands in; a Warning line says so, naming
// the file (a cartridge image or a picture picked by mistake: a 0x1A ends a
// table file, and "NES" 1A begins a cartridge).
TEST_F(LoadTableFileTest, FileWithNulBytesLoadsAndSaysSo) {
  const std::string good = dir_.File("game.tbl");
  WriteFileText(good, "41=A\n24=ing\n");
  struct Case {
    const char* name;
    std::string bytes;
    Entries entries;  // DecodeTable's; EncodeTable holds none
    // The line of a 0x1A that cuts the file short, which is said too; 0 for
    // none.
    int endMarkLine = 0;
  };
  const Case cases[] = {
      // A zero byte ends the text of the entry it stands in.
      {"NUL in an entry", std::string("41=B\n42=b\0c\n43=\0d\n", 18), {{0x41, "B"}, {0x42, "b"}}},
      {"NUL far into the file",
       std::string(100'000, 'x') + std::string("\n41=B\0", 7),
       {{0x41, "B"}}},
      // Files picked by mistake load as empty tables.
      {"cartridge image", std::string("NES\x1A\x10\x08\0\0\n41=x\n", 13), {}, 1},
      {"picture", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16), {}, 2},
      {"binary junk", std::string("\x01\x02\xFF\xFE\x00\x13\n\x7F", 8), {}},
      {"UTF-16 without its mark",
       std::string("4\0"
                   "1\0=\0A\0\n\0",
                   10),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loading the good table before each case puts "ing" into EncodeTable[0x24], so a load that
    // left old entries behind would fail the checks below.
    ASSERT_EQ(Load(good), 0);
    const std::string path = dir_.File("picked.tbl");
    WriteFileText(path, c.bytes);
    // Drops the good table's lines, so that the whole log can be compared, order included.
    window_.log.Clear();
    EXPECT_EQ(Load(path), 0);
    Lines expected{"Table file '" + path + "' loaded successfully!", BinaryTableLine(path)};
    if (c.endMarkLine > 0) {
      expected.push_back("Warning: line " + std::to_string(c.endMarkLine) +
                         ": a 0x1A byte ends the file here: the bytes after it are not read.");
    }
    if (c.entries.empty()) expected.push_back("Warning: the table holds no entries.");
    EXPECT_EQ(window_.LogLines(), expected);
    EXPECT_EQ(table_.TablePath, path);
    EXPECT_EQ(NonEmpty(table_.DecodeTable), c.entries);
    EXPECT_EQ(NonEmpty(table_.EncodeTable), Entries{});
  }
  // The expected lines above are built with BinaryTableLine itself, so its wording is pinned here
  // once in full.
  EXPECT_EQ(BinaryTableLine("/w/game.nes"),
            "Warning: '/w/game.nes' holds NUL bytes: is it a table? A zero byte ends the text of "
            "the entry it stands in.");
}

// With no earlier table to keep, a failed load must not leave the path of the file it could not
// read.
TEST_F(LoadTableFileTest, UnreadableFirstTableLeavesNone) {
  EXPECT_EQ(Load(dir_.File("missing.tbl")), -1);
  EXPECT_TRUE(table_.TablePath.empty());
}

// Byte-order marks: a UTF-8 one at the very start is skipped, so the first
// entry is not lost; a UTF-16 one refuses the file, and the table in use
// stays. Anywhere else the bytes are the line's own, as the format says.
struct MarkCase {
  const char* name;
  std::string bytes;
  bool loads;
  // Compared with DecodeTable only.
  Entries expected;  // the entries after the load (the earlier table when refused)
};

void PrintTo(const MarkCase& row, std::ostream* out) { *out << row.name; }

// WithParamInterface adds GetParam() to a fixture that already derives from testing::Test;
// TestWithParam would bring in a second Test base.
class TableByteOrderMarkTest : public LoadTableFileTest,
                               public testing::WithParamInterface<MarkCase> {};

TEST_P(TableByteOrderMarkTest, Utf8MarkSkippedUtf16Refused) {
  const MarkCase& c = GetParam();
  const std::string earlier = dir_.File("earlier.tbl");
  // No case's file has an entry 0x7E, so finding it afterwards means the earlier table stayed, and
  // missing it means the table was replaced.
  WriteFileText(earlier, "7E=~\n");
  ASSERT_EQ(Load(earlier), 0);
  window_.log.Clear();
  const std::string path = dir_.File("marked.tbl");
  WriteFileText(path, c.bytes);

  EXPECT_EQ(Load(path), c.loads ? 0 : -1);
  EXPECT_EQ(NonEmpty(table_.DecodeTable), c.expected);
  if (c.loads) {
    EXPECT_EQ(table_.TablePath, path);
    Lines log{"Table file '" + path + "' loaded successfully!"};
    // What loads but hardly as meant is told.
    if (c.expected.empty()) log.push_back("Warning: the table holds no entries.");
    // Tied to the case by its name, so renaming the case means changing this string too. The '='
    // is the third byte, which makes the line an entry, and EF BB holds no hex digit, which makes
    // its index 0. The log shows the two bytes as escaped text.
    if (std::string(c.name) == "TwoBytesOfAMarkAreText") {
      log.push_back(
          "Warning: line 1: index '\\xEF\\xBB' is not two hexadecimal digits: it is read as "
          "entry 00.");
    }
    EXPECT_EQ(window_.LogLines(), log);
  } else {
    EXPECT_EQ(table_.TablePath, earlier);
    EXPECT_EQ(window_.LogLines(),
              (Lines{"Error: Could not open TABLE file '" + path + "'.",
                     "       The file is UTF-16 text: save it as UTF-8 or single-byte text."}));
  }
}

// On a later line the mark's third byte, 0xBF, stands where '=' must be, so "42=B" behind it makes
// no entry. The literals are split after the marks because a hex escape would take in the digits
// that follow. The UTF-16 texts pass a length of 10, two bytes of mark and four characters of two
// bytes, since they hold NULs.
INSTANTIATE_TEST_SUITE_P(Marks, TableByteOrderMarkTest,
                         testing::Values(MarkCase{"Utf8MarkKeepsTheFirstEntry",
                                                  "\xEF\xBB\xBF"
                                                  "20= \r\n41=A\r\n",
                                                  true, Entries{{0x20, " "}, {0x41, "A"}}},
                                         MarkCase{"Utf8MarkAlone", "\xEF\xBB\xBF", true, Entries{}},
                                         MarkCase{"Utf8MarkOnALaterLineIsText",
                                                  "41=A\n\xEF\xBB\xBF"
                                                  "42=B\n",
                                                  true, Entries{{0x41, "A"}}},
                                         MarkCase{"TwoBytesOfAMarkAreText",
                                                  "\xEF\xBB"
                                                  "=x\n",
                                                  true, Entries{{0x00, "x"}}},
                                         MarkCase{"Utf16LittleEndianRefused",
                                                  std::string("\xFF\xFE"
                                                              "2\0"
                                                              "0\0=\0 \0",
                                                              10),
                                                  false, Entries{{0x7E, "~"}}},
                                         MarkCase{"Utf16BigEndianRefused",
                                                  std::string("\xFE\xFF\0"
                                                              "4\0"
                                                              "1\0=\0A",
                                                              10),
                                                  false, Entries{{0x7E, "~"}}},
                                         MarkCase{"MarkAloneRefused", "\xFF\xFE", false,
                                                  Entries{{0x7E, "~"}}}),
                         test::CaseName());

// A table handed over as bytes (a file a page was given) loads, refuses and
// logs as the same bytes read from a file of that name.
TEST(LoadTableBytes, IsTheFileFormForTheSameBytes) {
  using namespace std::string_literals;
  // The s suffix makes strings of the literal's full length, so the NULs inside and at the end are
  // kept.
  const std::pair<const char*, std::string> cases[] = {
      {"a table", "00=A\r\n01=B\n41=xyz\n"s},
      {"an empty table", ""s},
      {"NUL bytes", "00=A\n\0\0\0"s},
      {"UTF-16",
       "\xFF\xFE"
       "0\0"
       "0\0"
       "=\0"
       "A\0"s},
      {"a line that is no entry", "00=A\nnot an entry\n"s},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    test::TempDir dir;
    const std::string path = dir.File("game.tbl");
    test::WriteFileText(path, bytes);
    CharTable fromFile;
    CharTable fromBytes;
    test::ScriptedWindow fileWindow;
    test::ScriptedWindow bytesWindow;
    std::vector<FileWarning> fileWarnings;
    std::vector<FileWarning> bytesWarnings;
    // Here path is only the name to log and to store in TablePath, the content coming from bytes;
    // the file form gets the same path, so the logs can match word for word.
    EXPECT_EQ(LoadTableBytes(fromBytes, bytesWindow, path, bytes, &bytesWarnings),
              LoadTableFileFrom(fromFile, fileWindow, path, &fileWarnings));
    EXPECT_EQ(bytesWindow.LogLines(), fileWindow.LogLines());
    EXPECT_EQ(fromBytes.TablePath, fromFile.TablePath);
    EXPECT_EQ(fromBytes.DecodeTable, fromFile.DecodeTable);
    EXPECT_EQ(fromBytes.EncodeTable, fromFile.EncodeTable);
    // Only the number of warnings is compared, not what they hold.
    EXPECT_EQ(bytesWarnings.size(), fileWarnings.size());
  }
}

}  // namespace
}  // namespace h4
