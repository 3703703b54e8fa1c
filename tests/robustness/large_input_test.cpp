// Very large inputs: each must go through without a crash, give the results
// the file rules give, and hold memory to a small multiple of its size.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/program.h"
#include "common/text_line_reader.h"
#include "robustness/memory_use.h"
#include "rom/rom_commands.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "table/char_table.h"

namespace h4 {
namespace {

using test::MemoryBound;
using test::PeakMemoryGrowth;
using test::ScriptedWindow;
using test::TempDir;
using Lines = std::vector<std::string>;

constexpr std::int64_t kMiB = 1 << 20;

std::string HexByte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

// Bytes [at, at + size) of the large images. Byte i depends on every bit of
// i, so a block written at the wrong place never matches.
std::vector<std::uint8_t> Pattern(std::int64_t at, std::int64_t size) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  for (std::int64_t k = 0; k < size; ++k) {
    const auto i = static_cast<std::uint64_t>(at + k);
    bytes[static_cast<std::size_t>(k)] =
        static_cast<std::uint8_t>(i ^ (i >> 8) ^ (i >> 16) ^ (i >> 24) ^ 0x5A);
  }
  return bytes;
}

void WritePatternFile(const std::string& path, std::int64_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::int64_t at = 0; at < size; at += kMiB) {
    const std::vector<std::uint8_t> chunk = Pattern(at, std::min(kMiB, size - at));
    out.write(reinterpret_cast<const char*>(chunk.data()),
              static_cast<std::streamsize>(chunk.size()));
  }
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// Offset of the first byte where `a` and `b` differ; -1 when they are equal.
std::int64_t FirstDifference(const std::uint8_t* a, const std::uint8_t* b, std::int64_t size) {
  if (std::memcmp(a, b, static_cast<std::size_t>(size)) == 0) return -1;
  std::int64_t k = 0;
  while (a[k] == b[k]) ++k;
  return k;
}

// Compares the file with `bytes` chunk by chunk; reports the first
// difference in hex.
void ExpectFileHolds(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "cannot read " << path;
  std::vector<std::uint8_t> chunk(kMiB);
  std::int64_t at = 0;
  while (in) {
    in.read(reinterpret_cast<char*>(chunk.data()), kMiB);
    const std::int64_t n =
        std::min<std::int64_t>(in.gcount(), static_cast<std::int64_t>(bytes.size()) - at);
    const std::int64_t k = FirstDifference(chunk.data(), bytes.data() + at, n);
    ASSERT_EQ(k, -1) << std::hex << "file differs at offset 0x" << at + k << ": 0x"
                     << int{chunk[static_cast<std::size_t>(k)]} << ", expected 0x"
                     << int{bytes[static_cast<std::size_t>(at + k)]};
    at += in.gcount();
  }
  EXPECT_EQ(at, static_cast<std::int64_t>(bytes.size())) << "file size";
}

TEST(LargeInput, Image64MiBLoadsAndSavesByteIdentical) {
  constexpr std::int64_t kSize = 64 * kMiB;
  TempDir dir;
  const std::string path = dir.File("big.nes");
  WritePatternFile(path, kSize);
  ScriptedWindow window;
  RomImage rom;

  const PeakMemoryGrowth growth;
  window.openAnswers.push_back(path);
  OpenRomFileCommand(rom, window);
  ASSERT_TRUE(IsRomLoaded(rom));
  ASSERT_EQ(rom.RomSize, kSize);
  const std::vector<std::uint8_t>& data = rom.Buffers->RomData;
  for (std::int64_t at = 0; at < kSize; at += kMiB) {
    const std::int64_t k = FirstDifference(data.data() + at, Pattern(at, kMiB).data(), kMiB);
    ASSERT_EQ(k, -1) << std::hex << "RomData differs from the file at 0x" << at + k;
  }

  window.yesNoAnswers.push_back(true);
  SaveRomFileCommand(rom, window);
  // The pattern is no iNES file: loaded all the same, with its warning.
  EXPECT_EQ(window.LogLines(),
            (Lines{"'" + path + "' loaded successfully!", NoInesSignatureLine(path),
                   kProcessCompleted, "ROM data was saved to 'big.nes'.", kProcessCompleted}));
  EXPECT_TRUE(window.messages.empty());
  // RomData was the file's pattern; the saved file must be it again.
  ExpectFileHolds(path, data);

  // RomData and TargetMarks are each as large as the file.
  EXPECT_LE(growth.Bytes(), MemoryBound(2 * kSize + 16 * kMiB))
      << "peak memory rose by " << growth.Bytes() / kMiB << " MiB";
}

// The Log of a table whose every index is set again and again: the success
// line, then warnings only, one of them for each index defined again.
void ExpectLoadedWithRedefinitions(const Lines& log, const std::string& path) {
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "Table file '" + path + "' loaded successfully!");
  std::size_t redefined = 0;
  for (std::size_t i = 1; i < log.size(); ++i) {
    EXPECT_EQ(log[i].rfind("Warning: line ", 0), 0u) << log[i];
    if (log[i].find(" is defined again on line ") != std::string::npos) ++redefined;
  }
  EXPECT_EQ(redefined, std::size_t{kTableEntries});
}

TEST(LargeInput, TableFileOfAMillionLines) {
  constexpr int kLines = 1'000'000;
  TempDir dir;
  const std::string path = dir.File("big.tbl");
  // Line k sets entry k mod 256 to a text that names k; every seventh line is
  // a single character, every eleventh ends in CR LF, every thirteenth is a
  // comment.
  std::array<std::string, kTableEntries> decode;
  std::array<std::string, kTableEntries> encode;
  std::int64_t fileSize = 0;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string line;
    for (int k = 0; k < kLines; ++k) {
      const unsigned index = static_cast<unsigned>(k) % 256;
      if (k % 13 == 0) {
        line = ";" + HexByte(index) + "=comment";
      } else {
        const std::string text =
            k % 7 == 0 ? std::string(1, static_cast<char>('a' + k % 26)) : "t" + std::to_string(k);
        line = HexByte(index) + "=" + text;
        decode[index] = text;
        if (text.size() > 1) encode[index] = text;
      }
      line += k % 11 == 0 ? "\r\n" : "\n";
      out << line;
      fileSize += static_cast<std::int64_t>(line.size());
    }
    ASSERT_TRUE(out.good());
  }
  ScriptedWindow window;
  CharTable table;

  const PeakMemoryGrowth growth;
  window.openAnswers.push_back(path);
  ASSERT_EQ(LoadTableFile(table, window), 0);

  ExpectLoadedWithRedefinitions(window.LogLines(), path);
  EXPECT_EQ(table.DecodeTable, decode);
  EXPECT_EQ(table.EncodeTable, encode);
  // The file is read line by line, never held whole.
  EXPECT_LE(growth.Bytes(), MemoryBound(fileSize / 4))
      << "peak memory rose by " << growth.Bytes() / 1024 << " KiB for a file of " << fileSize / 1024
      << " KiB";
}

// A line of 1 MiB without a line feed, made of reads that are each an entry
// line: read k is "HH=" (HH = k mod 256) and 251 characters that name k. The
// last read is short.
struct MegabyteLine {
  std::vector<std::string> reads;
  std::string bytes;
};

MegabyteLine MakeMegabyteLine() {
  MegabyteLine line;
  constexpr std::size_t kSize = 1 << 20;
  for (std::size_t k = 0; line.bytes.size() < kSize; ++k) {
    std::string read = HexByte(static_cast<unsigned>(k)) + "=read" + std::to_string(k) + ":";
    while (read.size() < TextLineReader::kMaxRead) read += static_cast<char>('a' + k % 26);
    read.resize(std::min(read.size(), kSize - line.bytes.size()));
    line.bytes += read;
    line.reads.push_back(read);
  }
  return line;
}

TEST(LargeInput, MegabyteLineWithoutLineFeedThroughTheReader) {
  const MegabyteLine line = MakeMegabyteLine();
  ASSERT_EQ(line.reads.size(), 4129u);  // 4128 full reads of 254 and one of 64
  TempDir dir;
  const std::string path = dir.File("line.txt");
  test::WriteFileText(path, line.bytes);

  const PeakMemoryGrowth growth;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  TextLineReader reader(file);
  TextPiece piece;
  std::size_t count = 0;
  while (reader.Next(piece)) {
    if (count < line.reads.size()) {
      EXPECT_EQ(piece.text, line.reads[count]) << "read " << count;
    }
    EXPECT_FALSE(piece.lineFeed) << "read " << count;
    ++count;
  }
  EXPECT_FALSE(reader.Failed());
  std::fclose(file);
  EXPECT_EQ(count, line.reads.size());
  EXPECT_LE(growth.Bytes(), MemoryBound(static_cast<std::int64_t>(line.bytes.size())));
}

TEST(LargeInput, MegabyteLineWithoutLineFeedThroughTheTableLoader) {
  const MegabyteLine line = MakeMegabyteLine();
  std::array<std::string, kTableEntries> decode;
  for (std::size_t k = 0; k < line.reads.size(); ++k) decode[k % 256] = line.reads[k].substr(3);
  TempDir dir;
  const std::string path = dir.File("line.tbl");
  test::WriteFileText(path, line.bytes);
  ScriptedWindow window;
  CharTable table;

  const PeakMemoryGrowth growth;
  window.openAnswers.push_back(path);
  ASSERT_EQ(LoadTableFile(table, window), 0);

  ASSERT_GT(line.reads.size(), 2u * kTableEntries);
  ExpectLoadedWithRedefinitions(window.LogLines(), path);
  EXPECT_EQ(table.DecodeTable, decode);
  EXPECT_EQ(table.EncodeTable, decode);            // every text is longer than one character
  EXPECT_EQ(table.DecodeTable[0x20].size(), 61u);  // the last, short read
  EXPECT_LE(growth.Bytes(), MemoryBound(static_cast<std::int64_t>(line.bytes.size())));
}

}  // namespace
}  // namespace h4
