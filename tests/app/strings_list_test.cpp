// The strings list beside the editor: every string with its status, the
// filter and the sort, and notes typed for a string kept in the script.

#include "app/strings_list.h"

#include <gtest/gtest.h>

#include "support/table_fixture.h"

namespace h4 {
namespace {

// An image whose region holds three strings "AB", "B", "C" (one block each
// in the script below), the rest zero.
class StringsListTest : public testing::Test {
 protected:
  // A string is stored as a length byte and then its characters, so the first one, 2 'A' 'B',
  // takes three bytes. The table gives the letters their ASCII codes, which is why character
  // literals can stand for the image's bytes.
  void SetUp() override {
    image_.assign(0x30010, 0);
    Region({2, 'A', 'B', 1, 'B', 1, 'C'});
  }
  // Writes over the start of the region and leaves what lies behind it. The address must stay the
  // one that the scripts name in .START-TEXT.
  void Region(const std::vector<std::uint8_t>& region) {
    std::copy(region.begin(), region.end(), image_.begin() + 0x2F07D);
  }
  // Goes the whole way from script to list: the strings are read first, since both the glossary
  // check and the list are built from them. They are kept in `strings_`, where the test of the
  // notes takes them for its own calls. A glossary given here must be one that parses, as its
  // result is used at once.
  std::vector<StringsListEntry> List(const std::string& script,
                                     const std::vector<ScriptMark>& marks = {},
                                     const std::vector<std::int64_t>& fitLines = {},
                                     const std::string& glossary = "") {
    strings_ = ReadScriptStrings(image_, index_, script);
    std::vector<GlossaryFinding> findings;
    if (!glossary.empty()) {
      StringTableError error;
      findings = CheckGlossary(strings_, *ReadGlossary(glossary, error), table_, index_, true);
    }
    return BuildStringsList(strings_, table_, index_, true, marks, fitLines, findings);
  }

  // Must come before `index_`, which is built from it when the members are initialized.
  const CharTable table_ = test::MakeTable({"41=A", "42=B", "43=C"});
  const EncodeIndex index_{table_};
  std::vector<std::uint8_t> image_;
  std::vector<ScriptString> strings_;
};

// Lines: 1 .START-TEXT, 2 .POINTER, 3 label, 4-6 block 1, 7-10 block 2
// (marked done), 11-13 block 3.
constexpr char kScript[] =
    ".START-TEXT = $2F07D\n"
    ".POINTER _Label_1\n"
    "_Label_1:\n"
    ".TEXT\nAC\n.ENDT\n"
    "; @done\n.TEXT\nB\n.ENDT\n"
    ".TEXT\n\n.ENDT\n";

TEST_F(StringsListTest, EachStringHasItsStatusAndWhatIsWrong) {
  struct Case {
    const char* name;
    std::vector<ScriptMark> marks;
    std::vector<std::int64_t> fitLines;
    std::string glossary;
    std::vector<StringStatus> statuses;
  };
  const ScriptMark error{5, 1, MarkSeverity::kError, "the string is 3 bytes too long"};
  const ScriptMark warning{5, 1, MarkSeverity::kWarning, "a loose raw code"};
  const std::vector<Case> cases = {
      {"Plain",
       {},
       {},
       "",
       {StringStatus::kTranslated, StringStatus::kMarkedDone, StringStatus::kNotTranslated}},
      {"AnErrorInTheBlock",
       {error},
       {},
       "",
       {StringStatus::kDoesNotFit, StringStatus::kMarkedDone, StringStatus::kNotTranslated}},
      {"AWarningIsNoMisfit",
       {warning},
       {},
       "",
       {StringStatus::kTranslated, StringStatus::kMarkedDone, StringStatus::kNotTranslated}},
      {"OverTheBox",
       {},
       {9},
       "",
       {StringStatus::kTranslated, StringStatus::kDoesNotFit, StringStatus::kNotTranslated}},
      {"GlossaryTermMissing",
       {},
       {},
       "term,translation\nAB,AA\n",
       {StringStatus::kGlossary, StringStatus::kMarkedDone, StringStatus::kNotTranslated}},
      {"MisfitBeforeGlossary",
       {error},
       {},
       "term,translation\nAB,AA\n",
       {StringStatus::kDoesNotFit, StringStatus::kMarkedDone, StringStatus::kNotTranslated}},
  };
  for (const Case& c : cases) {
    const std::vector<StringsListEntry> list = List(kScript, c.marks, c.fitLines, c.glossary);
    ASSERT_EQ(list.size(), 3u) << c.name;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(list[i].status, c.statuses[i]) << c.name << " string " << i + 1;
    }
  }
  const std::vector<StringsListEntry> list = List(kScript, {error});
  EXPECT_EQ(list[0].problem, "the string is 3 bytes too long");
  EXPECT_EQ(list[0].id, "_Label_1");
  EXPECT_EQ(list[0].original, "AB");
  EXPECT_EQ(list[0].translation, "AC");
  // "AC" takes two one-byte codes, and the room is the two characters of the original "AB"; the
  // length byte is counted in neither.
  EXPECT_EQ(list[0].bytes, 2);
  EXPECT_EQ(list[0].room, 2);
  EXPECT_EQ(list[2].translation, "");
}

// A string whose original is empty has nothing to translate: the progress
// count leaves it out, and the list says so rather than "not translated",
// whatever its block holds; only a misfit is told before it.
TEST_F(StringsListTest, AnEmptyOriginalHasNothingToTranslate) {
  // The zero is a string of length 0 between "AB" and "B". These six bytes cover all but the last
  // of the seven from SetUp; the 'C' left behind them belongs to no string.
  Region({2, 'A', 'B', 0, 1, 'B'});
  struct Case {
    const char* name;
    const char* block;  // the second block, over the empty original
    std::vector<ScriptMark> marks;
    StringStatus status;
  };
  const std::vector<Case> cases = {
      {"Empty", ".TEXT\n\n.ENDT\n", {}, StringStatus::kNothingToTranslate},
      {"TypedInto", ".TEXT\nA\n.ENDT\n", {}, StringStatus::kNothingToTranslate},
      {"MarkedDone", "; @done\n.TEXT\n\n.ENDT\n", {}, StringStatus::kNothingToTranslate},
      {"DoesNotFit",
       ".TEXT\nA\n.ENDT\n",
       {{8, 1, MarkSeverity::kError, "too long"}},
       StringStatus::kDoesNotFit},
  };
  for (const Case& c : cases) {
    const std::string script = std::string(".START-TEXT = $2F07D\n.POINTER _Label_1\n_Label_1:\n") +
                               ".TEXT\nAC\n.ENDT\n" + c.block + ".TEXT\n\n.ENDT\n";
    const std::vector<StringsListEntry> list = List(script, c.marks);
    ASSERT_EQ(list.size(), 3u) << c.name;
    EXPECT_EQ(list[0].status, StringStatus::kTranslated) << c.name;
    EXPECT_EQ(list[1].status, c.status) << c.name;
    EXPECT_EQ(list[1].room, 0) << c.name;
    EXPECT_EQ(list[2].status, StringStatus::kNotTranslated) << c.name;
  }
  EXPECT_EQ(StatusText(StringStatus::kNothingToTranslate), "nothing to translate");
}

TEST_F(StringsListTest, FilterAndSort) {
  const std::vector<StringsListEntry> list = List(kScript);
  struct Case {
    const char* name;
    StringsFilter filter;
    StringsColumn column;
    bool descending;
    std::vector<std::size_t> shown;
  };
  // `shown` holds positions in the list, counted from 0. An empty set of statuses and an empty
  // text let everything through. By bytes the order is 2, 1, 0, for translations of 0, 1 and 2
  // bytes. The id "_Label_1+2" counts strings from the label, not bytes: the third string starts
  // five bytes after it. In the last row the string marked done is "B", which has no "c", so both
  // conditions must hold.
  const std::vector<Case> cases = {
      {"All", {}, StringsColumn::kNumber, false, {0, 1, 2}},
      {"ByNumberDown", {}, StringsColumn::kNumber, true, {2, 1, 0}},
      {"ByBytes", {}, StringsColumn::kBytes, false, {2, 1, 0}},
      {"ByBytesDown", {}, StringsColumn::kBytes, true, {0, 1, 2}},
      {"ByStatus", {}, StringsColumn::kStatus, false, {1, 2, 0}},
      {"NotTranslatedOnly",
       {{StringStatus::kNotTranslated}, ""},
       StringsColumn::kNumber,
       false,
       {2}},
      {"TextInAnyCase", {{}, "ac"}, StringsColumn::kNumber, false, {0}},
      {"TextInTheId", {{}, "label_1+2"}, StringsColumn::kNumber, false, {2}},
      {"StatusAndText", {{StringStatus::kMarkedDone}, "c"}, StringsColumn::kNumber, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownStrings(list, c.filter, c.column, c.descending), c.shown) << c.name;
  }
}

TEST_F(StringsListTest, ANoteTypedForAStringIsACommentAboveItsBlock) {
  // Called only to fill `strings_`, which WithStringNotes needs to find the block.
  List(kScript);
  // Strings are numbered from 1 here, so 2 is the block with "B". Each line of the note becomes a
  // comment of its own, after the block's "; @done" and right above its .TEXT.
  const std::string noted =
      WithStringNotes(kScript, strings_, 2, "keep it short\nsecond", table_, index_, true);
  EXPECT_EQ(noted,
            ".START-TEXT = $2F07D\n"
            ".POINTER _Label_1\n"
            "_Label_1:\n"
            ".TEXT\nAC\n.ENDT\n"
            "; @done\n; @note: keep it short\n; @note: second\n.TEXT\nB\n.ENDT\n"
            ".TEXT\n\n.ENDT\n");
  // Reads the script again, since the two new lines moved the blocks after them; the removal below
  // then works with strings that match `noted`.
  const std::vector<StringsListEntry> list = List(noted);
  EXPECT_EQ(list[1].notes, "keep it short\nsecond");
  EXPECT_EQ(list[1].status, StringStatus::kMarkedDone);
  // An empty note takes the note's lines out and gives back the first script exactly, with ";
  // @done" still there. A number beyond the last string, such as 9 of 3, leaves the script as it
  // is.
  EXPECT_EQ(WithStringNotes(noted, strings_, 2, "", table_, index_, true), kScript);
  EXPECT_EQ(WithStringNotes(kScript, strings_, 9, "x", table_, index_, true), kScript);
}

}  // namespace
}  // namespace h4
