/*
 * Checks the text search behind find and replace, on UTF-16 text held in code units. Two tables of
 * cases drive FindNext and ReplaceAll: each row carries the input and the expected outcome, and
 * one parameterized test per function compares them. A last test checks how LineStart turns a line
 * number into an offset that can be used in the text.
 */
#include "app/text_search.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace h4 {
namespace {

// A row whose position is nullopt expects no match, and its wrapped value is then not looked at.
struct FindCase {
  const char* name;
  std::u16string text;
  std::u16string needle;
  std::size_t from;
  bool caseSensitive;
  std::optional<std::size_t> position;
  bool wrapped;
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindNextTest : public testing::TestWithParam<FindCase> {};

TEST_P(FindNextTest, FindsTheNextOccurrenceAndWraps) {
  const FindCase& c = GetParam();
  const std::optional<TextMatch> match = FindNext(c.text, c.needle, c.from, {c.caseSensitive});
  // Stops here when only one side has a value, so the position below is never read from an empty
  // optional.
  ASSERT_EQ(match.has_value(), c.position.has_value());
  if (match) {
    EXPECT_EQ(match->position, *c.position);
    EXPECT_EQ(match->wrapped, c.wrapped);
  }
}

// A match may begin at the start offset itself: from 2, "Sell" in "a Sell b" is found at 2 without
// wrapping. From 1 the next "Buy" begins at 9; from 10 that one is already passed, so the search
// goes on from the top and finds 0 with wrapped set. U+00F7 and U+00D7 lie 0x20 apart, as Latin-1
// letter pairs do, but are not letters and must not match each other.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindNextTest,
    testing::Values(
        FindCase{"AtStart", u"Buy Sell Buy", u"Buy", 0, true, 0, false},
        FindCase{"FromInsideTheFirst", u"Buy Sell Buy", u"Buy", 1, true, 9, false},
        FindCase{"WrapsToTheFirst", u"Buy Sell Buy", u"Buy", 10, true, 0, true},
        FindCase{"FromTheEnd", u"Buy Sell Buy", u"Buy", 12, true, 0, true},
        FindCase{"OnlyOneFoundAgainFromItself", u"a Sell b", u"Sell", 2, true, 2, false},
        FindCase{"AtTheVeryEnd", u"xxab", u"ab", 1, true, 2, false},
        FindCase{"CaseSensitiveSkips", u"buy Buy", u"Buy", 0, true, 4, false},
        FindCase{"CaseInsensitiveFindsFirst", u"buy Buy", u"BUY", 0, false, 0, false},
        FindCase{"Latin1Letters", u"K\u00C4UFEN", u"k\u00E4ufen", 0, false, 0, false},
        FindCase{"CyrillicLetters", u"\u041A\u0443\u043F\u0438\u0442\u044C", u"\u043A\u0423\u041F",
                 0, false, 0, false},
        FindCase{"CaseSensitiveUmlautsDiffer", u"\u00C4", u"\u00E4", 0, true, std::nullopt, false},
        FindCase{"MultiplicationSignIsNoLetter", u"\u00F7", u"\u00D7", 0, false, std::nullopt,
                 false},
        FindCase{"NotThere", u"Buy", u"Sell", 0, false, std::nullopt, false},
        FindCase{"EmptyNeedle", u"Buy", u"", 0, false, std::nullopt, false},
        FindCase{"NeedleLongerThanText", u"Bu", u"Buy", 0, false, std::nullopt, false},
        FindCase{"EmptyText", u"", u"a", 0, false, std::nullopt, false},
        FindCase{"AcrossLines", u"a\u2029b", u"a\u2029b", 0, true, 0, false}),
    test::CaseName());

// When nothing is replaced, result equals text and count is 0; an empty needle counts as not
// found.
struct ReplaceCase {
  const char* name;
  std::u16string text;
  std::u16string needle;
  std::u16string replacement;
  bool caseSensitive;
  std::u16string result;
  std::size_t count;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ReplaceAllTest : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAllTest, ReplacesEveryOccurrenceOnce) {
  const ReplaceCase& c = GetParam();
  const ReplaceAllResult result = ReplaceAll(c.text, c.needle, c.replacement, {c.caseSensitive});
  EXPECT_TRUE(result.text == c.result);
  EXPECT_EQ(result.count, c.count);
}

// The scan goes on behind each match in the original text. In "aaaa" the needle "aa" matches at 0
// and 2, not at 1, which gives "bb" and 2. A replacement that holds the needle is not searched
// again, or "a" to "aa" would never end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAllTest,
    testing::Values(
        ReplaceCase{"Every", u"Buy Sell Buy", u"Buy", u"Kaufen", true, u"Kaufen Sell Kaufen", 2},
        ReplaceCase{"CaseInsensitive", u"buy BUY", u"Buy", u"x", false, u"x x", 2},
        ReplaceCase{"CaseSensitive", u"buy BUY Buy", u"Buy", u"x", true, u"buy BUY x", 1},
        ReplaceCase{"NoOverlap", u"aaaa", u"aa", u"b", true, u"bb", 2},
        ReplaceCase{"ReplacementHoldsTheNeedle", u"a a", u"a", u"aa", true, u"aa aa", 2},
        ReplaceCase{"ByNothing", u"a-b-c", u"-", u"", true, u"abc", 2},
        ReplaceCase{"NotThere", u"abc", u"x", u"y", true, u"abc", 0},
        ReplaceCase{"EmptyNeedle", u"abc", u"", u"y", true, u"abc", 0},
        ReplaceCase{"AtBothEnds", u"xax", u"x", u"yy", true, u"yyayy", 2}),
    test::CaseName());

TEST(LineStart, CountsLinesFromOne) {
  const std::u16string text = u"one\u2029two\u2028three\nfour";
  EXPECT_EQ(LineStart(text, 1), 0u);
  EXPECT_EQ(LineStart(text, 2), 4u);
  EXPECT_EQ(LineStart(text, 3), 8u);
  EXPECT_EQ(LineStart(text, 4), 14u);
  EXPECT_EQ(LineStart(text, 99), 14u) << "past the last line: the last";
  EXPECT_EQ(LineStart(text, 0), 0u);
  EXPECT_EQ(LineStart(u"", 3), 0u);
}

}  // namespace
}  // namespace h4
