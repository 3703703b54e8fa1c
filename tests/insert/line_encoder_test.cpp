#include "insert/line_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/plain_line_encoder.h"
#include "support/scripted_window.h"
#include "support/table_fixture.h"

namespace h4 {
namespace {

using test::ScriptedWindow;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

constexpr char kRevise[] = "              Revise the script and try again. ";

using test::MakeTable;

// The two encoders under one signature: the fast one builds its index from
// the table, the plain one reads the table directly.
using Encoder = std::function<int(std::string_view, RomImage&, std::int32_t&, std::uint8_t&,
                                  std::int64_t, std::int32_t, const CharTable&, WindowLayer&)>;

// Adapts EncodeTextLine, which wants a prepared index, to the Encoder signature, which passes the
// table. The index is rebuilt on every call; tests with many lines build it once and call
// EncodeTextLine directly.
int FastEncode(std::string_view line, RomImage& rom, std::int32_t& WritePos,
               std::uint8_t& LengthByte, std::int64_t lineNumber, std::int32_t EndOffset,
               const CharTable& table, WindowLayer& window) {
  const EncodeIndex index(table);
  return EncodeTextLine(line, rom, WritePos, LengthByte, lineNumber, EndOffset, index, window);
}

struct Implementation {
  const char* name;
  Encoder encode;
};

const Implementation kImplementations[] = {
    {"Fast", FastEncode},
    {"Plain", test::PlainEncodeTextLine},
};

// Filler that marks untouched bytes. A stray write of this same value would not show in Trampled,
// so encoded test bytes should differ from it.
constexpr std::uint8_t kCanary = 0xEE;
constexpr std::int32_t kImageSize = 0x30010;
constexpr std::int32_t kLengthByteAt = 0x2F07D;

// An image of canary bytes with a string opened at `lengthByteAt`: its
// length byte is 0 and WritePos stands just after it.
struct EncodeRun {
  RomImage rom;
  std::int32_t lengthByteAt;
  std::int32_t WritePos;
  ScriptedWindow window;
  int result = 0;

  explicit EncodeRun(std::int32_t size = kImageSize, std::int32_t lengthByte = kLengthByteAt)
      : lengthByteAt(lengthByte), WritePos(lengthByte + 1) {
    rom = LoadedRomImage(Bytes(static_cast<std::size_t>(size), kCanary), "/game.nes");
    LengthByte() = 0;
  }
  // Returns a reference into the image itself, so an encoder given both rom and this reference
  // keeps its count inside RomData. It stays valid only while that buffer is neither replaced nor
  // resized.
  std::uint8_t& LengthByte() {
    return rom.Buffers->RomData[static_cast<std::size_t>(lengthByteAt)];
  }
  // The bytes from just after the length byte to WritePos.
  Bytes Written() const {
    const auto& data = rom.Buffers->RomData;
    // The std::max clamps the end to the start, so a WritePos at or before the length byte gives
    // an empty result, not a reversed range.
    return Bytes(data.begin() + lengthByteAt + 1,
                 data.begin() + std::max(WritePos, lengthByteAt + 1));
  }
  // Offsets outside [from, to) whose byte is no longer the canary.
  std::vector<std::int32_t> Trampled(std::int32_t from, std::int32_t to) const {
    std::vector<std::int32_t> offsets;
    // The skipped span is half-open, so from == to excludes nothing, which also covers a start of
    // -3 with no bytes written.
    for (std::int32_t i = 0; i < rom.RomSize; ++i) {
      if ((i < from || i >= to) && rom.Buffers->RomData[static_cast<std::size_t>(i)] != kCanary) {
        offsets.push_back(i);
      }
    }
    return offsets;
  }
};

// --- Edge cases, run against both encoders -------------------------------

struct EncodeCase {
  const char* name;
  std::vector<std::string> table;  // entry lines of a table file
  std::string line;
  Bytes bytes;  // written after the length byte, in order
  int result;   // 0, or -1 with `log` naming the failure
  Lines log;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kHello = {"48=H", "65=e", "6C=l", "6F=o"};

class EncodeEdgeTest : public testing::TestWithParam<EncodeCase> {};

// Runs the case's line through both encoders, starting from an empty string. Bytes written before
// a failing character remain and stay counted: "AB~B" leaves 41 42 and a length byte of 2.
TEST_P(EncodeEdgeTest, WritesBytes) {
  const EncodeCase& c = GetParam();
  const CharTable table = MakeTable(c.table);
  for (const Implementation& implementation : kImplementations) {
    SCOPED_TRACE(implementation.name);
    // A new image per encoder, or the second one would start on the first one's bytes and log.
    EncodeRun run;
    run.result = implementation.encode(c.line, run.rom, run.WritePos, run.LengthByte(), 6, 0x2FC50,
                                       table, run.window);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(test::HexBytes(run.Written()), test::HexBytes(c.bytes));
    EXPECT_EQ(run.LengthByte(), c.bytes.size()) << "the length byte counts every byte written";
    EXPECT_EQ(run.window.LogLines(), c.log);
    // Holds for the empty line too: it returns 0, so the flag is expected set although no byte was
    // written.
    EXPECT_EQ(run.rom.RomModified, c.result == 0) << "set only once a whole line is encoded";
    // The allowed span starts at the length byte, not after it, because that byte no longer holds
    // the canary.
    EXPECT_EQ(run.Trampled(kLengthByteAt, run.WritePos), std::vector<std::int32_t>{});
  }
}

// The log of a line that stopped at c, the first character of the turn that found nothing. For
// "[`X]" that is "[", not the backquote that kept the entry "[@x]" from matching.
Lines NoMatch(const std::string& line, char c) {
  return {"Insertion Error: 'STRING [" + line + "]'.",
          "No match for for character '" + std::string(1, c) + "'."};
}

INSTANTIATE_TEST_SUITE_P(
    Rules, EncodeEdgeTest,
    testing::Values(
        // Raw codes: "[$", two characters read as hexadecimal, five consumed.
        EncodeCase{"RawCodeWithoutEntry", {}, "[$41]", {0x41}, 0, {}},
        EncodeCase{"RawCodeOverEntry", {"41=Q", "02=[$41]"}, "[$41]", {0x41}, 0, {}},
        EncodeCase{"RawCodeLowerCaseDigits", {}, "[$ff]", {0xFF}, 0, {}},
        EncodeCase{"RawCodeOneDigitConsumesNextCharacter", {"41=A"}, "[$4]XA", {0x04, 0x41}, 0, {}},
        EncodeCase{"LineEndsInBracketDollar", {"41=A"}, "A[$", {0x41, 0x00}, 0, {}},
        EncodeCase{"LineEndsInBracketDollarDigit", {}, "[$4", {0x04}, 0, {}},
        EncodeCase{"RawCodeNotHexDigit", {}, "[$G1]", {0x00}, 0, {}},
        EncodeCase{"RawCodeNegative", {}, "[$-1]", {0xFF}, 0, {}},
        EncodeCase{"RawCodeLeadingBlank", {}, "[$ 7]", {0x07}, 0, {}},
        EncodeCase{"RawCodeSequence", {}, "[$0A][$1B][$2C]", {0x0A, 0x1B, 0x2C}, 0, {}},
        EncodeCase{"DollarWithoutBracketIsCharacter", {"24=$", "5B=["}, "$[", {0x24, 0x5B}, 0, {}},
        // Bracketed entries: a to z without regard to case.
        EncodeCase{"BracketedAnyCase",
                   {"80=[Name]"},
                   "[NAME][name][Name][nAmE]",
                   {0x80, 0x80, 0x80, 0x80},
                   0,
                   {}},
        EncodeCase{"BracketedFoldsOnlyLetters", {"81=[@x]"}, "[`X]", {}, -1, NoMatch("[`X]", '[')},
        EncodeCase{"BracketedHighBytesExact",
                   {"82=[\xE9]", "5B=[", "C9=\xC9", "5D=]"},
                   "[\xC9]",
                   {0x5B, 0xC9, 0x5D},
                   0,
                   {}},
        EncodeCase{"BracketedLowestIndexNotLongest",
                   {"90=[N", "91=[Name]", "61=a", "6D=m", "65=e", "5D=]"},
                   "[Name]",
                   {0x90, 0x61, 0x6D, 0x65, 0x5D},
                   0,
                   {}},
        EncodeCase{
            "BracketedLongerWithLowerIndex", {"90=[Name]", "91=[N"}, "[Name]", {0x90}, 0, {}},
        EncodeCase{
            "BracketedLongerThanRest", {"90=[Name]", "5B=[", "4E=N"}, "[N", {0x5B, 0x4E}, 0, {}},
        EncodeCase{
            "BracketFallsBackToSingle", {"80=[Name]", "5B=[", "78=x"}, "[x", {0x5B, 0x78}, 0, {}},
        EncodeCase{"BracketWithoutEntryFails",
                   {"80=[Name]", "78=x"},
                   "x[x",
                   {0x78},
                   -1,
                   NoMatch("x[x", '[')},
        // Multi-character entries: exact, lowest index, before any single.
        EncodeCase{"ThBeforeThe", {"10=th", "20=the", "65=e"}, "the", {0x10, 0x65}, 0, {}},
        EncodeCase{"TheBeforeTh", {"10=the", "20=th", "65=e"}, "the", {0x10}, 0, {}},
        EncodeCase{"MultiBeforeSingle", {"01=a", "90=ab"}, "ab", {0x90}, 0, {}},
        EncodeCase{
            "MultiExactCase", {"30=The", "74=t", "68=h", "65=e"}, "the", {0x74, 0x68, 0x65}, 0, {}},
        EncodeCase{"MultiWithBlanks",
                   {"1A=e ", "1B= t", "65=e", "74=t"},
                   "e te",
                   {0x1A, 0x74, 0x65},
                   0,
                   {}},
        EncodeCase{"MultiLongerThanRest", {"10=abc", "61=a", "62=b"}, "ab", {0x61, 0x62}, 0, {}},
        EncodeCase{"PrefixOnlyCharacterFails", {"40=qu", "61=a"}, "qa", {}, -1, NoMatch("qa", 'q')},
        // Single characters: DecodeTable entries of exactly one character.
        EncodeCase{"TwoSinglesLowestIndex", {"05=x", "03=x"}, "x", {0x03}, 0, {}},
        EncodeCase{"SingleFromLongDecodeEntryOnly", {"41=AB"}, "A", {}, -1, NoMatch("A", 'A')},
        EncodeCase{"SingleHighByte", {"E0=\xE9"}, "\xE9\xE9", {0xE0, 0xE0}, 0, {}},
        // The character without a match is named whole: all its UTF-8 bytes
        // with a UTF-8 table, its byte with a table of single bytes.
        EncodeCase{"Utf8TableNamesTheWholeCharacter",
                   {"41=A", "42=\xC3\xA9"},
                   "A\xE2\x80\x9D",
                   {0x41},
                   -1,
                   {"Insertion Error: 'STRING [A\xE2\x80\x9D]'.",
                    "No match for for character '\xE2\x80\x9D'."}},
        EncodeCase{"SingleByteTableNamesTheByte",
                   {"41=A", "42=\xE9"},
                   "A\xE2\x80\x9D",
                   {0x41},
                   -1,
                   NoMatch("A\xE2\x80\x9D", '\xE2')},
        // Results and failures.
        EncodeCase{"EmptyLine", {}, "", {}, 0, {}},
        EncodeCase{"FailureInThirdTurnKeepsTwoBytes",
                   {"41=A", "42=B"},
                   "AB~B",
                   {0x41, 0x42},
                   -1,
                   NoMatch("AB~B", '~')},
        EncodeCase{"HelloTilde",
                   kHello,
                   "Hello~",
                   {0x48, 0x65, 0x6C, 0x6C, 0x6F},
                   -1,
                   {"Insertion Error: 'STRING [Hello~]'.", "No match for for character '~'."}},
        // A control character is never put into the Log as it is: a zero byte
        // would end the line in many viewers, an escape code would drive the
        // terminal of the companion.
        EncodeCase{"ZeroByteShownByItsCode",
                   {"41=A", "42=B"},
                   std::string("A\0B", 3),
                   {0x41},
                   -1,
                   {"Insertion Error: 'STRING [A\\x00B]'.", "No match for for character '\\x00'."}},
        EncodeCase{"EscapeCodeShownByItsCode",
                   {"41=A"},
                   "A\x1B[2J\x7F",
                   {0x41},
                   -1,
                   {"Insertion Error: 'STRING [A\\x1B[2J\\x7F]'.",
                    "No match for for character '\\x1B'."}}),
    test::CaseName());

// --- Checks before each byte, run against both encoders -------------------

struct CheckCase {
  const char* name;
  std::int32_t WritePos;
  std::uint8_t LengthByte;  // the open string's count before the line
  std::int32_t EndOffset;
  std::string line;
  std::size_t written;  // bytes written before the failure
  Lines log;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class EncodeCheckTest : public testing::TestWithParam<CheckCase> {};

// Starts from a prepared position and count and expects -1 after exactly c.written bytes. WritePos
// and the length byte must agree on how far the encoder got, and RomModified stays false even if
// some bytes were written.
TEST_P(EncodeCheckTest, StopsBeforeTheByte) {
  const CheckCase& c = GetParam();
  const CharTable table = MakeTable(kHello);
  for (const Implementation& implementation : kImplementations) {
    SCOPED_TRACE(implementation.name);
    EncodeRun run;
    run.LengthByte() = c.LengthByte;
    run.WritePos = c.WritePos;
    const std::int32_t start = c.WritePos;
    const int result = implementation.encode(c.line, run.rom, run.WritePos, run.LengthByte(), 41,
                                             c.EndOffset, table, run.window);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(run.window.LogLines(), c.log);
    EXPECT_EQ(run.WritePos, start + static_cast<std::int32_t>(c.written));
    EXPECT_EQ(run.LengthByte(), c.LengthByte + c.written);
    EXPECT_FALSE(run.rom.RomModified);
    // Nothing written but the bytes allowed and the length byte.
    std::vector<std::int32_t> trampled =
        run.Trampled(start, start + static_cast<std::int32_t>(c.written));
    // The length byte holds a count, not the canary, so Trampled reports it here. std::erase
    // removes it by value.
    std::erase(trampled, kLengthByteAt);
    EXPECT_EQ(trampled, std::vector<std::int32_t>{});
  }
}

// The prefix is 42 because EncodeCheckTest passes line number 41 and the log counts lines from
// one.
Lines InsertError(const std::string& reason) { return {"[42] Insert Error: " + reason, kRevise}; }
const Lines kNoRoom = InsertError("Maximum position reached with data remaining. ");
const Lines kOutside = InsertError("Write position outside the ROM image.");
const Lines kTooLong = InsertError("String longer than 255 bytes.");

// Several cases make two checks fail at once, which fixes their order: room, then image bounds,
// then the 255-byte limit, then the table match. With EndOffset 0x2FC50 the byte at 0x2FC4E is
// written and the one at 0x2FC4F refused. With a count of 254, "HHH" gets one byte in, reaching
// 255, and stops at the second. Raw codes fall under the length limit too.
INSTANTIATE_TEST_SUITE_P(
    Checks, EncodeCheckTest,
    testing::Values(
        // The last byte of the region lands at EndOffset - 2.
        CheckCase{"RoomEndsBeforeEndOffsetMinusOne", 0x2FC4E, 0, 0x2FC50, "He", 1, kNoRoom},
        CheckCase{"RoomOfThreeByteRegion", kLengthByteAt + 1, 0, kLengthByteAt + 3, "HH", 1,
                  kNoRoom},
        CheckCase{"NoEndOffsetNoRoom", kLengthByteAt + 1, 0, -1, "H", 0, kNoRoom},
        CheckCase{"RoomBeforeMissingMatch", 0x100, 0, 0x101, "~", 0, kNoRoom},
        CheckCase{"RoomBeforeOutsideImage", kImageSize, 0, kImageSize, "H", 0, kNoRoom},
        // The byte must be inside the image.
        CheckCase{"OutsideAfterLastByte", kImageSize - 1, 0, 0x7FFFFFFF, "HH", 1, kOutside},
        CheckCase{"OutsideBeforeFirstByte", -3, 0, 0x100, "H", 0, kOutside},
        CheckCase{"OutsideBeforeTooLong", kImageSize, 255, 0x7FFFFFFF, "H", 0, kOutside},
        // A string holds at most 255 bytes.
        CheckCase{"TooLongAfter255", 0x100, 254, 0x2FC50, "HHH", 1, kTooLong},
        CheckCase{"TooLongBeforeMissingMatch", 0x100, 255, 0x2FC50, "~", 0, kTooLong},
        CheckCase{"TooLongWithRawCode", 0x100, 255, 0x2FC50, "[$41]", 0, kTooLong}),
    test::CaseName());

// RomSize claims 0x10000 bytes and WritePos 0x10 lies within them, so the size alone would let the
// write through; the absent buffers have to be noticed as well. Line number 0 is logged as [1].
TEST(EncodeTextLine, NoImageBuffersWriteNothing) {
  for (const Implementation& implementation : kImplementations) {
    SCOPED_TRACE(implementation.name);
    RomImage rom;
    rom.RomSize = 0x10000;
    std::int32_t WritePos = 0x10;
    std::uint8_t LengthByte = 0;
    ScriptedWindow window;
    EXPECT_EQ(implementation.encode("H", rom, WritePos, LengthByte, 0, 0x2FC50, MakeTable(kHello),
                                    window),
              -1);
    EXPECT_EQ(window.LogLines(),
              (Lines{"[1] Insert Error: Write position outside the ROM image.", kRevise}));
  }
}

// WritePos and the length byte carry over from call to call, and the encoder resets neither: 2 + 3
// + 1 bytes give a count of 6. The raw 00 counts like other bytes.
TEST(EncodeTextLine, LinesOfOneBlockFollowEachOther) {
  const CharTable table = MakeTable(kHello);
  const EncodeIndex index(table);
  EncodeRun run;
  for (const char* line : {"He", "llo", "[$00]"}) {
    EXPECT_EQ(EncodeTextLine(line, run.rom, run.WritePos, run.LengthByte(), 3, 0x2FC50, index,
                             run.window),
              0);
  }
  EXPECT_EQ(test::HexBytes(run.Written()),
            test::HexBytes(Bytes{0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x00}));
  EXPECT_EQ(run.LengthByte(), 6);
  EXPECT_TRUE(run.window.LogLines().empty());
}

// A length byte inside the range the line writes: the 255-byte check reads
// the byte as the line left it, not a count kept beside it.
TEST(EncodeTextLine, LengthByteWrittenOverByTheLineCountsOnFromItsNewValue) {
  for (const Implementation& implementation : kImplementations) {
    SCOPED_TRACE(implementation.name);
    EncodeRun run;
    run.WritePos = kLengthByteAt - 1;
    run.LengthByte() = 250;
    // The second turn writes 'e' (0x65) over the length byte; the six after
    // it count on from there, well below 255.
    EXPECT_EQ(implementation.encode("Hellollo", run.rom, run.WritePos, run.LengthByte(), 0, 0x2FC50,
                                    MakeTable(kHello), run.window),
              0);
    EXPECT_EQ(run.LengthByte(), 0x65 + 1 + 6);
    EXPECT_EQ(run.WritePos, kLengthByteAt + 7);
    EXPECT_TRUE(run.window.LogLines().empty());
  }
}

TEST(EncodeTextLine, FailureLeavesRomModifiedAsItWas) {
  // The table is a temporary destroyed at the end of this statement, so the index must hold
  // whatever it needs by itself.
  const EncodeIndex index(MakeTable(kHello));
  EncodeRun run;
  // Set beforehand to show that a failed line does not clear a flag raised by earlier changes.
  run.rom.RomModified = true;
  EXPECT_EQ(
      EncodeTextLine("H~", run.rom, run.WritePos, run.LengthByte(), 0, 0x2FC50, index, run.window),
      -1);
  EXPECT_TRUE(run.rom.RomModified);
}

// --- The fast encoder against the plain reading of the rules --------------

// Characters that make entries collide often: letters in both cases, the
// bracket and dollar of the special forms, bytes that differ from letters by
// 0x20 without being letters, high bytes, and "~" that no entry holds.
constexpr char kAlphabet[] = "aAbB[[$]@`\xC1\xE1 0";

std::string RandomText(std::mt19937& rng, std::size_t minLength, std::size_t maxLength) {
  std::uniform_int_distribution<std::size_t> length(minLength, maxLength);
  // Both bounds are inclusive and sizeof counts the terminating NUL: 14 characters make a size of
  // 15 and a highest index of 13. "[" is in the alphabet twice, so it is drawn twice as often.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string text(length(rng), ' ');
  for (char& c : text) c = kAlphabet[pick(rng)];
  return text;
}

// Of 100 rolls, 55 leave the index empty, 20 give one character, 17 give two to four, and 8 give
// "[" plus one to nine characters. Entries go through ApplyTableLine, as the lines of a table file
// would.
CharTable RandomTable(std::mt19937& rng) {
  CharTable table;
  std::uniform_int_distribution<int> percent(0, 99);
  for (int i = 0; i < kTableEntries; ++i) {
    const int roll = percent(rng);
    std::string text;
    if (roll < 55) continue;
    if (roll < 75) {
      text = RandomText(rng, 1, 1);
    } else if (roll < 92) {
      text = RandomText(rng, 2, 4);
    } else {
      text = "[" + RandomText(rng, 1, 9);
    }
    char index[4];
    std::snprintf(index, sizeof index, "%02X", i);
    ApplyTableLine(table, std::string(index) + "=" + text);
  }
  // Some tables are built by hand: one-character EncodeTable entries, and
  // EncodeTable entries that differ from DecodeTable.
  if (percent(rng) < 30) {
    for (int k = 0; k < 8; ++k) {
      // Hits even indexes from 0 to 198, possibly the same one twice. DecodeTable is not touched,
      // so the two tables differ there.
      table.EncodeTable[static_cast<std::size_t>(percent(rng) * 2)] = RandomText(rng, 1, 3);
    }
  }
  return table;
}

// Gives both encoders the same random table and line. Each table serves 25 lines, so its index is
// built once, and five failures end both loops to keep the report short.
TEST(EncodeTextLineAgreement, FastMatchesPlainOnRandomTablesAndLines) {
  // A fixed seed makes a failure repeatable with the same standard library; the distributions may
  // yield other values in another one.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> percent(0, 99);
  int failures = 0;
  int encodedLines = 0;
  for (int round = 0; round < 400 && failures < 5; ++round) {
    const CharTable table = RandomTable(rng);
    const EncodeIndex index(table);
    for (int k = 0; k < 25 && failures < 5; ++k) {
      std::string line = RandomText(rng, 0, 60);
      if (percent(rng) < 10) line += "~";
      // Mostly a roomy region; now and then a string nearly full, a region
      // that ends soon, or a write position near the end of the image.
      const int lengthBefore = percent(rng) < 10 ? 250 : 0;
      // A count of 250 leaves five bytes before the 255 limit. An end of 0x30 allows 30 bytes,
      // from 0x11 to 0x2E. A length byte at 0x3F0 leaves 15, from 0x3F1 to 0x3FF. The draws are
      // independent, so limits can combine: 0x3F0 with end 0x30 has no room at all.
      const std::int32_t end = percent(rng) < 15 ? 0x30 : 0x7FFFFFFF;
      const std::int32_t lengthByteAt = percent(rng) < 10 ? 0x3F0 : 0x10;

      EncodeRun fast(0x400, lengthByteAt);
      EncodeRun plain(0x400, lengthByteAt);
      fast.LengthByte() = plain.LengthByte() = static_cast<std::uint8_t>(lengthBefore);
      fast.result = EncodeTextLine(line, fast.rom, fast.WritePos, fast.LengthByte(), k, end, index,
                                   fast.window);
      plain.result = test::PlainEncodeTextLine(line, plain.rom, plain.WritePos, plain.LengthByte(),
                                               k, end, table, plain.window);
      encodedLines += fast.result == 0 ? 1 : 0;

      // The length bytes need no comparison of their own, since they lie inside RomData.
      const bool same = fast.result == plain.result && fast.WritePos == plain.WritePos &&
                        fast.rom.Buffers->RomData == plain.rom.Buffers->RomData &&
                        fast.rom.RomModified == plain.rom.RomModified &&
                        fast.window.LogLines() == plain.window.LogLines();
      if (!same) {
        ++failures;
        // Lists the entries in use as index:'DecodeTable'/'EncodeTable'. std::hex sticks to this
        // stream only, so the results below print in decimal.
        std::ostringstream entries;
        for (int i = 0; i < kTableEntries; ++i) {
          const auto& d = table.DecodeTable[static_cast<std::size_t>(i)];
          const auto& e = table.EncodeTable[static_cast<std::size_t>(i)];
          if (!d.empty() || !e.empty()) entries << std::hex << i << ":'" << d << "'/'" << e << "' ";
        }
        ADD_FAILURE() << "line '" << line << "'\n table " << entries.str() << "\n fast  "
                      << fast.result << " " << test::HexBytes(fast.Written()) << "\n plain "
                      << plain.result << " " << test::HexBytes(plain.Written());
      }
    }
  }
  // The random lines must exercise both outcomes, or the comparison says little.
  EXPECT_GT(encodedLines, 1000);
  // A full run has 400 * 25 = 10000 lines, so each outcome must occur more than 1000 times.
  EXPECT_LT(encodedLines, 9000);
}

}  // namespace
}  // namespace h4
