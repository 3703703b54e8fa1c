// Speed of the strings' export and import: a script whose strings fill the
// game's whole text region, every string translated, made into CSV rows
// (what Export and h4text-cli export do) and filled back in from changed
// rows (Import). Each case checks what it made: a row for every string with
// its original and translation, and every changed row taken.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/script_template.h"
#include "full_table.h"
#include "insert/line_encoder.h"
#include "rom/rom_image.h"
#include "rom/text_bank.h"
#include "script_lines.h"
#include "translation/script_strings.h"
#include "translation/string_exchange.h"

namespace h4 {
namespace {

// The region's file offsets: the first string's length byte, and the
// first byte past the region.
constexpr std::int32_t kStart = TextStart - TextBankBase + TextBankOffset;
constexpr std::int32_t kEnd = TextEnd - TextBankBase + TextBankOffset;

struct Work {
  CharTable table;
  std::vector<std::uint8_t> image;
  std::string script;
  int strings = 0;
};

// An image whose region holds strings of script lines back to back, up to
// its last byte, and its template with every block translated (the line
// after the string's own).
Work MakeWork() {
  Work work;
  work.table = bench::FullTable();
  const EncodeIndex index(work.table);
  const std::vector<std::string> lines = bench::ScriptLines(kEnd - kStart);
  work.image.assign(MinimumRomSize, 0);
  std::int32_t at = kStart;
  for (std::size_t n = 0;; ++n) {
    const std::string& line = lines[n % lines.size()];
    std::vector<std::uint8_t> codes;
    for (std::size_t p = 0; p < line.size() && codes.size() < 60;) {
      const EncodedTurn turn = EncodeTurn(std::string_view(line).substr(p), index);
      codes.push_back(static_cast<std::uint8_t>(turn.byte));
      p += turn.consumed;
    }
    if (at + 1 + static_cast<std::int32_t>(codes.size()) > kEnd - 2) {
      // The filler the region ends with: one string up to its end.
      const auto rest = static_cast<std::uint8_t>(std::min(kEnd - at - 1, 255));
      work.image[static_cast<std::size_t>(at)] = rest;
      std::fill_n(work.image.begin() + at + 1, rest, std::uint8_t{'A'});
      break;
    }
    work.image[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(codes.size());
    std::copy(codes.begin(), codes.end(), work.image.begin() + at + 1);
    at += 1 + static_cast<std::int32_t>(codes.size());
  }
  RomImage rom = LoadedRomImage(work.image, "bench.nes");
  std::size_t next = 1;
  work.script =
      BuildScriptWithBlocks(rom, work.table, [&](std::string& out, std::span<const std::uint8_t>) {
        out += lines[next++ % lines.size()];
        out += "\r\n";
        ++work.strings;
      });
  return work;
}

void BM_ExportFullRegion(benchmark::State& state) {
  const Work work = MakeWork();
  const EncodeIndex index(work.table);
  std::size_t rows = 0;
  std::size_t translated = 0;
  for (auto _ : state) {
    const std::vector<StringRow> made =
        RowsOfStrings(ReadScriptStrings(work.image, index, work.script), work.table, index, false);
    const std::string csv = WriteStringTable(made, TableSeparator::kComma);
    benchmark::DoNotOptimize(csv.data());
    rows = made.size();
    translated = 0;
    for (const StringRow& row : made)
      translated += !row.translation.empty() && !row.original.empty();
  }
  if (rows != static_cast<std::size_t>(work.strings) || translated != rows || rows < 40) {
    state.SkipWithError("the export did not give every string its original and translation");
    return;
  }
  state.counters["strings"] = static_cast<double>(rows);
}
BENCHMARK(BM_ExportFullRegion)->Unit(benchmark::kMillisecond);

void BM_ImportFullRegion(benchmark::State& state) {
  const Work work = MakeWork();
  const EncodeIndex index(work.table);
  std::vector<StringRow> rows =
      RowsOfStrings(ReadScriptStrings(work.image, index, work.script), work.table, index, false);
  for (StringRow& row : rows) row.translation += " x";
  const std::string csv = WriteStringTable(rows, TableSeparator::kComma);
  int taken = 0;
  for (auto _ : state) {
    StringTableError error;
    const auto read = ReadStringTable(csv, TableSeparator::kComma, error);
    if (!read) {
      state.SkipWithError("the table did not read back");
      return;
    }
    const ImportResult result =
        ImportRows(work.script, ReadScriptStrings(work.image, index, work.script), *read,
                   work.table, index, false);
    benchmark::DoNotOptimize(result.script.data());
    taken = result.taken;
  }
  if (taken != work.strings) {
    state.SkipWithError("the import did not take every changed row");
    return;
  }
  state.counters["taken"] = taken;
}
BENCHMARK(BM_ImportFullRegion)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace h4
