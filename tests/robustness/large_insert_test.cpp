// A script of a million lines inserted over a wide region: a quarter of a
// million strings, each with its label, and a hundred thousand pointers
// naming some of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/program.h"
#include "insert/insert_command.h"
#include "robustness/memory_use.h"
#include "rom/rom_image.h"
#include "rom/text_bank.h"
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

constexpr std::int32_t kImageSize = 8 << 20;
constexpr int kStrings = 250'000;
constexpr int kPointers = 100'000;
constexpr int kPointerStep = 2;  // pointer k names the label of string 2k + 1
constexpr std::int32_t kPtrList = 0x10;
constexpr std::int32_t kStart = kPtrList + 2 * kPointers;

// The text of string k: k written in base 26 with the letters a to z, which
// the table encodes as 0x41 to 0x5A.
std::string StringText(int k) {
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('a' + k % 26));
    k /= 26;
  } while (k > 0);
  return text;
}

std::uint8_t ImageByte(std::size_t i) { return static_cast<std::uint8_t>(i * 31 + 7); }

TEST(LargeInsert, MillionLineScriptOverAWideRegion) {
  TempDir dir;
  const std::string path = dir.File("big.txt");
  std::int64_t scriptSize = 0;
  std::int64_t lineCount = 0;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto line = [&](const std::string& text) {
      out << text << "\r\n";
      scriptSize += static_cast<std::int64_t>(text.size()) + 2;
      ++lineCount;
    };
    line(".START-TEXT = " + std::to_string(kStart));
    line(".END-TEXT = " + std::to_string(kImageSize));
    line(".PTRLIST = " + std::to_string(kPtrList));
    for (int k = 0; k < kPointers; ++k)
      line(".POINTER _Label_" + std::to_string(k * kPointerStep + 1));
    for (int k = 0; k < kStrings; ++k) {
      line("_Label_" + std::to_string(k) + ":");
      line(".TEXT");
      line(StringText(k));
      line(".ENDT");
    }
    ASSERT_TRUE(out.good());
  }
  ASSERT_GT(lineCount, 1'000'000);

  std::vector<std::uint8_t> image(kImageSize);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = ImageByte(i);
  RomImage rom = LoadedRomImage(std::move(image), dir.File("big.nes"));
  CharTable table;
  table.TablePath = dir.File("letters.tbl");
  for (int c = 0; c < 26; ++c)
    table.DecodeTable[static_cast<std::size_t>(0x41 + c)] =
        std::string(1, static_cast<char>('a' + c));
  std::optional<std::int32_t> ptrList;
  ScriptedWindow window;
  window.openManyAnswers.push_back(Lines{path});

  const PeakMemoryGrowth growth;
  static_cast<void>(InsertTextCommand(rom, table, ptrList, window));

  // The pointer list and the region lie outside the text bank, which the
  // Log tells.
  EXPECT_EQ(window.LogLines(),
            (Lines{"Inserting '" + path + "'.",
                   "Warning: line 4: pointer slots written outside the text bank (0x2C010 to "
                   "0x3000F), at 0x10 to 0x30D4F.",
                   "Warning: line 100005: strings written outside the text bank (0x2C010 to "
                   "0x3000F), at 0x30D50 to 0x15D8B9.",
                   kProcessCompleted}));
  EXPECT_TRUE(rom.RomModified);
  EXPECT_EQ(ptrList, std::optional<std::int32_t>(kPtrList));
  ASSERT_EQ(rom.Buffers->RomData.size(), static_cast<std::size_t>(kImageSize));
  const std::vector<std::uint8_t>& data = rom.Buffers->RomData;

  // The strings, back to back from the start offset; the address of each.
  std::vector<std::int32_t> position(kStrings);
  std::int32_t at = kStart;
  int wrong = 0;
  for (int k = 0; k < kStrings && wrong < 10; ++k) {
    position[static_cast<std::size_t>(k)] = at;
    const std::string text = StringText(k);
    std::vector<std::uint8_t> expected = {static_cast<std::uint8_t>(text.size())};
    for (const char c : text) expected.push_back(static_cast<std::uint8_t>(c - 'a' + 0x41));
    for (std::size_t b = 0; b < expected.size(); ++b) {
      const auto offset = static_cast<std::size_t>(at) + b;
      if (data[offset] != expected[b]) {
        ADD_FAILURE() << std::hex << "string " << std::dec << k << std::hex << ": byte 0x" << offset
                      << " is 0x" << int{data[offset]} << ", expected 0x" << int{expected[b]};
        ++wrong;
      }
    }
    at += static_cast<std::int32_t>(expected.size());
  }
  // Every pointer holds the address of its label's string, low byte first.
  for (int k = 0; k < kPointers && wrong < 10; ++k) {
    const std::uint16_t address =
        FileOffsetToCpu(position[static_cast<std::size_t>(k * kPointerStep + 1)]);
    const auto slot = static_cast<std::size_t>(kPtrList + 2 * k);
    if (data[slot] != (address & 0xFF) || data[slot + 1] != address >> 8) {
      ADD_FAILURE() << std::hex << "pointer " << std::dec << k << std::hex << " at 0x" << slot
                    << " holds 0x" << int{data[slot + 1]} << int{data[slot]} << ", expected 0x"
                    << address;
      ++wrong;
    }
  }
  // Nothing else changed.
  for (std::size_t i = 0; i < data.size() && wrong < 10; ++i) {
    const bool written =
        i >= static_cast<std::size_t>(kPtrList) && i < static_cast<std::size_t>(at);
    if (!written && data[i] != ImageByte(i)) {
      ADD_FAILURE() << std::hex << "byte 0x" << i << " changed outside the region and the slots";
      ++wrong;
    }
  }

  // The script is read line by line; what the insertion keeps (labels,
  // pointers, its report of every string, what it needs to undo the file)
  // takes a few times the size of the script and the image at most.
  const std::int64_t input = scriptSize + kImageSize;
  EXPECT_LE(growth.Bytes(), MemoryBound(4 * input))
      << "peak memory rose by " << growth.Bytes() / 1024 << " KiB for a script of "
      << scriptSize / 1024 << " KiB and an image of " << kImageSize / 1024 << " KiB";
}

}  // namespace
}  // namespace h4
