// Speed of the line encoder on a long script text with a full table.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "full_table.h"
#include "insert/line_encoder.h"
#include "rom/rom_image.h"
#include "script_lines.h"
#include "silent_window.h"
#include "table/char_table.h"

namespace h4 {
namespace {

using bench::FullTable;
using bench::ScriptLines;
using bench::SilentWindow;

// Encodes all lines into one image per iteration, starting again at offset 0. Table, index, lines
// and image are built before the timed loop, so they stay out of the measurement.
void BM_EncodeTextLine(benchmark::State& state) {
  const CharTable table = FullTable();
  const EncodeIndex index(table);
  const std::vector<std::string> lines = ScriptLines(static_cast<std::size_t>(state.range(0)));
  std::int64_t characters = 0;
  // Counts the text really encoded, on which both the throughput and the complexity fit rest.
  for (const std::string& line : lines) characters += static_cast<std::int64_t>(line.size());

  // Room for one byte per character, two per line and 16 spare: 3 lines of 100 characters get 322
  // bytes.
  RomImage rom = LoadedRomImage(std::vector<std::uint8_t>(static_cast<std::size_t>(
                                    characters + 2 * static_cast<std::int64_t>(lines.size()) + 16)),
                                "bench.nes");
  const std::int32_t EndOffset = rom.RomSize;
  SilentWindow window;

  for (auto _ : state) {
    std::int32_t WritePos = 0;
    for (const std::string& line : lines) {
      // One string per line, as a .TEXT line would open it.
      std::uint8_t& LengthByte = rom.Buffers->RomData[static_cast<std::size_t>(WritePos)];
      // Earlier iterations wrote to this same byte, so it has to start from zero again.
      LengthByte = 0;
      ++WritePos;
      if (EncodeTextLine(line, rom, WritePos, LengthByte, 1, EndOffset, index, window) != 0) {
        state.SkipWithError("a line did not encode");
        return;
      }
    }
    benchmark::DoNotOptimize(rom.Buffers->RomData.data());
    // Together with DoNotOptimize, makes the compiler treat the image's bytes as read, so the
    // writes cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * characters);
  state.SetComplexityN(characters);
}
// Five sizes, 16 KiB to 4 MiB in steps of four, fitted to linear growth.
BENCHMARK(BM_EncodeTextLine)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 4 << 20)
    ->Complexity(benchmark::oN);

// Building the index happens once per insertion.
void BM_BuildEncodeIndex(benchmark::State& state) {
  // Built outside the loop, so that only the index is timed.
  const CharTable table = FullTable();
  for (auto _ : state) {
    const EncodeIndex index(table);
    benchmark::DoNotOptimize(&index);
  }
}
BENCHMARK(BM_BuildEncodeIndex);

}  // namespace
}  // namespace h4
