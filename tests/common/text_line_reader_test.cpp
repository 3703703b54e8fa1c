#include "common/text_line_reader.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace h4 {
namespace {

struct Piece {
  std::string text;
  bool lineFeed;
  bool operator==(const Piece&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Piece& p) {
  return os << "{\"" << p.text << "\", " << (p.lineFeed ? "LF" : "no LF") << "}";
}

std::vector<Piece> ReadAll(const std::string& bytes) {
  std::string copy = bytes;  // fmemopen needs a writable buffer
  FILE* file = ::fmemopen(copy.data(), copy.size(), "rb");
  std::vector<Piece> pieces;
  if (copy.empty()) return pieces;  // fmemopen refuses a zero-size buffer
  EXPECT_NE(file, nullptr);
  TextLineReader reader(file);
  TextPiece piece;
  while (reader.Next(piece)) pieces.push_back({piece.text, piece.lineFeed});
  // Next returns false at a plain end and after a read error alike, so the loop alone can't tell
  // which one stopped it.
  EXPECT_FALSE(reader.Failed());
  std::fclose(file);
  return pieces;
}

struct ReaderCase {
  const char* name;
  std::string input;
  std::vector<Piece> expected;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
  *os << c.name << " (input " << testing::PrintToString(c.input) << ")";
}

class TextLineReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(TextLineReaderTest, SplitsAsTheFormatsRead) {
  EXPECT_EQ(ReadAll(GetParam().input), GetParam().expected);
}

// These lengths sit on either side of the piece limit of 254, in which the line feed counts: 253
// characters and their line feed fit one read, while 254 leave the line feed to come alone as an
// empty piece.
const std::string k253(253, 'a');
const std::string k254(254, 'b');

// Carriage returns are dropped before counting. A line of 300 characters gives 254 and 46, with
// the flag set on the second piece; 508 at the end of the input give two pieces and no empty
// third. A 0x1A ends the input even in mid-line: "cd" comes back without a line feed and "ef" is
// not read.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextLineReaderTest,
    testing::Values(
        ReaderCase{"Empty", "", {}},
        ReaderCase{"LfLines", "ab\ncd\n", {{"ab", true}, {"cd", true}}},
        ReaderCase{"LastLineWithoutLf", "ab\ncd", {{"ab", true}, {"cd", false}}},
        ReaderCase{"CrLfReadsAsLf", "ab\r\ncd\r\n", {{"ab", true}, {"cd", true}}},
        ReaderCase{"CrDroppedAnywhere", "a\rb\r\r\n\rc", {{"ab", true}, {"c", false}}},
        ReaderCase{"EmptyLinesKept", "\n\nx\n", {{"", true}, {"", true}, {"x", true}}},
        ReaderCase{"SubEndsTheFile",
                   "ab\ncd\x1A"
                   "ef\ngh\n",
                   {{"ab", true}, {"cd", false}}},
        ReaderCase{"SubAtLineStart",
                   "ab\n\x1A"
                   "cd\n",
                   {{"ab", true}}},
        ReaderCase{
            "ZeroBytesPassThrough", std::string("a\0b\n", 4), {{std::string("a\0b", 3), true}}},
        ReaderCase{"HighBytesUnchanged", "\xE9\xFF\x80\n", {{"\xE9\xFF\x80", true}}},
        ReaderCase{"253CharsAndLfIsOneRead", k253 + "\nz", {{k253, true}, {"z", false}}},
        ReaderCase{
            "254CharsThenEmptyPiece", k254 + "\nz", {{k254, false}, {"", true}, {"z", false}}},
        ReaderCase{"254CharsCrLfThenEmptyPiece",
                   k254 + "\r\nz",
                   {{k254, false}, {"", true}, {"z", false}}},
        ReaderCase{
            "CrDoesNotCount", std::string(253, 'c') + "\r\r\r\n", {{std::string(253, 'c'), true}}},
        ReaderCase{"300CharsSplit254And46",
                   std::string(300, 'd') + "\n",
                   {{std::string(254, 'd'), false}, {std::string(46, 'd'), true}}},
        ReaderCase{"LongLineAtEnd",
                   std::string(508, 'e'),
                   {{std::string(254, 'e'), false}, {std::string(254, 'e'), false}}}),
    test::CaseName());

// The lines add up to 208,890 bytes of input and vary in length, so refills of a buffer fall at
// different places within a line.
TEST(TextLineReader, ReadsPastItsBufferSize) {
  std::string input;
  std::vector<Piece> expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string line = "line" + std::to_string(i);
    input += line + "\r\n";
    expected.push_back({line, true});
  }
  EXPECT_EQ(ReadAll(input), expected);
}

// The formats' rules taken one byte at a time, as they are written: what
// every read of TextLineReader must give, wherever its blocks of bytes end.
struct FullPiece {
  std::string text;
  bool lineFeed;
  std::int64_t line;
  std::int64_t column;
  bool lineGoesOn = false;
  bool operator==(const FullPiece&) const = default;
};

std::ostream& operator<<(std::ostream& os, const FullPiece& p) {
  return os << "{" << p.text.size() << " bytes, " << (p.lineFeed ? "LF" : "no LF") << ", line "
            << p.line << ", column " << p.column << (p.lineGoesOn ? ", goes on" : "") << "}";
}

std::vector<FullPiece> ReadByRule(const std::string& bytes, std::optional<std::int64_t>& markAt) {
  std::vector<FullPiece> pieces;
  std::int64_t line = 1;
  std::int64_t column = 1;
  std::size_t at = 0;
  for (bool ended = false; !ended;) {
    FullPiece piece{"", false, line, column};
    std::size_t taken = 0;
    while (taken < TextLineReader::kMaxRead) {
      if (at == bytes.size() || bytes[at] == '\x1A') {
        if (at < bytes.size()) markAt = column + static_cast<std::int64_t>(taken);
        ended = true;
        break;
      }
      const char c = bytes[at++];
      if (c == '\r') continue;
      ++taken;
      if (c == '\n') {
        piece.lineFeed = true;
        break;
      }
      piece.text += c;
    }
    if (piece.lineFeed) {
      ++line;
      column = 1;
    } else {
      column += static_cast<std::int64_t>(taken);
    }
    if (!ended && !piece.lineFeed) {
      // A full read: its line goes on unless only CRs and a line end follow.
      std::size_t next = at;
      while (next < bytes.size() && bytes[next] == '\r') ++next;
      piece.lineGoesOn = next < bytes.size() && bytes[next] != '\n' && bytes[next] != '\x1A';
    }
    if (!ended || taken > 0) pieces.push_back(piece);
  }
  return pieces;
}

std::vector<FullPiece> ReadWith(TextLineReader& reader, std::optional<std::int64_t>& markAt) {
  std::vector<FullPiece> pieces;
  TextPiece piece;
  while (reader.Next(piece)) {
    pieces.push_back({piece.text, piece.lineFeed, piece.line, piece.column, piece.lineGoesOn});
  }
  if (reader.EndMarkMet()) markAt = reader.EndMarkMet()->column;
  return pieces;
}

// Long texts of short and long lines, carriage returns anywhere (runs of
// them, before and after line feeds, at the 254th character and at the ends
// of the stream's 64 KiB blocks) and sometimes a 0x1A: a stream and the same
// text in memory read exactly as the rules read them.
TEST(TextLineReader, EveryReadFollowsTheRulesWhereverBlocksEnd) {
  std::mt19937 random(28);
  for (int round = 0; round < 12; ++round) {
    std::string bytes;
    const std::size_t size = 60000 + random() % 80000;
    while (bytes.size() < size) {
      const std::size_t length = random() % 4 == 0 ? random() % 700 : random() % 60;
      for (std::size_t i = 0; i < length; ++i) {
        // Bytes near the three that end a read (0x00, 0x09, 0x19, 0x1B) and
        // high ones, besides letters and carriage returns.
        static constexpr char kOdd[] = {'\0', '\t', '\x19', '\x1B', '\x7F', '\x80', '\xE9', '\xFF'};
        const unsigned pick = random() % 100;
        bytes += pick < 6 ? '\r' : pick < 14 ? kOdd[pick - 6] : static_cast<char>('a' + pick % 26);
      }
      bytes += random() % 3 == 0 ? "\r\n" : "\n";
    }
    // Carriage returns around the first block's end.
    bytes.replace(65534, 4, "\r\r\n\r");
    if (round % 3 == 2) bytes[bytes.size() - 1000 - random() % 5000] = '\x1A';

    std::optional<std::int64_t> expectedMark;
    const std::vector<FullPiece> expected = ReadByRule(bytes, expectedMark);

    TextLineReader inMemory(bytes);
    std::optional<std::int64_t> memoryMark;
    EXPECT_EQ(ReadWith(inMemory, memoryMark), expected) << "round " << round;
    EXPECT_EQ(memoryMark, expectedMark);

    std::string copy = bytes;
    FILE* file = ::fmemopen(copy.data(), copy.size(), "rb");
    ASSERT_NE(file, nullptr);
    TextLineReader fromStream(file);
    std::optional<std::int64_t> streamMark;
    EXPECT_EQ(ReadWith(fromStream, streamMark), expected) << "round " << round;
    EXPECT_EQ(streamMark, expectedMark);
    EXPECT_FALSE(fromStream.Failed());
    std::fclose(file);
  }
}

// What follows a full read decides whether its line goes on: a character
// of the line does, a line end or the file's end does not, whatever carriage
// returns stand before it. A filler of line feeds before the text puts the
// full read's end at the end of the stream's first 64 KiB block, so that the
// look past it needs the next block.
struct GoesOnCase {
  const char* name;
  std::size_t filler;  // line feeds before `text`, each an empty piece
  std::string text;
  // The pieces of `text`: whether each goes on, and where the lone carriage
  // return of each stands (see TextPiece).
  std::vector<bool> goesOn;
  std::vector<std::optional<std::size_t>> loneCarriageReturn;
};

void PrintTo(const GoesOnCase& c, std::ostream* os) { *os << c.name; }

class LineGoesOnTest : public testing::TestWithParam<GoesOnCase> {};

void ExpectGoesOn(TextLineReader& reader, const GoesOnCase& c, const char* from) {
  TextPiece piece;
  for (std::size_t i = 0; i < c.filler; ++i) {
    ASSERT_TRUE(reader.Next(piece)) << from;
    ASSERT_TRUE(piece.text.empty() && piece.lineFeed) << from << ": filler piece " << i;
  }
  std::vector<bool> goesOn;
  std::vector<std::optional<std::size_t>> lone;
  while (reader.Next(piece)) {
    goesOn.push_back(piece.lineGoesOn);
    lone.push_back(piece.loneCarriageReturn);
  }
  EXPECT_EQ(goesOn, c.goesOn) << from;
  EXPECT_EQ(lone, c.loneCarriageReturn) << from;
  EXPECT_FALSE(reader.Failed()) << from;
}

TEST_P(LineGoesOnTest, OnlyWhenACharacterOfTheLineFollows) {
  const GoesOnCase& c = GetParam();
  const std::string bytes = std::string(c.filler, '\n') + c.text;
  TextLineReader inMemory(bytes);
  ExpectGoesOn(inMemory, c, "in memory");
  std::string copy = bytes;
  FILE* file = ::fmemopen(copy.data(), copy.size(), "rb");
  ASSERT_NE(file, nullptr);
  TextLineReader fromStream(file);
  ExpectGoesOn(fromStream, c, "from a stream");
  std::fclose(file);
}

// The full read of k254 after this many line feeds ends with the first block.
constexpr std::size_t kToBlockEnd = 64 * 1024 - 254;
const std::optional<std::size_t> kNoCr;

INSTANTIATE_TEST_SUITE_P(
    Cases, LineGoesOnTest,
    testing::Values(
        GoesOnCase{"ShortLastLine", 0, "ab", {false}, {kNoCr}},
        GoesOnCase{"FullReadEndsTheFile", 0, k254, {false}, {kNoCr}},
        GoesOnCase{"FullReadThenCrsEndTheFile", 0, k254 + "\r\r", {false}, {kNoCr}},
        GoesOnCase{
            "FullReadThenLineFeed", 0, k254 + "\nz", {false, false, false}, {kNoCr, kNoCr, kNoCr}},
        GoesOnCase{
            "FullReadThenCrLf", 0, k254 + "\r\nz", {false, false, false}, {kNoCr, kNoCr, kNoCr}},
        GoesOnCase{"FullReadThenEndMark", 0, k254 + "\x1Az", {false}, {kNoCr}},
        GoesOnCase{"FullReadThenCrAndEndMark", 0, k254 + "\r\x1Az", {false}, {kNoCr}},
        GoesOnCase{"FullReadThenACharacter", 0, k254 + "z\n", {true, false}, {kNoCr, kNoCr}},
        GoesOnCase{"FullReadThenALoneCr", 0, k254 + "\rz", {true, false}, {kNoCr, 0}},
        GoesOnCase{"TwoFullReads", 0, std::string(508, 'e'), {true, false}, {kNoCr, kNoCr}},
        GoesOnCase{"TwoFullReadsThenLineFeed",
                   0,
                   std::string(508, 'e') + "\n",
                   {true, false, false},
                   {kNoCr, kNoCr, kNoCr}},
        GoesOnCase{"AtBlockEndThenCrLf",
                   kToBlockEnd,
                   k254 + "\r\nz",
                   {false, false, false},
                   {kNoCr, kNoCr, kNoCr}},
        GoesOnCase{
            "AtBlockEndThenACharacter", kToBlockEnd, k254 + "z", {true, false}, {kNoCr, kNoCr}},
        GoesOnCase{"CrAtBlockEndThenLineFeed",
                   kToBlockEnd - 1,
                   k254 + "\r\nz",
                   {false, false, false},
                   {kNoCr, kNoCr, kNoCr}},
        GoesOnCase{"CrAtBlockEndThenACharacter",
                   kToBlockEnd - 1,
                   k254 + "\rz",
                   {true, false},
                   {kNoCr, 0}}),
    test::CaseName());

// A stream of `bytes` whose reads fail once `goodBytes` have been read.
struct FailingSource {
  std::string bytes;
  std::size_t goodBytes;
  std::size_t at = 0;
};

// The stream keeps a pointer to `source`, which must therefore outlive the FILE. No seek function
// is set, so a reader can't rewind after looking at the first bytes.
FILE* OpenFailing(FailingSource& source) {
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* out, size_t size) -> ssize_t {
    auto& src = *static_cast<FailingSource*>(cookie);
    // Tested before the end of the data, so a `goodBytes` above the size, such as the 99 in the
    // rows below, means the stream ends without an error.
    if (src.at >= src.goodBytes) return -1;
    if (src.at >= src.bytes.size()) return 0;
    const std::size_t n = std::min({size, src.goodBytes - src.at, src.bytes.size() - src.at});
    src.bytes.copy(out, n, src.at);
    src.at += n;
    return static_cast<ssize_t>(n);
  };
  return ::fopencookie(&source, "rb", io);
}

struct MarkRow {
  const char* name;
  std::string bytes;
  std::size_t goodBytes;
  ByteOrderMark mark;
  std::vector<std::string> pieces;
  bool failed;
};

void PrintTo(const MarkRow& row, std::ostream* out) { *out << row.name; }

class ReaderByteOrderMarkTest : public testing::TestWithParam<MarkRow> {};

// The look at the first bytes skips a UTF-8 mark and tells a UTF-16 one; it
// reports no read error of its own: a 0x1A before the error still ends the
// file first.
TEST_P(ReaderByteOrderMarkTest, LooksAtTheVeryStartOnly) {
  const MarkRow& row = GetParam();
  FailingSource source{row.bytes, row.goodBytes};
  FILE* file = OpenFailing(source);
  ASSERT_NE(file, nullptr);
  TextLineReader reader(file);
  EXPECT_EQ(reader.SkipByteOrderMark(), row.mark);
  std::vector<std::string> pieces;
  TextPiece piece;
  while (row.mark != ByteOrderMark::kUtf16 && reader.Next(piece)) pieces.push_back(piece.text);
  EXPECT_EQ(pieces, row.pieces);
  EXPECT_EQ(reader.Failed(), row.failed);
  std::fclose(file);

  // What a whole-file read keeps of the same stream, its good bytes and the
  // error after them, reads as the stream does.
  const bool fails = row.goodBytes <= row.bytes.size();
  const std::string kept = row.bytes.substr(0, std::min(row.goodBytes, row.bytes.size()));
  TextLineReader fromText(kept, fails ? EIO : 0);
  EXPECT_EQ(fromText.SkipByteOrderMark(), row.mark);
  pieces.clear();
  while (row.mark != ByteOrderMark::kUtf16 && fromText.Next(piece)) pieces.push_back(piece.text);
  EXPECT_EQ(pieces, row.pieces);
  EXPECT_EQ(fromText.Failed(), row.failed);
  EXPECT_EQ(fromText.ReadError(), row.failed ? EIO : 0);
}

// In the last row two good bytes match the start of a UTF-8 mark before the read fails: they are
// given back as text, and the failure shows afterwards. In the row before it, the 0x1A ends the
// file first, so Failed stays false.
INSTANTIATE_TEST_SUITE_P(
    Marks, ReaderByteOrderMarkTest,
    testing::Values(
        MarkRow{"Utf8Skipped",
                "\xEF\xBB\xBF"
                "ab\ncd",
                99,
                ByteOrderMark::kUtf8,
                {"ab", "cd"},
                false},
        MarkRow{"OnlyAtTheStart",
                "ab\n\xEF\xBB\xBF",
                99,
                ByteOrderMark::kNone,
                {"ab", "\xEF\xBB\xBF"},
                false},
        MarkRow{"Utf16LittleEndian",
                "\xFF\xFE"
                "a",
                99,
                ByteOrderMark::kUtf16,
                {},
                false},
        MarkRow{"Utf16BigEndian", "\xFE\xFF", 99, ByteOrderMark::kUtf16, {}, false},
        MarkRow{"ShortFile", "\xEF", 99, ByteOrderMark::kNone, {"\xEF"}, false},
        MarkRow{"EndMarkBeforeAReadError", "\x1A\xFF\xFF", 1, ByteOrderMark::kNone, {}, false},
        MarkRow{"ReadErrorInsideTheMark",
                "\xEF\xBB\xBF"
                "ab",
                2,
                ByteOrderMark::kNone,
                {"\xEF\xBB"},
                true}),
    test::CaseName());

}  // namespace
}  // namespace h4
