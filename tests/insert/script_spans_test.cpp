/*
 * Checks how ClassifyScriptLine cuts one script line into spans and how the block state passes
 * from that line to the next. A row gives the line, the state before it, and the spans and state
 * expected afterwards. One shared table supplies the entries that decide which characters count as
 * encodable, and a separate test classifies with no index. Span starts are zero-based byte offsets
 * into the untrimmed line, so leading blanks count.
 */
#include "insert/script_spans.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/text_bank_fixture.h"

namespace h4 {

// gtest finds this overload through the namespace of its argument, so it must stay in h4 beside
// ScriptSpan rather than move into the unnamed namespace below.
void PrintTo(const ScriptSpan& s, std::ostream* os) {
  *os << "{" << s.start << "+" << s.length << " kind " << static_cast<int>(s.kind) << "}";
}

namespace {

using K = SpanKind;
using Spans = std::vector<ScriptSpan>;

struct SpanCase {
  const char* name;
  std::string line;
  BlockState before;
  Spans spans;
  BlockState after;
};

void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }

// "A", "B", "ing" and the bracketed entry "[Hero]"; "~" has none.
const CharTable& Table() {
  static const CharTable table =
      test::TableOf({{0x0A, "A"}, {0x0B, "B"}, {0x20, " "}, {0x24, "ing"}, {0x30, "[Hero]"}});
  return table;
}

class ScriptSpanTest : public testing::TestWithParam<SpanCase> {};

TEST_P(ScriptSpanTest, MarksEachStretchOfTheLine) {
  const SpanCase& c = GetParam();
  const EncodeIndex index(Table());
  // Work on a copy: the classifier updates the state in place, and GetParam returns a const case.
  BlockState block = c.before;
  EXPECT_EQ(ClassifyScriptLine(c.line, block, &index), c.spans);
  EXPECT_EQ(block, c.after);
}

constexpr BlockState kOut = BlockState::kOutside;
constexpr BlockState kIn = BlockState::kInside;

// Spans may overlap. For 260 characters the text span still covers the whole line, and a second
// one marks the tail from 253, 260 - 253 = 7 long. Lengths are bytes, so the two-byte \xC3\xA9
// gives {4, 2}. Neighbouring characters of one kind share a span, as "~~" does.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptSpanTest,
    testing::Values(
        SpanCase{"Empty", "   \t", kIn, {}, kIn},
        SpanCase{"CommentOutside", "  ; a remark", kOut, {{2, 10, K::kComment}}, kOut},
        // Inside a block the same characters are text to encode.
        SpanCase{
            "SemicolonInsideIsText", ";A", kIn, {{0, 1, K::kUnencodable}, {1, 1, K::kText}}, kIn},
        SpanCase{"TextOpensTheBlock", " .text ", kOut, {{1, 5, K::kBlockMark}}, kIn},
        SpanCase{"EndtClosesIt", ".ENDTEXT", kIn, {{0, 8, K::kBlockMark}}, kOut},
        // .END-TEXT is a directive, not .ENDT: the block stays open.
        SpanCase{"EndTextIsADirective", ".END-TEXT = $2FC50", kIn, {{0, 18, K::kDirective}}, kIn},
        SpanCase{"Pointer", "\t.POINTER _Label_A", kOut, {{1, 17, K::kDirective}}, kOut},
        SpanCase{"Label", "_label_0000B06D:", kIn, {{0, 16, K::kLabel}}, kIn},
        SpanCase{"RawCodesAndText",
                 "AB[$0A]ing[$ff]",
                 kIn,
                 {{0, 2, K::kText}, {2, 5, K::kRawCode}, {7, 3, K::kText}, {10, 5, K::kRawCode}},
                 kIn},
        SpanCase{
            "RawCodeCutShortAtTheEnd", "A[$4", kIn, {{0, 1, K::kText}, {1, 3, K::kRawCode}}, kIn},
        SpanCase{"BracketedEntryAnyCase", "[HERO] A", kIn, {{0, 8, K::kText}}, kIn},
        SpanCase{
            "UnencodableCharacters",
            "A~~B\xC3\xA9",
            kIn,
            {{0, 1, K::kText}, {1, 2, K::kUnencodable}, {3, 1, K::kText}, {4, 2, K::kUnencodable}},
            kIn},
        SpanCase{"TextOutsideABlock", "Hello", kOut, {{0, 5, K::kMisplaced}}, kOut},
        SpanCase{"TextLineOf253IsWhole", std::string(253, 'A'), kIn, {{0, 253, K::kText}}, kIn},
        SpanCase{"TextLineOf260IsSplit",
                 std::string(260, 'A'),
                 kIn,
                 {{0, 260, K::kText}, {253, 7, K::kLineTooLong}},
                 kIn},
        // Long comment lines stay comments whatever their length.
        SpanCase{"LongCommentIsNoError",
                 ";" + std::string(300, 'x'),
                 kOut,
                 {{0, 301, K::kComment}},
                 kOut}),
    test::CaseName());

// "~" has no entry in Table(), yet with a null index it joins the text span. Raw codes are still
// marked, since their form alone identifies them.
TEST(ScriptSpans, WithoutATableNothingIsUnencodable) {
  BlockState block = BlockState::kInside;
  EXPECT_EQ(ClassifyScriptLine("A~[$01]", block, nullptr),
            (Spans{{0, 2, K::kText}, {2, 5, K::kRawCode}}));
}

}  // namespace
}  // namespace h4
