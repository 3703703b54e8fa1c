/*
 * Tests the warnings an insert run gives about its script, by handing small hand-built inputs to
 * the checking functions and comparing the line, column and exact wording that come back. Labels
 * go through LastLabelOf first, and its result feeds the pointer checks: SlotsToWrite picks the
 * slots that have a label, and PointerSlotOnEarlierFile looks those up in an EarlierStrings filled
 * file by file. The order of the Add calls counts, as a later file wins over an earlier one.
 * LineSplitCheck also carries state, so a line's pieces must be passed to one object in order.
 * Numbers in the expected texts are inclusive ranges.
 */
#include "insert/insert_warnings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "table/char_table.h"

namespace h4 {
namespace {

// A string covers length + 1 bytes, offset to offset + length inclusive, because its length byte
// counts too: String(0x2F0FF, 4, 1) reaches 0x2F103, and a length of 0 still covers one byte. The
// text is left empty since the expectations here rest on offsets, lengths and lines alone.
InsertedString String(std::int32_t offset, int length, std::int64_t line) {
  return InsertedString{offset, length, "", line, line + 2};
}

// Runs are half-open, start to one past the last byte, so 0x100 to 0x110 followed by a run at
// 0x110 is no overlap. The message turns this into inclusive bounds: 0x100 to 0x110 against 0x108
// to 0x118 shares 0x108 to 0x10F. In the last case the third run clears the first one and meets
// only the second, which shows that a run is compared with all before it and not just its
// neighbour or the highest one.
TEST(InsertWarnings, WriteRunsOverlapping) {
  struct Case {
    const char* name;
    std::vector<WriteRun> runs;
    // The line of the run that moved back, not of the run it overwrites. Empty means no warning is
    // expected, and what is then not looked at.
    std::optional<std::int64_t> line;  // of the warning
    std::string what;
  };
  const std::vector<Case> cases = {
      {"one after the other", {{0x100, 0x110, 1, 1}, {0x110, 0x120, 9, 1}}, std::nullopt, ""},
      {"apart, the later one lower",
       {{0x200, 0x210, 1, 1}, {0x100, 0x110, 9, 1}},
       std::nullopt,
       ""},
      {"back over the end of the first",
       {{0x100, 0x110, 1, 1}, {0x108, 0x118, 9, 3}},
       9,
       "this .START-TEXT moves back over strings the file already wrote: the strings after it "
       "overwrite 0x108 to 0x10F"},
      {"onto the start of a later one",
       {{0x200, 0x210, 1, 1}, {0x100, 0x110, 5, 1}, {0x0F8, 0x104, 12, 2}},
       12,
       "this .START-TEXT moves back over strings the file already wrote: the strings after it "
       "overwrite 0x100 to 0x103"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<InsertWarning> warning = WriteRunsOverlapping(c.runs);
    // An assertion, so a mismatch ends the test before either optional is dereferenced below.
    ASSERT_EQ(warning.has_value(), c.line.has_value());
    if (!warning) continue;
    EXPECT_EQ(warning->kind, InsertWarningKind::kStartTextMovesBack);
    EXPECT_EQ(warning->line, *c.line);
    EXPECT_EQ(warning->what, c.what);
  }
}

TEST(InsertWarnings, StringsEmptiedNamesTheFirstThreeLines) {
  const std::vector<InsertedString> strings = {String(0x100, 0, 4),  String(0x101, 0, 10),
                                               String(0x102, 0, 16), String(0x103, 0, 22),
                                               String(0x104, 0, 28), String(0x105, 3, 34)};
  const std::vector<std::int32_t> columns = {1, 2, 3, 4, 5, 6};
  struct Case {
    std::vector<std::size_t> emptied;
    std::string what;
  };
  const std::vector<Case> cases = {
      {{1}, "1 string of the image written empty by empty blocks (line 10)"},
      {{0, 2}, "2 strings of the image written empty by empty blocks (lines 4 and 16)"},
      {{0, 1, 2}, "3 strings of the image written empty by empty blocks (lines 4, 10 and 16)"},
      {{1, 2, 3, 4},
       "4 strings of the image written empty by empty blocks (lines 10, 16, 22 and 1 more)"},
  };
  for (const Case& c : cases) {
    const std::optional<InsertWarning> warning = StringsEmptied(strings, columns, c.emptied);
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(warning->what, c.what);
    EXPECT_EQ(warning->line, strings[c.emptied.front()].firstLine);
    EXPECT_EQ(warning->column, columns[c.emptied.front()]);
  }
  EXPECT_FALSE(StringsEmptied(strings, columns, {}).has_value());
}

// Of labels sharing a name, the last one counts: _Label_A sits at indices 0 and 2, and last points
// to index 2. The third pointer differs from _Label_B only in case, so it finds no label and its
// slot drops out of the slots to write.
TEST(InsertWarnings, PointersAndLabels) {
  const std::vector<ScriptLabel> labels = {{"_Label_A", 0x8000, 10, 1},
                                           {"_Label_B", 0x8004, 20, 1},
                                           {"_Label_A", 0x8008, 30, 1},
                                           {"_Label_C", 0x800C, 40, 1},
                                           {"_Label_C", 0x8010, 50, 1}};
  const std::vector<ScriptPointer> pointers = {{"_Label_A", 0x2F067, 3, 3, 1},
                                               {"_Label_B", 0x2F069, 4, 4, 1},
                                               {"_label_b", 0x2F06B, 5, 5, 1}};
  const LastLabels last = LastLabelOf(labels);

  // _Label_A twice and named: told at its first line; _Label_C twice but no
  // pointer names it.
  const std::vector<InsertWarning> again = LabelsDefinedAgain(labels, pointers, last);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].line, 10);
  EXPECT_EQ(again[0].what,
            "label _Label_A is defined again on line 30: the pointers take this one");

  // Names are compared byte for byte.
  const std::vector<InsertWarning> missing = PointersWithoutLabel(pointers, last);
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].line, 5);
  EXPECT_EQ(missing[0].what,
            "no label '_label_b' in this file: pointer slot 0x2F06B keeps its bytes");

  // Only slots that are written count, by offset.
  const WrittenSlots slots = SlotsToWrite(pointers, last);
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[0].first, 0x2F067);
  EXPECT_EQ(slots[1].first, 0x2F069);
}

// Names of many labels, each given three times, some differing only in case
// or by a trailing byte: each found at its last label, names never given
// not found.
TEST(InsertWarnings, LastLabelsOfManyLabels) {
  // 7919 shares no factor with 5000, so (n * 7919) % kNames runs through all 5000 numbers once per
  // round, in scattered order. With n = 1 the name is _Label_2919, pushed at indices 1, 5001 and
  // 10001, and the last of these must be found. The largest product, 4999 * 7919, still fits an
  // int.
  constexpr int kNames = 5000;
  std::vector<ScriptLabel> labels;
  for (int round = 0; round < 3; ++round) {
    for (int n = 0; n < kNames; ++n) {
      labels.push_back({"_Label_" + std::to_string((n * 7919) % kNames), 0, 0, 1});
    }
  }
  labels.push_back({"_label_1", 0, 0, 1});
  const LastLabels last = LastLabelOf(labels);
  // The extra one is _label_1, which must stay apart from _Label_1.
  EXPECT_EQ(last.size(), static_cast<std::size_t>(kNames) + 1);
  // A plain map serves as the reference: overwriting on each repeat leaves the highest index for a
  // name.
  std::map<std::string, std::size_t> lastOf;
  for (std::size_t i = 0; i < labels.size(); ++i) lastOf[labels[i].name] = i;
  for (const ScriptLabel& label : labels) {
    EXPECT_EQ(last.Find(label.name), std::optional<std::size_t>(lastOf[label.name])) << label.name;
  }
  // Near misses of real names: a bare prefix, the number just past the range, a trailing blank and
  // another case.
  for (const char* name : {"_Label_", "_Label_5000", "_Label_10 ", "_LABEL_1", ""}) {
    EXPECT_FALSE(last.contains(name)) << name;
  }
  EXPECT_FALSE(LastLabelOf({}).contains("_Label_0"));

  // Looked up in file order, each name at its last label, also where the
  // label after the one just found has the name but is not its last.
  const std::vector<ScriptLabel> few = {
      {"X", 0, 0, 1}, {"A", 0, 0, 1}, {"B", 0, 0, 1}, {"A", 0, 0, 1}, {"B", 0, 0, 1}};
  const LastLabels lastOfFew = LastLabelOf(few);
  // After X at index 0 the next label is A at index 1, yet the answer must be 3. The sequence also
  // goes back to X, and puts the unknown C between A and B, so an answer must not depend on the
  // lookup before it.
  const std::pair<const char*, std::optional<std::size_t>> lookups[] = {
      {"X", 0}, {"A", 3}, {"B", 4}, {"X", 0}, {"A", 3}, {"C", std::nullopt}, {"B", 4}};
  for (const auto& [name, index] : lookups) EXPECT_EQ(lastOfFew.Find(name), index) << name;
}

// Both first (0x2F0F0 to 0x2F110) and second (0x2F0FF to 0x2F103) cover the slot at 0x2F100, so
// second is named, being added later. The file added last, apart, does not reach the slot and must
// not hide it. Line and column are those of the pointer, not of the string.
TEST(InsertWarnings, PointerSlotOnEarlierFileNamesTheLatestFileThatWroteThere) {
  const std::vector<ScriptPointer> pointers = {{"_Label_A", 0x2F067, 3, 3, 1},
                                               {"_Label_B", 0x2F100, 4, 4, 7}};
  const std::vector<ScriptLabel> labels = {{"_Label_A", 0x8000, 10, 1},
                                           {"_Label_B", 0x8004, 20, 1}};
  const WrittenSlots slots = SlotsToWrite(pointers, LastLabelOf(labels));

  InsertFileReport first;
  first.path = "first.txt";
  first.strings = {String(0x2F0F0, 0x20, 1)};  // holds 0x2F100
  InsertFileReport second;
  second.path = "second.txt";
  second.strings = {String(0x2F0FF, 4, 1)};  // holds 0x2F100 too, written later
  InsertFileReport apart;
  apart.path = "apart.txt";
  apart.strings = {String(0x2F200, 4, 1)};

  // Adds the files in list order, which is the order they count as written.
  const auto earlierOf = [](const std::vector<InsertFileReport>& files) {
    EarlierStrings earlier;
    for (const InsertFileReport& file : files) earlier.Add(file);
    return earlier;
  };
  const std::optional<InsertWarning> warning =
      PointerSlotOnEarlierFile(pointers, slots, earlierOf({first, second, apart}));
  ASSERT_TRUE(warning.has_value());
  EXPECT_EQ(warning->line, 4);
  EXPECT_EQ(warning->column, 7);
  EXPECT_EQ(warning->what,
            "pointer slot 0x2F100 inside a string that 'second.txt' wrote (0x2F0FF to 0x2F103)");

  // A slot whose second byte is a string's length byte lies on it.
  const std::vector<InsertFileReport> touching = {[] {
    // The slot at 0x2F067 takes two bytes, so its second one, 0x2F068, meets this zero-length
    // string, which consists of its length byte alone.
    InsertFileReport r;
    r.path = "t.txt";
    r.strings = {String(0x2F068, 0, 1)};
    return r;
  }()};
  EXPECT_TRUE(PointerSlotOnEarlierFile(pointers, slots, earlierOf(touching)).has_value());
  EXPECT_FALSE(PointerSlotOnEarlierFile(pointers, slots, earlierOf({apart})).has_value());
  // A later file over the same bytes is the one named; of one file's strings
  // over a slot, the first.
  InsertFileReport twice;
  twice.path = "twice.txt";
  // Both strings cover 0x2F100, as they run from 0x2F0FE to 0x2F106 and from 0x2F100 to 0x2F101.
  // The first in the file's list is reported, although the second starts exactly on the slot.
  twice.strings = {String(0x2F0FE, 8, 1), String(0x2F100, 1, 5)};
  const std::optional<InsertWarning> latest =
      PointerSlotOnEarlierFile(pointers, slots, earlierOf({first, twice}));
  ASSERT_TRUE(latest.has_value());
  EXPECT_EQ(latest->what,
            "pointer slot 0x2F100 inside a string that 'twice.txt' wrote (0x2F0FE to 0x2F106)");
}

// Whatever order the files' strings come in (up the image, down it, over
// one another, a file's own strings over each other), each byte is told as
// covered by the latest file over it and that file's first string there:
// checked byte by byte against a plain search of the files.
TEST(EarlierStrings, EachByteNamesTheLatestFileAndItsFirstString) {
  struct Case {
    const char* name;
    std::vector<std::vector<InsertedString>> files;
  };
  const std::vector<Case> cases = {
      {"up the image, apart",
       {{String(0x100, 2, 1)}, {String(0x110, 0, 1)}, {String(0x120, 3, 1)}}},
      {"up the image, touching",
       {{String(0x100, 2, 1)}, {String(0x103, 1, 1)}, {String(0x105, 0, 1)}}},
      {"down the image", {{String(0x120, 3, 1)}, {String(0x110, 4, 1)}, {String(0x100, 2, 1)}}},
      {"over one another",
       {{String(0x100, 0x20, 1)},
        {String(0x108, 4, 1)},
        {String(0x0F8, 0x0C, 1)},
        {String(0x11E, 6, 1)}}},
      {"a file's strings over each other and past the last",
       {{String(0x100, 4, 1)}, {String(0x0FE, 8, 1), String(0x100, 1, 5), String(0x110, 2, 9)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EarlierStrings earlier;
    for (std::size_t f = 0; f < c.files.size(); ++f) {
      // The report ends with this turn of the loop, while hit->path is read afterwards, so
      // EarlierStrings must not hand out pointers into the report it was given.
      InsertFileReport report;
      report.path = "file" + std::to_string(f) + ".txt";
      report.strings = c.files[f];
      earlier.Add(report);
    }
    // The range leaves uncovered bytes on both sides of all the strings above, which lie within
    // 0x0F8 to 0x124, so misses are checked as well as hits.
    for (std::int64_t offset = 0x0F0; offset < 0x130; ++offset) {
      SCOPED_TRACE(offset);
      std::optional<std::pair<std::size_t, std::size_t>> expected;  // file, string
      // Files are searched from last to first but strings from first to last, and the search stops
      // at the first match. In "over one another", 0x102 lies in files 0 and 2 and gives file 2,
      // while 0x10A lies in files 0 and 1 and gives file 1.
      for (std::size_t f = c.files.size(); f-- > 0 && !expected;) {
        for (std::size_t i = 0; i < c.files[f].size() && !expected; ++i) {
          const InsertedString& string = c.files[f][i];
          if (offset >= string.offset && offset <= std::int64_t{string.offset} + string.length) {
            expected = std::pair{f, i};
          }
        }
      }
      const std::optional<EarlierStrings::Hit> hit = earlier.At(offset);
      ASSERT_EQ(hit.has_value(), expected.has_value());
      if (!hit) continue;
      EXPECT_EQ(hit->file, expected->first);
      EXPECT_EQ(*hit->path, "file" + std::to_string(expected->first) + ".txt");
      EXPECT_EQ(hit->index, expected->second);
      const InsertedString& string = c.files[expected->first][expected->second];
      EXPECT_EQ(hit->string.offset, string.offset);
      EXPECT_EQ(hit->string.length, string.length);
    }
  }
}

// The first string starts before the bank and the last one, 0x30008 to 0x30018, ends after it;
// partly outside is enough. One warning covers both, from the lowest start to the highest end, so
// its range also spans the string at 0x2F000 that lies inside. Line and column come from the first
// string outside.
TEST(InsertWarnings, OutsideTextBankGivesTheWholeRange) {
  const std::vector<InsertedString> strings = {String(0x2C000, 0x20, 5), String(0x2F000, 4, 9),
                                               String(0x30008, 0x10, 13)};
  const std::vector<std::int32_t> columns = {2, 1, 1};
  const std::optional<InsertWarning> warning = OutsideTextBank(strings, columns);
  ASSERT_TRUE(warning.has_value());
  EXPECT_EQ(warning->line, 5);
  EXPECT_EQ(warning->column, 2);
  EXPECT_EQ(warning->what,
            "strings written outside the text bank (0x2C010 to 0x3000F), at 0x2C000 to 0x30018");
  EXPECT_FALSE(OutsideTextBank(std::vector<InsertedString>{String(0x2F000, 4, 9)},
                               std::vector<std::int32_t>{1})
                   .has_value());
}

// Builds one piece of a split line. Set goesOn on a piece that has a follower and continues on the
// follower, since a seam lies between two such pieces. The trimmed counts tell how many characters
// were cut off at either end and so are missing from text.
ScriptLine Piece(std::string text, std::int64_t column, bool continues, bool goesOn,
                 std::size_t trimmedAtStart = 0, std::size_t trimmedAtEnd = 0) {
  ScriptLine line;
  line.kind = LineKind::kTextLine;
  line.text = std::move(text);
  line.fileLine = 7;
  line.column = column;
  line.continuesLine = continues;
  line.lineGoesOn = goesOn;
  line.trimmedAtStart = trimmedAtStart;
  line.trimmedAtEnd = trimmedAtEnd;
  return line;
}

TEST(InsertWarnings, LineSplitCheckTellsWhatTheSeamChanges) {
  CharTable table;
  table.TablePath = "t.tbl";
  for (char c = 'A'; c <= 'Z'; ++c)
    table.DecodeTable[static_cast<unsigned char>(c)] = std::string(1, c);
  // A two-letter entry is what a seam can cut: XA and B each read letter by letter, while XAB
  // joined would use AB.
  table.EncodeTable[0x80] = "AB";
  const EncodeIndex index(table);
  struct Case {
    const char* name;
    ScriptLine first;
    ScriptLine second;
    std::optional<std::string> what;
  };
  // The second piece has column 255, the first column after 254 characters, and the message takes
  // its number from there. The texts themselves are kept short.
  const std::vector<Case> cases = {
      {"nothing changes", Piece("XY", 1, false, true), Piece("Z", 255, true, false), std::nullopt},
      {"a blank dropped", Piece("XY", 1, false, true, 0, 1), Piece("Z", 255, true, false),
       "the line is longer than 254 characters and is read in pieces: the split before column "
       "255 drops a blank"},
      {"an entry cut", Piece("XA", 1, false, true), Piece("B", 255, true, false),
       "the line is longer than 254 characters and is read in pieces: the split before column "
       "255 cuts 'AB' apart"},
      {"outside a block nothing is checked", Piece("XA", 1, false, true),
       Piece("B", 255, true, false), std::nullopt},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    // The block state hangs on the position in the list: index 3 must remain the outside case. Its
    // pieces equal those of "an entry cut", so only the state makes the warning vanish.
    const BlockState block = k == 3 ? BlockState::kOutside : BlockState::kInside;
    // A fresh object for each case, so that no piece is carried over from the one before. The
    // first call can't warn, as the seam is judged only when the second piece arrives.
    LineSplitCheck check(index);
    EXPECT_FALSE(check.Check(c.first, block).has_value());
    const std::optional<InsertWarning> warning = check.Check(c.second, block);
    ASSERT_EQ(warning.has_value(), c.what.has_value());
    if (warning) {
      EXPECT_EQ(warning->kind, InsertWarningKind::kLineSplitChangesText);
      EXPECT_EQ(warning->what, *c.what);
    }
  }
}

}  // namespace
}  // namespace h4
