#include "app/script_marks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/text_bank_fixture.h"

namespace h4 {

void PrintTo(const ScriptMark& m, std::ostream* os) {
  *os << "{" << m.line << ":" << m.column << " "
      << (m.severity == MarkSeverity::kError ? "error" : "warning") << " '" << m.message << "'}";
}

namespace {

// "A", "B" and a blank; "~" has no entry.
const CharTable& Table() {
  static const CharTable table = test::TableOf({{0x0A, "A"}, {0x0B, "B"}, {0x20, " "}});
  return table;
}

struct MarkCase {
  const char* name;
  std::string script;
  // Line and column of each mark, in order.
  std::vector<std::pair<std::int64_t, std::int64_t>> places;
};

void PrintTo(const MarkCase& row, std::ostream* out) { *out << row.name; }

class ScriptMarksTest : public testing::TestWithParam<MarkCase> {};

TEST_P(ScriptMarksTest, MarksEveryFailingPlace) {
  const EncodeIndex index(Table());
  std::vector<std::pair<std::int64_t, std::int64_t>> places;
  for (const ScriptMark& mark : ScriptMarks(GetParam().script, &index, nullptr)) {
    EXPECT_EQ(mark.severity, MarkSeverity::kError);
    EXPECT_FALSE(mark.message.empty());
    places.emplace_back(mark.line, mark.column);
  }
  EXPECT_EQ(places, GetParam().places);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptMarksTest,
    testing::Values(
        MarkCase{"Clean", ".TEXT\r\nAB A\r\n.ENDT\r\n", {}},
        // Every failing line, not only the first; columns count bytes from 1.
        MarkCase{
            "EachUnencodableLine", ".TEXT\r\nA~\r\nB\r\n  ~B~\r\n.ENDT", {{2, 2}, {4, 3}, {4, 5}}},
        MarkCase{"LineFeedsAlone", ".TEXT\nA\n~\n.ENDT\n", {{3, 1}}},
        MarkCase{"TextOutsideABlock", "; remark\r\nstray\r\n.TEXT\r\nA\r\n.ENDT", {{2, 1}}},
        MarkCase{"CommentsOutsideAreFine", "; ~\r\n// ~\r\n{ ~ }\r\n", {}}),
    test::CaseName());

TEST(ScriptMarks, UnencodableMessageNamesTheCharacter) {
  const EncodeIndex index(Table());
  const std::vector<ScriptMark> marks = ScriptMarks(".TEXT\nA~\n.ENDT", &index, nullptr);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].message.rfind("no table entry for the character '~'", 0), 0u)
      << marks[0].message;
}

// With a table of UTF-8 texts, a byte that is no whole character is a broken
// character once the lines up to it hold UTF-8 text, and single-byte text
// otherwise, as the insertion tells it.
TEST(ScriptMarks, ByteThatIsNoUtf8CharacterIsToldByTheScriptBeforeIt) {
  const CharTable table = test::TableOf({{0x0A, "A"}, {0x0B, "\xC3\xA9"}});
  const EncodeIndex index(table);
  const struct {
    std::string script;
    std::string start;
  } rows[] = {
      {"; caf\xC3\xA9\n.TEXT\nA\xC3\n.ENDT", "a broken UTF-8 character (byte C3): "},
      {".TEXT\nA\xC3\n.ENDT\n; caf\xC3\xA9",
       "no table entry for the character '\xC3\x83' (byte C3); "
       "the script is single-byte text"},
  };
  for (const auto& row : rows) {
    const std::vector<ScriptMark> marks = ScriptMarks(row.script, &index, nullptr);
    ASSERT_EQ(marks.size(), 1u) << row.script;
    EXPECT_EQ(marks[0].message.rfind(row.start, 0), 0u) << marks[0].message;
  }
}

// The trial's failure joins the marks at its place; at the place of a span's
// mark it gives its own words instead of adding a second mark.
TEST(ScriptMarks, TrialFailureJoinsOrReplaces) {
  const EncodeIndex index(Table());
  InsertFileReport trial;
  trial.failure = InsertFailure{InsertFailureKind::kNoRoom, 1, 1, "the string does not fit"};
  std::vector<ScriptMark> marks = ScriptMarks(".TEXT\nA~\n.ENDT", &index, &trial);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0], (ScriptMark{1, 1, MarkSeverity::kError, "the string does not fit"}));
  EXPECT_EQ(marks[1].line, 2);

  trial.failure = InsertFailure{InsertFailureKind::kNoMatch, 2, 2, "the insertion's words"};
  marks = ScriptMarks(".TEXT\nA~\n.ENDT", &index, &trial);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0], (ScriptMark{2, 2, MarkSeverity::kError, "the insertion's words"}));

  // A failure with no place in the file marks nothing.
  trial.failure = InsertFailure{InsertFailureKind::kCannotOpen, 0, 0, "no file"};
  EXPECT_TRUE(ScriptMarks(".TEXT\nA\n.ENDT", &index, &trial).empty());
}

// The trial's warnings with a place are marks of their own severity, beside
// an error at the same place; a warning about the whole file marks nothing.
TEST(ScriptMarks, TrialWarningsAreWarningMarks) {
  const EncodeIndex index(Table());
  InsertFileReport trial;
  InsertWarning loose;
  loose.line = 2;
  loose.column = 2;
  loose.what = "a raw code with no hexadecimal digit";
  loose.kind = InsertWarningKind::kLooseRawCode;
  InsertWarning whole;
  whole.what = "the script holds no .TEXT block";
  whole.kind = InsertWarningKind::kNoTextBlock;
  trial.warnings = {loose, whole};
  trial.failure = InsertFailure{InsertFailureKind::kNoMatch, 2, 2, "the insertion's words"};
  const std::vector<ScriptMark> marks = ScriptMarks(".TEXT\nA~\n.ENDT", &index, &trial);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0], (ScriptMark{2, 2, MarkSeverity::kError, "the insertion's words"}));
  EXPECT_EQ(marks[1], (ScriptMark{2, 2, MarkSeverity::kWarning, loose.what}));
}

TEST(ScriptMarks, WithoutATableOnlyMisplacedTextIsMarked) {
  const std::vector<ScriptMark> marks = ScriptMarks("stray\n.TEXT\n~\n.ENDT", nullptr, nullptr);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].line, 1);
}

}  // namespace
}  // namespace h4
