#include "translation/filled_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "decode/script_template.h"
#include "insert/script_inserter.h"
#include "insert/script_reader.h"
#include "support/case_name.h"
#include "support/plain_line_encoder.h"
#include "support/same_bytes.h"
#include "support/scripted_window.h"
#include "support/table_fixture.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"

namespace h4 {
namespace {

using test::Bytes;
using Lines = std::vector<std::string>;

using test::MakeTable;

// What inserting `lines` as the text lines of one block gives, read by the
// plain reading of the encoder's rules (not the encoder the filled script is
// made with). Every line must also come through the script reader as it
// stands: one read, not trimmed, a text line inside a block. Failures are
// reported; the bytes are those encoded up to the first failure.
Bytes ReadBack(const Lines& lines, const CharTable& table) {
  RomImage rom = LoadedRomImage(Bytes(0x1000, 0xEE), "/fixture/game.nes");
  std::uint8_t& LengthByte = rom.Buffers->RomData[0];
  LengthByte = 0;
  std::int32_t WritePos = 1;
  test::ScriptedWindow window;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    SCOPED_TRACE("line " + std::to_string(n) + ": \"" + line + "\"");
    EXPECT_FALSE(line.empty());
    EXPECT_LE(line.size(), kFilledLineMaxWidth);
    EXPECT_EQ(line.find_first_of("\r\n\x1A"), std::string::npos);
    EXPECT_EQ(TrimLine(line), line);
    EXPECT_EQ(ClassifyLine(line, BlockState::kInside).kind, LineKind::kTextLine);
    if (test::PlainEncodeTextLine(line, rom, WritePos, LengthByte, 1, 0x1000, table, window) != 0) {
      ADD_FAILURE() << "the line does not encode: "
                    << (window.LogLines().empty() ? "" : window.LogLines().back());
      break;
    }
  }
  const auto& data = rom.Buffers->RomData;
  return Bytes(data.begin() + 1, data.begin() + WritePos);
}

Lines Fill(const Bytes& codes, const CharTable& table) {
  const EncodeIndex index(table);
  return FilledLines(codes, table, index);
}

// --- Codes whose text is not safe in its place ---------------------------

struct TrickyCase {
  const char* name;
  std::vector<std::string> table;  // entry lines of a table file
  Bytes codes;
  Lines lines;
};

void PrintTo(const TrickyCase& c, std::ostream* os) { *os << c.name; }

class FilledLinesTest : public testing::TestWithParam<TrickyCase> {};

TEST_P(FilledLinesTest, UsesTableTextOnlyWhereItReadsBack) {
  const TrickyCase& c = GetParam();
  const CharTable table = MakeTable(c.table);
  const Lines lines = Fill(c.codes, table);
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(test::HexBytes(ReadBack(lines, table)), test::HexBytes(c.codes));
}

const std::string kLong100(100, 'x');

INSTANTIATE_TEST_SUITE_P(
    Codes, FilledLinesTest,
    testing::Values(
        TrickyCase{"PlainText", {"41=A", "42=B"}, {0x41, 0x42}, {"AB"}},
        TrickyCase{"NoEntry", {"41=A"}, {0x40, 0xAB, 0x41}, {"[$40][$AB]A"}},
        TrickyCase{"MultiCharacterEntry", {"80=the", "61=a"}, {0x80, 0x61}, {"thea"}},
        TrickyCase{"LowerIndexEntryIsAPrefix", {"10=th", "20=the"}, {0x20, 0x10}, {"[$20]th"}},
        TrickyCase{"LongerEntryOfHigherIndexTakesTheLead",
                   {"40=ab", "41=abc", "63=c"},
                   {0x40, 0x63, 0x41},
                   {"abc[$41]"}},
        TrickyCase{"NeighboursMakeAnEntry", {"05=ab", "10=a", "11=b"}, {0x10, 0x11}, {"[$10]b"}},
        TrickyCase{"SameCharacterTwice", {"01=a", "02=a"}, {0x02, 0x01}, {"[$02]a"}},
        TrickyCase{
            "BracketedEntryIgnoresCase", {"30=[name]", "31=[NAME]"}, {0x31, 0x30}, {"[$31][name]"}},
        TrickyCase{"LowerBracketedEntryIsAPrefix",
                   {"01=[He", "90=[Hero]", "48=H"},
                   {0x90, 0x01, 0x48},
                   {"[$90][HeH"}},
        TrickyCase{"SingleBracketWouldStartAnEntry",
                   {"02=[", "48=H", "65=e", "72=r", "6F=o", "5D=]", "90=[Hero]"},
                   {0x90, 0x02, 0x48, 0x65, 0x72, 0x6F, 0x5D},
                   {"[Hero][$02]Hero]"}},
        TrickyCase{"TextsThatSpellAnEscape",
                   {"5B=[", "24=$", "34=4", "31=1", "5D=]"},
                   {0x5B, 0x24, 0x34, 0x31, 0x5D},
                   {"[$5B]$41]"}},
        TrickyCase{"EntryThatIsAnEscape", {"07=[$41]", "41=[$41]"}, {0x07, 0x41}, {"[$07][$41]"}},
        TrickyCase{"BlanksAtBothEnds",
                   {"20= ", "41=A"},
                   {0x20, 0x41, 0x20, 0x20, 0x41, 0x20},
                   {"[$20]A  A[$20]"}},
        TrickyCase{
            "ControlCharactersAtBothEnds", {"09=\t", "41=A"}, {0x09, 0x41, 0x09}, {"[$09]A[$09]"}},
        TrickyCase{
            "EntryEndingInABlank", {"87=. ", "41=A"}, {0x41, 0x87, 0x41, 0x87}, {"A. A[$87]"}},
        TrickyCase{"HighBytesAreNeverTrimmed",
                   {"A0=\xA0", "41=A"},
                   {0xA0, 0x41, 0xA0},
                   {"\xA0"
                    "A\xA0"}},
        TrickyCase{"DirectivePrefix",
                   {"2E=.", "54=T", "45=E", "58=X"},
                   {0x2E, 0x54, 0x45, 0x58, 0x54, 0x2E},
                   {"[$2E]TEXT."}},
        TrickyCase{"DirectivePrefixInLowerCase",
                   {"2E=.", "65=e", "6E=n", "64=d", "74=t"},
                   {0x2E, 0x65, 0x6E, 0x64, 0x74},
                   {"[$2E]endt"}},
        TrickyCase{"PointerPrefix",
                   {"2E=.", "70=p", "6F=o", "69=i", "6E=n", "74=t", "65=e", "72=r"},
                   {0x2E, 0x70, 0x6F, 0x69, 0x6E, 0x74, 0x65, 0x72},
                   {"[$2E]pointer"}},
        TrickyCase{"LabelPrefix",
                   {"5F=_", "6C=l", "61=a", "62=b", "65=e"},
                   {0x5F, 0x6C, 0x61, 0x62, 0x65, 0x6C, 0x5F},
                   {"[$5F]label_"}},
        TrickyCase{"PrefixNotAtTheStart",
                   {"2E=.", "54=T", "45=E", "58=X", "41=A"},
                   {0x41, 0x2E, 0x54, 0x45, 0x58, 0x54},
                   {"A.TEXT"}},
        TrickyCase{"DirectiveAsOneEntry", {"99=.TEXT", "41=A"}, {0x99, 0x41}, {"[$99]A"}},
        TrickyCase{"CommentStartTakesRawForm",
                   {"3B=;", "7B={", "7D=}", "41=A"},
                   {0x3B, 0x41, 0x7B, 0x7D},
                   {"[$3B]A{}"}},
        TrickyCase{"BraceStartTakesRawForm", {"7B={", "7D=}"}, {0x7D, 0x7B}, {"[$7D]{"}},
        TrickyCase{
            "DoubleSlashStartTakesRawForm", {"2F=/", "41=A"}, {0x2F, 0x2F, 0x41}, {"[$2F]/A"}},
        TrickyCase{"CommentCharactersLaterAreText",
                   {"3B=;", "2F=/", "41=A"},
                   {0x41, 0x3B, 0x2F, 0x2F},
                   {"A;//"}},
        TrickyCase{"DecodeAndEncodeTextsDiffer",
                   {"41=abc", "41=a", "62=b", "63=c"},
                   {0x41, 0x62, 0x63},
                   {"[$41]bc"}},
        TrickyCase{"TextAsLongAsALineMayBe", {"41=" + kLong100}, {0x41}, {kLong100}},
        TrickyCase{"TextLongerThanALineMayBe", {"41=" + kLong100 + "x"}, {0x41}, {"[$41]"}},
        TrickyCase{"LineFeedInText", {"41=a\nb"}, {0x41}, {"[$41]"}},
        TrickyCase{"CarriageReturnInText", {"41=a\rb"}, {0x41}, {"[$41]"}},
        TrickyCase{"EndOfFileMarkInText",
                   {"41=a\x1A"
                    "b"},
                   {0x41},
                   {"[$41]"}},
        TrickyCase{"Empty", {"41=A"}, {}, {}}),
    test::CaseName());

// --- Lines stay short -----------------------------------------------------

struct WidthCase {
  const char* name;
  std::vector<std::string> table;
  Bytes codes;
  std::vector<std::size_t> widths;  // of the lines, in order
};

void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class FilledLineWidthTest : public testing::TestWithParam<WidthCase> {};

TEST_P(FilledLineWidthTest, CutsLinesWellInsideOneRead) {
  const WidthCase& c = GetParam();
  const CharTable table = MakeTable(c.table);
  const Lines lines = Fill(c.codes, table);
  std::vector<std::size_t> widths;
  for (const std::string& line : lines) widths.push_back(line.size());
  EXPECT_EQ(widths, c.widths);
  EXPECT_EQ(test::HexBytes(ReadBack(lines, table)), test::HexBytes(c.codes));
}

INSTANTIATE_TEST_SUITE_P(
    Strings, FilledLineWidthTest,
    testing::Values(
        WidthCase{"LongestStringOfText", {"61=a"}, Bytes(255, 0x61), {100, 100, 55}},
        WidthCase{"LongestStringWithoutEntries",
                  {},
                  Bytes(255, 0x61),
                  {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 75}},
        // Every "a" must become [$02], five times as wide as planned: the
        // line is split until it fits.
        WidthCase{"TextThatAllTurnsRaw", {"01=a", "02=a"}, Bytes(100, 0x02), {125, 125, 125, 125}},
        WidthCase{"WideEntriesStartNewLines",
                  {"61=a", "80=" + std::string(60, 'w')},
                  {0x61, 0x80, 0x80, 0x61},
                  {61, 61}},
        WidthCase{
            "OneCodeFillsALine", {"61=a", "41=" + kLong100}, {0x61, 0x41, 0x61}, {1, 100, 1}}),
    test::CaseName());

// --- The property, over generated tables and strings ----------------------

// Table texts built to collide: a small alphabet, the characters that mean
// something to the script reader and the encoder, blanks, control and high
// bytes, prefixes of one another, directive and label words, bracketed names
// in mixed case, and now and then a text too long for a line. Never a
// character that a table file cannot hold (CR, LF, 0x1A, a zero byte).
class TableMaker {
 public:
  explicit TableMaker(std::uint32_t seed) : random_(seed) {}

  CharTable Make() {
    CharTable table;
    const int entries = Pick(0, 255);
    for (int n = 0; n < entries; ++n) {
      char index[4];
      std::snprintf(index, sizeof index, "%02X=", Pick(0, 255));
      ApplyTableLine(table, index + Text());
    }
    return table;
  }

  Bytes Codes(std::size_t count) {
    Bytes codes(count);
    for (std::uint8_t& code : codes) code = static_cast<std::uint8_t>(Pick(0, 255));
    return codes;
  }

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  std::string Text() {
    static const char* const kWords[] = {
        ".TEXT",    ".text",   ".ENDT",    ".EndT",  ".START-TEXT", ".END-TEXT", ".PTRLIST",
        ".POINTER", "_Label_", "_LABEL_x", "[Hero]", "[HERO]",      "[hero",     "[$",
        "[$4",      "[$41]",   "//",       ";",      "{",           "}",         "the",
        "th",       "he",      ". ",       " ",      "  ",          "\t",        "a",
        "ab",       "abc",     "b",        "[",      "$",           "]",         "."};
    static const char kAlphabet[] = "abAB[$]4;{}/._ \t";
    switch (Pick(0, 9)) {
      case 0:
      case 1:
        return kWords[Pick(0, static_cast<int>(std::size(kWords)) - 1)];
      case 2:
        return std::string(static_cast<std::size_t>(Pick(95, 110)), 'w');
      case 3:
        return std::string(1, static_cast<char>(Pick(0x80, 0xFF)));
      case 4: {
        const int control = Pick(0x01, 0x1F);
        const bool unreadable = control == '\n' || control == '\r' || control == 0x1A;
        return std::string(1, static_cast<char>(unreadable ? '\t' : control));
      }
      default: {
        std::string text;
        const int length = Pick(1, 4);
        for (int i = 0; i < length; ++i) text += kAlphabet[Pick(0, sizeof kAlphabet - 2)];
        return text;
      }
    }
  }

  std::mt19937 random_;
};

TEST(FilledLinesProperty, EveryStringReadsBackExactly) {
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    TableMaker maker(seed);
    const CharTable table = maker.Make();
    const EncodeIndex index(table);
    for (int n = 0; n < 10; ++n) {
      const Bytes codes = maker.Codes(static_cast<std::size_t>(maker.Pick(1, 255)));
      const Lines lines = FilledLines(codes, table, index);
      const Bytes back = ReadBack(lines, table);
      if (back != codes) {
        ADD_FAILURE() << "seed " << seed << ", string " << n
                      << "\n  codes: " << test::HexBytes(codes)
                      << "\n  back:  " << test::HexBytes(back);
        return;
      }
    }
  }
}

// --- The whole script -----------------------------------------------------

// A script split at its blocks: the text outside them, and the lines that
// stand between each ".TEXT" line and its ".ENDT" line.
struct ScriptParts {
  std::string outside;  // the script with every block body taken out
  std::vector<Lines> bodies;
};

ScriptParts SplitAtBlocks(std::string_view script) {
  constexpr std::string_view kOpen = "\r\n.TEXT\r\n";
  constexpr std::string_view kClose = "\r\n.ENDT\r\n";
  ScriptParts parts;
  std::size_t from = 0;
  for (std::size_t open = script.find(kOpen); open != std::string_view::npos;
       open = script.find(kOpen, from)) {
    // The body starts after the ".TEXT" line; the line break before ".ENDT"
    // ends its last line.
    const std::size_t body = open + kOpen.size();
    const std::size_t close = script.find(kClose, body - 2);
    if (close == std::string_view::npos) break;
    parts.outside += script.substr(from, body - from);
    Lines lines;
    std::string_view rest = script.substr(body, close < body ? 0 : close - body);
    for (std::size_t end = rest.find("\r\n"); end != std::string_view::npos;
         end = rest.find("\r\n")) {
      lines.emplace_back(rest.substr(0, end));
      rest.remove_prefix(end + 2);
    }
    lines.emplace_back(rest);
    parts.bodies.push_back(std::move(lines));
    from = std::max(close, body);
  }
  parts.outside += script.substr(from);
  return parts;
}

// `script` (a template) with its last block replaced by the comment that
// says the string was left out, as the pre-filled script has it for a string
// that runs past the region's end.
std::string WithLastLeftOut(std::string script) {
  const std::string block = "\r\n.TEXT\r\n\r\n.ENDT\r\n\r\n\r\n";
  const std::size_t at = script.rfind(block);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) {
    script.replace(at, block.size(), "\r\n" + std::string(kLeftOutComment) + "\r\n\r\n\r\n");
  }
  return script;
}

// Whether the last of strings of `lengths`, back to back from the region's
// start, does not fit before its end: its last byte lies on the region's last
// byte (CPU 0xBC3F), which the insertion never writes, or past it.
bool LastRunsPastTheEnd(const std::vector<std::size_t>& lengths) {
  std::size_t a = 0xB06D;
  for (std::size_t n = 0; n + 1 < lengths.size(); ++n) a += 1 + lengths[n];
  return !lengths.empty() && a + lengths.back() >= 0xBC3F;
}

std::string BuildFilled(const Bytes& image, const CharTable& table) {
  RomImage rom = test::LoadedImage(image);
  return BuildFilledScript(rom, table);
}

std::string BuildTemplate(const Bytes& image, const CharTable& table) {
  RomImage rom = test::LoadedImage(image);
  return BuildScriptTemplate(rom, table);
}

TEST(FilledScript, SampleBankHoldsItsText) {
  const std::string filled = BuildFilled(test::SampleBankImage(), test::SampleBankTable());
  // Its last string, of length 0, has its length byte on the region's last
  // byte: it is left out.
  std::string expected = WithLastLeftOut(test::SampleBankTemplateWithTable());
  // The first three strings hold text; every later one is of length 0 and
  // keeps the template's empty line.
  std::size_t at = 0;
  for (const char* body : {"AB[$40]", "ingA", "B"}) {
    at = expected.find(".TEXT\r\n\r\n.ENDT", at);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, 7 + 2, ".TEXT\r\n" + std::string(body) + "\r\n");
    ++at;
  }
  EXPECT_EQ(test::FirstDifference(filled, expected), "");
}

TEST(FilledScript, WithoutEntriesEveryCodeIsRaw) {
  const ScriptParts parts = SplitAtBlocks(BuildFilled(test::SampleBankImage(), CharTable()));
  ASSERT_GE(parts.bodies.size(), 4u);
  EXPECT_EQ(parts.bodies[0], Lines{"[$0A][$0B][$40]"});
  EXPECT_EQ(parts.bodies[1], Lines{"[$24][$0A]"});
  EXPECT_EQ(parts.bodies[2], Lines{"[$0B]"});
  EXPECT_EQ(parts.bodies[3], Lines{""});
}

TEST(FilledScript, WorkBuffersAsTheTemplateLeavesThem) {
  const Bytes image = test::SampleBankImage();
  RomImage filled = test::LoadedImage(image);
  RomImage plain = test::LoadedImage(image);
  BuildFilledScript(filled, test::SampleBankTable());
  BuildScriptTemplate(plain, test::SampleBankTable());
  EXPECT_TRUE(test::SameBytes(filled.Buffers->RomData, image));
  EXPECT_TRUE(test::SameBytes(filled.Buffers->CpuView, plain.Buffers->CpuView));
  EXPECT_TRUE(test::SameBytes(filled.Buffers->TargetMarks, plain.Buffers->TargetMarks));
  EXPECT_FALSE(filled.RomModified);
}

TEST(FilledScript, RefusesAnImageWithoutTheTextBank) {
  RomImage rom = test::LoadedImage(test::PatternImage(0x3000F));
  EXPECT_THROW(BuildFilledScript(rom, test::SampleBankTable()), std::invalid_argument);
}

// A generated image: the text region holds strings of random lengths and
// codes back to back, the last one running past the region's end when it
// happens to; the pointers hold string starts, addresses inside strings and
// addresses outside the region.
class ImageMaker {
 public:
  explicit ImageMaker(TableMaker& maker) : maker_(maker) {}

  Bytes Make(std::vector<std::size_t>& lengths) {
    Bytes image = test::PatternImage(maker_.Pick(0, 1) == 0 ? 0x30010 : 0x40010);
    std::vector<std::uint16_t> starts;
    lengths.clear();
    std::uint32_t a = 0xB06D;
    while (a < 0xBC40) {
      const int kind = maker_.Pick(0, 9);
      const int length = kind == 0 ? 0 : kind <= 6 ? maker_.Pick(1, 40) : maker_.Pick(41, 255);
      Bytes bytes = maker_.Codes(static_cast<std::size_t>(length));
      bytes.insert(bytes.begin(), static_cast<std::uint8_t>(length));
      test::PutBankBytes(image, static_cast<std::uint16_t>(a), bytes);
      starts.push_back(static_cast<std::uint16_t>(a));
      lengths.push_back(static_cast<std::size_t>(length));
      a += 1 + static_cast<std::uint32_t>(length);
    }
    for (int n = 0; n < 11; ++n) {
      const int kind = maker_.Pick(0, 5);
      std::uint16_t value =
          starts[static_cast<std::size_t>(maker_.Pick(0, static_cast<int>(starts.size()) - 1))];
      if (kind == 4) value = static_cast<std::uint16_t>(value + 1);
      if (kind == 5) value = static_cast<std::uint16_t>(maker_.Pick(0, 0xFFFF));
      test::SetPointer(image, n, value);
    }
    return image;
  }

 private:
  TableMaker& maker_;
};

// Every block of the filled script of generated images and tables reads back
// as its string, and outside the blocks the script is the template.
TEST(FilledScriptProperty, BlocksReadBackAndTheRestIsTheTemplate) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    TableMaker maker(seed * 7919);
    const CharTable table = maker.Make();
    std::vector<std::size_t> lengths;
    const Bytes image = ImageMaker(maker).Make(lengths);
    const std::string filled = BuildFilled(image, table);
    const ScriptParts parts = SplitAtBlocks(filled);
    SCOPED_TRACE("seed " + std::to_string(seed));

    // A last string that does not fit is left out, with a comment.
    const bool leftOut = LastRunsPastTheEnd(lengths);
    const std::string templ = BuildTemplate(image, table);
    EXPECT_EQ(test::FirstDifference(parts.outside, leftOut ? WithLastLeftOut(templ) : templ), "");
    if (leftOut) lengths.pop_back();
    ASSERT_EQ(parts.bodies.size(), lengths.size());
    std::size_t at = test::BankFileOffset(0xB06D);
    for (std::size_t n = 0; n < lengths.size(); ++n) {
      const Bytes codes(image.begin() + static_cast<long>(at + 1),
                        image.begin() + static_cast<long>(at + 1 + lengths[n]));
      at += 1 + lengths[n];
      if (codes.empty()) {
        EXPECT_EQ(parts.bodies[n], Lines{""}) << "string " << n;
        continue;
      }
      const Bytes back = ReadBack(parts.bodies[n], table);
      if (back != codes) {
        ADD_FAILURE() << "string " << n << "\n  codes: " << test::HexBytes(codes)
                      << "\n  back:  " << test::HexBytes(back);
        break;
      }
    }
  }
}

// --- The round trip through the insertion ---------------------------------

// The filled script with its .END-TEXT bound moved to the end of the text
// bank, past any last string.
std::string WithRoomToTheBankEnd(std::string script) {
  const std::string bound = ".END-TEXT   = $0x2FC50\r\n";
  const std::size_t at = script.find(bound);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) script.replace(at, bound.size(), ".END-TEXT   = $0x30010\r\n");
  return script;
}

struct Insertion {
  int result = -1;
  Bytes image;
  Lines log;
};

// Inserts `script` into `image` through the insertion driver, as Insert TEXT
// data to ROM does with one file.
Insertion Insert(const Bytes& image, const CharTable& table, const std::string& script) {
  test::TempDir dir;
  const std::string path = dir.File("script.txt");
  test::WriteFileText(path, script);
  RomImage rom = test::LoadedImage(image);
  const EncodeIndex index(table);
  std::optional<std::int32_t> PtrListOffset;
  test::ScriptedWindow window;
  InsertFileReport report;
  Insertion insertion;
  insertion.result = InsertScriptFile(rom, index, PtrListOffset, path, window, report);
  insertion.image = rom.Buffers->RomData;
  insertion.log = window.LogLines();
  return insertion;
}

// The first offsets at which two images differ, in hex.
std::string Differences(const Bytes& actual, const Bytes& expected) {
  if (actual.size() != expected.size()) return "sizes differ";
  std::string out;
  int shown = 0;
  for (std::size_t i = 0; i < actual.size() && shown < 16; ++i) {
    if (actual[i] == expected[i]) continue;
    char line[64];
    std::snprintf(line, sizeof line, "0x%05zX: %02X, expected %02X\n", i, actual[i], expected[i]);
    out += line;
    ++shown;
  }
  return out;
}

// Inserting the unchanged filled script of generated images and tables gives
// back the image byte for byte: every string, every pointer, and nothing else
// touched.
TEST(FilledScriptRoundTrip, UnchangedScriptGivesBackTheImage) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TableMaker maker(seed * 104729);
    const CharTable table = maker.Make();
    std::vector<std::size_t> lengths;
    const Bytes image = ImageMaker(maker).Make(lengths);
    const std::string script = WithRoomToTheBankEnd(BuildFilled(image, table));

    const Insertion insertion = Insert(image, table, script);
    EXPECT_EQ(insertion.result, 0) << (insertion.log.empty() ? "" : insertion.log.back());
    EXPECT_EQ(Differences(insertion.image, image), "");
  }
}

TEST(FilledScriptRoundTrip, SampleBankGivesBackTheImage) {
  const Bytes image = test::SampleBankImage();
  for (const CharTable& table : {test::SampleBankTable(), CharTable()}) {
    const Insertion insertion =
        Insert(image, table, WithRoomToTheBankEnd(BuildFilled(image, table)));
    EXPECT_EQ(insertion.result, 0);
    EXPECT_EQ(Differences(insertion.image, image), "");
  }
}

// With the template's own bound, the unchanged script inserts with no error
// and changes no byte: the string that runs past the region's end is left out
// of it, so its bytes stay as they are.
TEST(FilledScriptRoundTrip, TemplateBoundGivesBackTheImage) {
  const Bytes sample = test::SampleBankImage();
  const Insertion insertion =
      Insert(sample, test::SampleBankTable(), BuildFilled(sample, test::SampleBankTable()));
  EXPECT_EQ(insertion.result, 0);
  EXPECT_EQ(insertion.log.size(), 1u) << "no warning: " << insertion.log.back();
  EXPECT_EQ(Differences(insertion.image, sample), "");

  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TableMaker maker(seed * 15485863);
    const CharTable table = maker.Make();
    std::vector<std::size_t> lengths;
    const Bytes image = ImageMaker(maker).Make(lengths);
    const Insertion generated = Insert(image, table, BuildFilled(image, table));
    EXPECT_EQ(generated.result, 0) << (generated.log.empty() ? "" : generated.log.back());
    EXPECT_EQ(Differences(generated.image, image), "");
  }
}

}  // namespace
}  // namespace h4
