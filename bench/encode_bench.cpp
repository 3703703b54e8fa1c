// Speed of the line encoder on a long script text with a full table.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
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
  // Every entry of the table is indexed: the index gives each code whose
  // text the encoder's rules give it (the lowest index of a text; not "the"
  // where "th" comes first), as a plain reading of those rules over the
  // table finds them, no more and no fewer.
  const EncodeIndex index(table);
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  const auto begins = [&](const std::string& text, const std::string& entry, bool anyCase) {
    if (entry.empty() || entry.size() > text.size()) return false;
    for (std::size_t i = 0; i < entry.size(); ++i) {
      if (anyCase ? lower(text[i]) != lower(entry[i]) : text[i] != entry[i]) return false;
    }
    return true;
  };
  // The code and the length the rules take at the start of `text`.
  const auto plainTurn = [&](const std::string& text) -> std::pair<int, std::size_t> {
    if (text[0] == '[') {
      for (int i = 0; i < kTableEntries; ++i) {
        const std::string& entry = table.EncodeTable[static_cast<std::size_t>(i)];
        if (!entry.empty() && entry[0] == '[' && begins(text, entry, true))
          return {i, entry.size()};
      }
    }
    for (int i = 0; i < kTableEntries; ++i) {
      const std::string& entry = table.EncodeTable[static_cast<std::size_t>(i)];
      if (begins(text, entry, false)) return {i, entry.size()};
    }
    for (int i = 0; i < kTableEntries; ++i) {
      const std::string& entry = table.DecodeTable[static_cast<std::size_t>(i)];
      if (entry.size() == 1 && entry[0] == text[0]) return {i, 1};
    }
    return {-1, 1};
  };
  int found = 0;
  int expected = 0;
  for (int code = 0; code < kTableEntries; ++code) {
    const std::string& text = table.DecodeTable[static_cast<std::size_t>(code)];
    if (text.empty()) continue;
    const EncodedTurn turn = EncodeTurn(text, index);
    if (turn.byte == code && turn.consumed == text.size()) ++found;
    const auto [plainCode, plainLength] = plainTurn(text);
    if (plainCode == code && plainLength == text.size()) ++expected;
  }
  if (found != expected || expected == 0) {
    state.SkipWithError(("the index finds " + std::to_string(found) +
                         " of the table's entries, not " + std::to_string(expected))
                            .c_str());
    return;
  }
  state.counters["entries_found"] = found;
}
BENCHMARK(BM_BuildEncodeIndex);

}  // namespace
}  // namespace h4
