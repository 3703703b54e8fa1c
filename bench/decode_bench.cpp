// Building the script template, and the pre-filled script, of a full text
// region: 3,027 bytes of strings, decoded through a table with an entry for
// every code (or through none).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>

#include "decode/script_template.h"
#include "rom/text_bank.h"
#include "translation/filled_script.h"

namespace {

constexpr std::int64_t kRegionBytes = h4::TextEnd - h4::TextStart;

// An image whose text region is filled with strings of 0 to 40 codes, the
// way the game's menus and messages look, and whose pointers name eleven of
// their starts.
h4::RomImage FullRegionImage(std::size_t size = 0x40010) {
  std::vector<std::uint8_t> data(size);

  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  const auto offsetOf = [](unsigned address) {
    return static_cast<std::size_t>(address - h4::TextBankBase + h4::TextBankOffset);
  };
  int pointers = 0;
  for (unsigned a = h4::TextStart; a < h4::TextEnd;) {
    const unsigned length = next() % 41;
    data[offsetOf(a)] = static_cast<std::uint8_t>(length);
    if (pointers < h4::PointerCount && next() % 8 == 0) {
      const std::size_t slot = static_cast<std::size_t>(h4::PointerListOffset + 2 * pointers++);
      data[slot] = static_cast<std::uint8_t>(a & 0xFF);
      data[slot + 1] = static_cast<std::uint8_t>(a >> 8);
    }
    for (unsigned i = 1; i <= length; ++i) {
      data[offsetOf(a + i)] = static_cast<std::uint8_t>(next());
    }
    a += 1 + length;
  }
  return h4::LoadedRomImage(std::move(data), "bench.nes");
}

// Every code has a text: single letters and two-letter pairs, as a table
// with dual-tile entries has.
h4::CharTable FullTable() {
  h4::CharTable table;
  for (int code = 0; code < h4::kTableEntries; ++code) {
    std::string text(1, static_cast<char>('A' + code % 26));
    if (code >= 0x80) text += static_cast<char>('a' + code % 26);
    table.DecodeTable[static_cast<std::size_t>(code)] = text;
    if (text.size() > 1) table.EncodeTable[static_cast<std::size_t>(code)] = text;
  }
  return table;
}

using Builder = std::string (*)(h4::RomImage&, const h4::CharTable&);

void RunBuild(benchmark::State& state, const h4::CharTable& table,
              Builder build = h4::BuildScriptTemplate) {
  h4::RomImage rom = FullRegionImage();
  std::string text;
  for (auto _ : state) {
    text = build(rom, table);
    benchmark::DoNotOptimize(text.data());
  }
  // The work done, read from the last script built: a block for each string.
  int strings = 0;
  for (std::size_t at = text.find("\n.TEXT"); at != std::string::npos;
       at = text.find("\n.TEXT", at + 1)) {
    ++strings;
  }
  state.SetBytesProcessed(state.iterations() * kRegionBytes);
  state.counters["strings"] = strings;
  state.counters["template_bytes"] = static_cast<double>(text.size());
}

void BM_BuildScriptTemplate_FullTable(benchmark::State& state) { RunBuild(state, FullTable()); }
BENCHMARK(BM_BuildScriptTemplate_FullTable);

void BM_BuildScriptTemplate_NoTable(benchmark::State& state) { RunBuild(state, h4::CharTable()); }
BENCHMARK(BM_BuildScriptTemplate_NoTable);

// Every text is checked against the encoder, and many must turn into [$HH]:
// the table's letters repeat every 26 codes, and the lowest code wins.
void BM_BuildFilledScript_FullTable(benchmark::State& state) {
  RunBuild(state, FullTable(), h4::BuildFilledScript);
}
BENCHMARK(BM_BuildFilledScript_FullTable);

void BM_BuildFilledScript_NoTable(benchmark::State& state) {
  RunBuild(state, h4::CharTable(), h4::BuildFilledScript);
}
BENCHMARK(BM_BuildFilledScript_NoTable);

// The same bank in images of 256 KiB to 64 MiB: what decoding costs past
// the text bank should not grow with the image (its marks are indexed by
// 16-bit CPU addresses). The peak resident memory after the first build is
// reported beside the time (the image's own RomData is in it); the template
// must be the one the game-sized image gives.
void BM_BuildScriptTemplate_ImageSize(benchmark::State& state) {
  const h4::CharTable table = FullTable();
  h4::RomImage reference = FullRegionImage();
  const std::string expected = h4::BuildScriptTemplate(reference, table);
  h4::RomImage rom = FullRegionImage(static_cast<std::size_t>(state.range(0)));
  std::string text = h4::BuildScriptTemplate(rom, table);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  for (auto _ : state) {
    text = h4::BuildScriptTemplate(rom, table);
    benchmark::DoNotOptimize(text.data());
  }
  if (text != expected) {
    state.SkipWithError("the template differs from the game-sized image's");
    return;
  }
  state.SetBytesProcessed(state.iterations() * kRegionBytes);
  state.counters["image_mib"] = static_cast<double>(state.range(0)) / (1 << 20);
  state.counters["template_bytes"] = static_cast<double>(text.size());
  // Peak resident memory after the first build: the image's RomData, and
  // whatever the build made resident.
  state.counters["peak_rss_mib"] = static_cast<double>(after.ru_maxrss) / 1024;
}
BENCHMARK(BM_BuildScriptTemplate_ImageSize)
    ->Arg(256 << 10)
    ->Arg(4 << 20)
    ->Arg(64 << 20)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
