#include "insert/number_literal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "support/case_name.h"

namespace h4 {
namespace {

struct LiteralCase {
  const char* name;
  std::string token;
  std::int32_t value;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const LiteralCase& c, std::ostream* os) { *os << c.name; }

class ParseNumberTest : public testing::TestWithParam<LiteralCase> {};

TEST_P(ParseNumberTest, ReadsLiteral) {
  const std::int32_t value = ParseNumber(GetParam().token);
  EXPECT_EQ(value, GetParam().value) << std::hex << "got 0x" << static_cast<std::uint32_t>(value)
                                     << ", want 0x" << static_cast<std::uint32_t>(GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ParseNumberTest,
    testing::Values(
        // Base 16 by its prefixes; each reads the same value.
        LiteralCase{"Dollar", "$2F067", 0x2F067}, LiteralCase{"ZeroX", "0x2F067", 0x2F067},
        LiteralCase{"ZeroUpperX", "0X2f067", 0x2F067}, LiteralCase{"LowerX", "x2F067", 0x2F067},
        LiteralCase{"UpperX", "X2F067", 0x2F067}, LiteralCase{"BackslashX", "\\x2F067", 0x2F067},
        LiteralCase{"BackslashUpperX", "\\X2F067", 0x2F067},
        LiteralCase{"Decimal", "192615", 0x2F067},
        LiteralCase{"HexLettersEitherCase", "$aBcDeF", 0xABCDEF},
        // Base 16 accepts its own 0x after a prefix.
        LiteralCase{"DollarThenZeroX", "$0x2F07D", 0x2F07D},
        LiteralCase{"XThenZeroX", "x0X10", 0x10}, LiteralCase{"ZeroXThenZeroX", "0x0x10", 0x10},
        LiteralCase{"SignThenZeroX", "$-0x10", -0x10}, LiteralCase{"DollarZeroXNoDigits", "$0x", 0},
        LiteralCase{"DollarZeroXThenNoDigit", "$0xg", 0},
        // No octal: leading zeros are decimal.
        LiteralCase{"LeadingZeroDecimal", "0123", 123}, LiteralCase{"Zero", "0", 0},
        LiteralCase{"LeadingZeroWithNine", "0099", 99},
        // Apostrophe: the next character as a signed 8-bit code.
        LiteralCase{"ApostropheA", "'A", 65}, LiteralCase{"ApostropheOnlyNextCharacter", "'AB", 65},
        LiteralCase{"ApostropheHighByte", "'\xFF", -1},
        LiteralCase{"ApostropheHighByte80", "'\x80", -128},
        LiteralCase{"ApostropheDigit", "'5", 0x35}, LiteralCase{"ApostropheAlone", "'", 0},
        // A backslash without x is decimal from the backslash: no digits.
        LiteralCase{"BackslashDecimal", "\\10", 0},
        // Signs; a minus negates modulo 2^32, read as signed.
        LiteralCase{"MinusOne", "-1", -1}, LiteralCase{"PlusSign", "+42", 42},
        LiteralCase{"HexMinus", "$-1", -1}, LiteralCase{"AllOnesIsMinusOne", "$FFFFFFFF", -1},
        LiteralCase{"HighBitNegative", "$80000000", INT32_MIN},
        LiteralCase{"DecimalAboveInt32Max", "4294967295", -1},
        LiteralCase{"MinusMax", "-4294967295", 1},
        LiteralCase{"MinusHighBit", "-2147483648", INT32_MIN}, LiteralCase{"MinusZero", "-0", 0},
        LiteralCase{"TwoSigns", "--5", 0}, LiteralCase{"SignAlone", "-", 0},
        // Digits up to the first character that is not one.
        LiteralCase{"TrailingJunkDecimal", "12ab", 12},
        LiteralCase{"TrailingJunkHex", "$2F07Dg9", 0x2F07D},
        LiteralCase{"DecimalStopsAtHexLetter", "9F", 9},
        LiteralCase{"NoDigitsWord", ".START-TEXT", 0}, LiteralCase{"EqualsSign", "=", 0},
        LiteralCase{"DollarAlone", "$", 0}, LiteralCase{"ZeroXDecimalElse", "0y5", 0},
        LiteralCase{"Empty", "", 0},
        // Beyond 32 bits, outside the format: saturates to -1 whatever the
        // sign, so it never reads as a plausible offset.
        LiteralCase{"HexTooLong", "$100000000", -1},
        LiteralCase{"DecimalTooLong", "4294967296", -1},
        LiteralCase{"NegativeTooLong", "-99999999999", -1},
        LiteralCase{"ManyLeadingZerosFit", "$000000000000002F", 0x2F}),
    test::CaseName());

}  // namespace
}  // namespace h4
