// Speed of the line encoder on a long script text with a full table.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "full_table.h"
#include "insert/line_encoder.h"
#include "rom/rom_image.h"
#include "rom/text_bank.h"
#include "script_lines.h"
#include "silent_window.h"
#include "table/char_table.h"

namespace h4 {
namespace {

using bench::FullTable;
using bench::ScriptLines;
using bench::SilentWindow;

// The text region of the game's bank, as the template declares it: strings
// from its first byte, the last byte a string may use at EndOffset - 2.
constexpr std::int32_t kRegionStart = TextStart - TextBankBase + TextBankOffset;
constexpr std::int32_t kEndOffset = TextEnd - TextBankBase + TextBankOffset + 1;

// Every line one string in the text region, as a .TEXT line opens it; when
// the next line might not fit, the strings start over at the region's start.
void BM_EncodeTextLine(benchmark::State& state) {
  const CharTable table = FullTable();
  const EncodeIndex index(table);
  const std::vector<std::string> lines = ScriptLines(static_cast<std::size_t>(state.range(0)));
  std::int64_t characters = 0;
  for (const std::string& line : lines) characters += static_cast<std::int64_t>(line.size());

  RomImage rom = LoadedRomImage(std::vector<std::uint8_t>(0x40010), "bench.nes");
  SilentWindow window;
  std::int64_t encoded = 0;

  for (auto _ : state) {
    encoded = 0;
    std::int32_t WritePos = kRegionStart;
    for (const std::string& line : lines) {
      if (WritePos + static_cast<std::int64_t>(line.size()) + 2 > kEndOffset) {
        WritePos = kRegionStart;
      }
      std::uint8_t& LengthByte = rom.Buffers->RomData[static_cast<std::size_t>(WritePos)];
      LengthByte = 0;
      ++WritePos;
      const std::int32_t first = WritePos;
      if (EncodeTextLine(line, rom, WritePos, LengthByte, 1, kEndOffset, index, window) != 0) {
        state.SkipWithError(("a line did not encode: " + window.LastLog()).c_str());
        return;
      }
      encoded += WritePos - first;
    }
    benchmark::DoNotOptimize(rom.Buffers->RomData.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * characters);
  state.SetComplexityN(characters);
  state.counters["strings"] = static_cast<double>(lines.size());
  state.counters["encoded_bytes"] = static_cast<double>(encoded);
}
BENCHMARK(BM_EncodeTextLine)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 4 << 20)
    ->Complexity(benchmark::oN);

// Building the index happens once per insertion.
void BM_BuildEncodeIndex(benchmark::State& state) {
  const CharTable table = FullTable();
  for (auto _ : state) {
    const EncodeIndex index(table);
    benchmark::DoNotOptimize(&index);
  }
  // Every entry of the table is indexed: check that the index finds them.
  const EncodeIndex index(table);
  int found = 0;
  for (int code = 0; code < kTableEntries; ++code) {
    const std::string& text = table.DecodeTable[static_cast<std::size_t>(code)];
    if (!text.empty() && EncodeTurn(text, index).consumed == text.size()) ++found;
  }
  state.counters["entries_found"] = found;
}
BENCHMARK(BM_BuildEncodeIndex);

}  // namespace
}  // namespace h4
