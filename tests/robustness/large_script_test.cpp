// Very large script input through the script reader: a line of a megabyte
// without a line feed, as a comment and as text inside a block.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/text_line_reader.h"
#include "insert/script_reader.h"
#include "robustness/memory_use.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::MemoryBound;
using test::PeakMemoryGrowth;
using test::TempDir;

constexpr std::size_t kLineSize = 1 << 20;

// Words that mean something at the start of a line: a directive, a label, a
// comment mark outside blocks; and one that means nothing.
struct Word {
  const char* text;
  bool directive;  // a directive or label line, inside blocks too
};
constexpr Word kWords[] = {{".START-TEXT 5 ", true},
                           {"_Label_x: ", true},
                           {".TEXT ", true},
                           {"; ", false},
                           {"word ", false}};

// 1 MiB without a line feed, in reads of 254 characters: the first begins
// with `head`, each later one with one of kWords in turn; the last read is
// short.
struct MegabyteLine {
  std::string bytes;
  std::int64_t reads = 0;
  std::int64_t directiveReads = 0;  // reads after the first that begin with a directive word
};

MegabyteLine MakeMegabyteLine(const std::string& head) {
  MegabyteLine line;
  for (std::size_t k = 0; line.bytes.size() < kLineSize; ++k) {
    std::string read = k == 0 ? head : kWords[k % 5].text;
    if (k > 0 && kWords[k % 5].directive) ++line.directiveReads;
    read += std::to_string(k);
    while (read.size() < TextLineReader::kMaxRead) read += static_cast<char>('a' + k % 26);
    line.bytes += read;
    ++line.reads;
  }
  line.bytes.resize(kLineSize);
  return line;
}

struct ReadCounts {
  std::int64_t lines = 0;
  std::int64_t lastLineNumber = 0;
  std::int64_t comments = 0;
  std::int64_t texts = 0;
  std::int64_t other = 0;
};

ReadCounts ReadScript(const std::string& path, BlockState block) {
  ReadCounts counts;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return counts;
  ScriptReader reader(file);
  ScriptLine line;
  while (reader.Next(block, line)) {
    ++counts.lines;
    counts.lastLineNumber = line.lineNumber;
    if (line.kind == LineKind::kComment) {
      ++counts.comments;
    } else if (line.kind == LineKind::kTextLine) {
      ++counts.texts;
    } else {
      ++counts.other;
    }
  }
  EXPECT_FALSE(reader.Failed());
  std::fclose(file);
  return counts;
}

TEST(LargeScript, MegabyteCommentLineStaysOneComment) {
  TempDir dir;
  const std::string path = dir.File("comment.txt");
  const MegabyteLine line = MakeMegabyteLine(";");
  ASSERT_EQ(line.reads, 4129);  // 4128 full reads and one of 64 characters
  test::WriteFileText(path, line.bytes);

  const PeakMemoryGrowth growth;
  const ReadCounts counts = ReadScript(path, BlockState::kOutside);
  // Every read is a comment: the words at the start of the later reads are
  // part of the comment.
  EXPECT_EQ(counts.lines, line.reads);
  EXPECT_EQ(counts.lastLineNumber, line.reads);
  EXPECT_EQ(counts.comments, line.reads);
  EXPECT_EQ(counts.texts + counts.other, 0);
  EXPECT_LE(growth.Bytes(), MemoryBound(static_cast<std::int64_t>(kLineSize)));
}

TEST(LargeScript, MegabyteTextLineIsReadInPieces) {
  TempDir dir;
  const std::string path = dir.File("text.txt");
  const MegabyteLine line = MakeMegabyteLine("text ");
  test::WriteFileText(path, line.bytes);

  const PeakMemoryGrowth growth;
  const ReadCounts counts = ReadScript(path, BlockState::kInside);
  // Each read is a line of its own: those that begin with a directive or a
  // label are read as such, as the format says, and the others are text;
  // inside a block nothing is a comment.
  EXPECT_EQ(counts.lines, line.reads);
  EXPECT_EQ(counts.lastLineNumber, line.reads);
  EXPECT_EQ(counts.comments, 0);
  EXPECT_EQ(counts.other, line.directiveReads);
  EXPECT_EQ(counts.texts, line.reads - line.directiveReads);
  EXPECT_LE(growth.Bytes(), MemoryBound(static_cast<std::int64_t>(kLineSize)));
}

}  // namespace
}  // namespace h4
