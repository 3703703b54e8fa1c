/*
 * Takes one small script through the three steps a preview of it needs: cutting it into text
 * blocks, finding the block under a cursor line, and gathering the fit warnings of its blocks.
 * Expected places are line and column pairs counted from 1, so adding or removing a script line
 * shifts the numbers in all three tests.
 */
#include "preview/script_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/table_fixture.h"

namespace h4 {
namespace {

constexpr const char* kScript =
    ".START-TEXT = $0x2F07D\r\n"   // 1
    ".END-TEXT   = $0x2FC50\r\n"   // 2
    "_Label_0000B06D:\r\n"         // 3
    "; [0000B06D], Length: 2\r\n"  // 4
    ".TEXT\r\n"                    // 5
    "  Hello \r\n"                 // 6
    "\r\n"                         // 7
    "; world\r\n"                  // 8: text inside a block
    ".ENDT\r\n"                    // 9
    "_Label_0000B070:\r\n"         // 10
    ".TEXT\r\n"                    // 11
    ".ENDT\r\n"                    // 12
    ".TEXT\r\n"                    // 13: no label of its own
    "last\r\n";                    // 14: the file ends inside the block

TEST(ScriptBlocks, ReadsEachBlockAsTheInsertionDoes) {
  const std::vector<PreviewBlock> blocks = ScriptBlocks(kScript);
  const std::vector<PreviewBlock> expected = {
      {"_Label_0000B06D", 5, 9, {{"Hello", {6, 3}}, {"; world", {8, 1}}}},
      {"_Label_0000B070", 11, 12, {}},
      {"", 13, 14, {{"last", {14, 1}}}},
  };
  EXPECT_EQ(blocks, expected);
}

TEST(ScriptBlocks, BlockAtLineFindsTheBlockHoldingTheCursor) {
  const std::vector<PreviewBlock> blocks = ScriptBlocks(kScript);
  struct Case {
    std::int64_t line;
    std::int64_t firstLine;  // 0: none
  };
  for (const Case c : {Case{1, 0}, Case{4, 0}, Case{5, 5}, Case{7, 5}, Case{9, 5}, Case{10, 0},
                       Case{11, 11}, Case{12, 11}, Case{14, 13}, Case{15, 0}}) {
    const PreviewBlock* block = BlockAtLine(blocks, c.line);
    EXPECT_EQ(block == nullptr ? 0 : block->firstLine, c.firstLine) << "line " << c.line;
  }
}

TEST(ScriptFitWarnings, GivesTheWarningsOfEveryBlockInOrder) {
  std::vector<std::string> entries;
  for (int code = 0x20; code < 0x7F; ++code) {
    // Builds lines such as "41=A", one for each printable ASCII character; the high digit is made
    // a string first so that + joins text.
    entries.push_back(std::string(1, "0123456789ABCDEF"[code >> 4]) +
                      "0123456789ABCDEF"[code & 15] + "=" + static_cast<char>(code));
  }
  const CharTable table = test::MakeTable(entries);
  const EncodeIndex index(table);
  PreviewProfile profile;
  profile.fontOffset = 0;
  // Four columns make "Hello" and "world", five tiles each, too long, while "last" just fits and
  // gives no warning.
  profile.columns = 4;
  profile.lines = 1;
  const std::vector<std::uint8_t> image(0x1000, 0);
  const TextPreview preview(profile, table, image);
  const std::vector<FitWarning> warnings = ScriptFitWarnings(preview, kScript, index);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].kind, FitWarningKind::kWordLongerThanLine);
  EXPECT_EQ(warnings[0].place, (ScriptPlace{6, 3}));  // "Hello"
  EXPECT_EQ(warnings[1].kind, FitWarningKind::kWordLongerThanLine);
  EXPECT_EQ(warnings[1].place, (ScriptPlace{8, 3}));  // "world", after "; "
}

}  // namespace
}  // namespace h4
