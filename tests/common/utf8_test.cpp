// The UTF-8 rules the script's and the table's texts are read by, checked
// against every code point written out by a plain encoder of the standard's
// bit layout.

#include "common/utf8.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>

#include "support/case_name.h"

namespace h4 {
namespace {

// `code` in UTF-8 as the standard lays out its bits, surrogates included.
std::string Encoded(char32_t code) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (code < 0x80) return std::string(1, byte(code));
  if (code < 0x800) return {byte(0xC0 | (code >> 6)), byte(0x80 | (code & 0x3F))};
  if (code < 0x10000) {
    return {byte(0xE0 | (code >> 12)), byte(0x80 | ((code >> 6) & 0x3F)),
            byte(0x80 | (code & 0x3F))};
  }
  return {byte(0xF0 | (code >> 18)), byte(0x80 | ((code >> 12) & 0x3F)),
          byte(0x80 | ((code >> 6) & 0x3F)), byte(0x80 | (code & 0x3F))};
}

std::string Hex(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, " %02X", static_cast<unsigned char>(c));
    out += digits;
  }
  return out;
}

// Each code point reads back whole from its bytes, and its first byte tells
// their number; a surrogate is no character. Mismatches are counted, the
// first few shown.
// Each edge of the one- to four-byte forms, appended after what is there.
TEST(Utf8, AppendUtf8WritesEachFormsEdgesAfterTheText) {
  for (const char32_t code : {U'\0', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xD7FF', U'\xE000',
                              U'\xFFFF', U'\x10000', U'\x10FFFF'}) {
    std::string bytes = "a";
    AppendUtf8(bytes, code);
    EXPECT_EQ(bytes, "a" + Encoded(code)) << std::hex << static_cast<std::uint32_t>(code);
    char32_t back = 0;
    EXPECT_EQ(Utf8SequenceAt(bytes, 1, back), bytes.size() - 1);
    EXPECT_EQ(back, code);
  }
}

TEST(Utf8, EveryCodePointReadsBackFromItsBytes) {
  int mismatches = 0;
  const auto mismatch = [&](const std::string& bytes, const char* what) {
    if (++mismatches <= 8) ADD_FAILURE() << "bytes" << Hex(bytes) << ": " << what;
  };
  for (char32_t code = 0; code <= 0x10FFFF; ++code) {
    const std::string bytes = Encoded(code);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (Utf8LeadLength(static_cast<unsigned char>(bytes[0])) != bytes.size()) {
      mismatch(bytes, "the lead byte tells another length");
    }
    char32_t read = 0;
    const std::size_t length = Utf8SequenceAt(bytes, 0, read);
    if (surrogate ? length != 0 : length != bytes.size() || read != code) {
      mismatch(bytes, surrogate ? "a surrogate read as a character" : "does not read back");
    }
    if (!surrogate && bytes.size() > 1 &&
        Utf8SequenceAt(bytes.substr(0, bytes.size() - 1), 0, read) != 0) {
      mismatch(bytes, "read as a character without its last byte");
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The bytes that begin no sequence, and the forms the standard refuses
// though their lead byte is one.
struct RefusedCase {
  const char* name;
  std::string bytes;
  std::size_t leadLength;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class Utf8RefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(Utf8RefusedTest, IsNoCharacter) {
  const RefusedCase& c = GetParam();
  EXPECT_EQ(Utf8LeadLength(static_cast<unsigned char>(c.bytes[0])), c.leadLength);
  char32_t read = 0;
  EXPECT_EQ(Utf8SequenceAt(c.bytes, 0, read), 0u) << "bytes" << Hex(c.bytes);
  EXPECT_FALSE(IsValidUtf8(c.bytes));
  // A Log line holding it shows every byte as the character of its code.
  const std::string line = "'a" + c.bytes + "'";
  std::string latin1;
  for (const char byte : line) latin1 += Encoded(static_cast<unsigned char>(byte));
  EXPECT_EQ(LogTextUtf8(line), latin1) << "bytes" << Hex(line);
}

INSTANTIATE_TEST_SUITE_P(Forms, Utf8RefusedTest,
                         testing::Values(RefusedCase{"FirstContinuationByte", "\x80\x80", 0},
                                         RefusedCase{"LastContinuationByte", "\xBF\x80", 0},
                                         RefusedCase{"OverlongTwoBytesC0", "\xC0\x80", 0},
                                         RefusedCase{"OverlongTwoBytesC1", "\xC1\xBF", 0},
                                         RefusedCase{"OverlongThreeBytes", "\xE0\x9F\xBF", 3},
                                         RefusedCase{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", 4},
                                         RefusedCase{"AboveTheLastCodePoint", "\xF4\x90\x80\x80",
                                                     4},
                                         RefusedCase{"LeadByteF5", "\xF5\x80\x80\x80", 0},
                                         RefusedCase{"LeadByteFF", "\xFF\x80\x80\x80", 0},
                                         RefusedCase{"ContinuationMissing", "\xE2\x82(", 3}),
                         test::CaseName());

// The Log's text of bytes that are valid UTF-8: the bytes themselves, but
// for a byte-order mark at the very start.
TEST(LogTextUtf8, ValidUtf8StaysAsItIs) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"'/home/s\xC3\xA9verine/jeu.nes' loaded successfully!",
       "'/home/s\xC3\xA9verine/jeu.nes' loaded successfully!"},
      {"\xF0\x9F\x98\x80 \xE2\x82\xAC", "\xF0\x9F\x98\x80 \xE2\x82\xAC"},
      {"\xEF\xBB\xBFmark", "mark"},
      {"a \xEF\xBB\xBF b", "a \xEF\xBB\xBF b"},
      {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(LogTextUtf8(bytes), text) << Hex(bytes);
}

}  // namespace
}  // namespace h4
