#include "common/text_line_reader.h"

#include <gtest/gtest.h>
#include <stdio.h>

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
  EXPECT_FALSE(reader.Failed());
  std::fclose(file);
  return pieces;
}

struct ReaderCase {
  const char* name;
  std::string input;
  std::vector<Piece> expected;
};

class TextLineReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(TextLineReaderTest, SplitsAsTheFormatsRead) {
  EXPECT_EQ(ReadAll(GetParam().input), GetParam().expected);
}

const std::string k253(253, 'a');
const std::string k254(254, 'b');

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

}  // namespace
}  // namespace h4
