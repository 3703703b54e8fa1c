// Speed of a whole insertion: Insert TEXT data to ROM with one script file
// that fills its text region, through a full table, from reading the file to
// writing the pointers.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "full_table.h"
#include "insert/insert_command.h"
#include "insert/line_encoder.h"
#include "rom/rom_image.h"
#include "rom/text_bank.h"
#include "script_lines.h"
#include "silent_window.h"

namespace h4 {
namespace {

using bench::SilentWindow;

struct Layout {
  std::int32_t StartOffset;
  std::int32_t EndOffset;
  std::int32_t PtrListOffset;
  // How many strings get a pointer; 0 for every string.
  int pointers;
};

// The game's own text region and its eleven pointers.
constexpr Layout kTextBank{0x2F07D, 0x2FC50, 0x2F067, 11};

// A region of `bytes` bytes from offset 0x10, every string with a pointer in
// a list after the region.
Layout WideRegion(std::int32_t bytes) { return {0x10, 0x10 + bytes + 1, 0x10 + bytes + 1, 0}; }

std::string Hex(std::int32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "$%X", static_cast<unsigned>(value));
  return buffer;
}

// Bytes that `line` encodes to through `index`: one for each turn of the
// encoder; -1 when a character has no match.
int EncodedLength(std::string_view line, const EncodeIndex& index) {
  int bytes = 0;
  for (std::size_t p = 0; p < line.size(); ++bytes) {
    const EncodedTurn turn = EncodeTurn(line.substr(p), index);
    if (turn.byte < 0) return -1;
    p += turn.consumed;
  }
  return bytes;
}

struct Script {
  std::string text;
  int strings = 0;
  std::int64_t bytes = 0;  // length bytes and encoded bytes
};

// A script in the template's shape whose strings fill the region as far as
// the next string would not fit: a label, two comment lines and a block of
// one line of text for each string.
Script FillingScript(const Layout& layout, const EncodeIndex& index) {
  const std::int64_t room = std::int64_t{layout.EndOffset} - 1 - layout.StartOffset;
  const std::vector<std::string> lines = bench::ScriptLines(static_cast<std::size_t>(room) * 2);
  Script script;
  std::string blocks;
  for (const std::string& line : lines) {
    if (line.size() > 250) continue;
    const int length = EncodedLength(line, index);
    if (length < 0 || length > 255) continue;
    if (script.bytes + 1 + length > room) break;
    blocks += "_Label_" + std::to_string(script.strings) + ":\r\n; [string " +
              std::to_string(script.strings) + "], Length: " + std::to_string(length) + "\r\n; " +
              line.substr(0, 40) + "\r\n.TEXT\r\n" + line + "\r\n.ENDT\r\n\r\n";
    script.bytes += 1 + length;
    ++script.strings;
  }
  const int pointers = layout.pointers == 0 ? script.strings : layout.pointers;
  script.text = ".START-TEXT = " + Hex(layout.StartOffset) +
                "\r\n.END-TEXT   = " + Hex(layout.EndOffset) +
                "\r\n\r\n.PTRLIST = " + Hex(layout.PtrListOffset) + "\r\n{\r\n";
  for (int n = 0; n < pointers; ++n) {
    const int target = static_cast<int>(static_cast<std::int64_t>(n) * script.strings / pointers);
    script.text += ".POINTER _Label_" + std::to_string(target) + "\r\n";
  }
  script.text += "}\r\n\r\n" + blocks;
  return script;
}

// A file in the temporary folder, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    path_ = (std::filesystem::temp_directory_path() / "h4bench-insert-XXXXXX").string();
    const int fd = ::mkstemp(path_.data());
    if (fd >= 0) ::close(fd);
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempFile() { std::filesystem::remove(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void RunInsertion(benchmark::State& state, const Layout& layout) {
  CharTable table = bench::FullTable();
  table.TablePath = "bench.tbl";
  const Script script = FillingScript(layout, EncodeIndex(table));
  const TempFile file(script.text);

  const std::int64_t pointers = layout.pointers == 0 ? script.strings : layout.pointers;
  const std::int64_t size = std::max<std::int64_t>(0x40010, layout.PtrListOffset + 2 * pointers);
  RomImage rom =
      LoadedRomImage(std::vector<std::uint8_t>(static_cast<std::size_t>(size), 0xA5), "bench.nes");
  SilentWindow window;
  window.files = {file.path()};
  std::optional<std::int32_t> PtrListOffset;
  std::vector<InsertFileReport> reports;

  for (auto _ : state) {
    InsertOutcome outcome = InsertTextCommand(rom, table, PtrListOffset, window);
    reports = std::move(outcome.reports);
    if (outcome.result != 0) {
      const bool logged = !reports.empty() && !reports.back().failureLog.empty();
      state.SkipWithError(("the insertion failed: " +
                           (logged ? reports.back().failureLog.front() : window.LastLog()))
                              .c_str());
      return;
    }
    benchmark::DoNotOptimize(rom.Buffers->RomData.data());
    benchmark::ClobberMemory();
  }
  // What the last insertion did, by its own report: every string of the
  // script, in the room the script was made to fill.
  if (reports.size() != 1 || !reports[0].inserted) {
    state.SkipWithError("the insertion reported no inserted file");
    return;
  }
  const InsertFileReport& report = reports[0];
  const std::int64_t used = report.HighestWritePos - report.StartOffset;
  if (std::ssize(report.strings) != script.strings || used != script.bytes) {
    state.SkipWithError(("the insertion wrote " + std::to_string(report.strings.size()) +
                         " strings in " + std::to_string(used) + " bytes, not " +
                         std::to_string(script.strings) + " in " + std::to_string(script.bytes))
                            .c_str());
    return;
  }
  state.SetBytesProcessed(state.iterations() * used);
  state.counters["strings"] = static_cast<double>(report.strings.size());
  state.counters["region_bytes_used"] = static_cast<double>(used);
  state.SetLabel(std::to_string(report.EndOffset - 1 - report.HighestWritePos) + " bytes free");
}

// The text bank's region filled from one script: the time of one insertion.
void BM_InsertTextCommand_FullTextRegion(benchmark::State& state) {
  RunInsertion(state, kTextBank);
}
BENCHMARK(BM_InsertTextCommand_FullTextRegion)->Unit(benchmark::kMicrosecond);

// Far wider regions, one pointer per string: how the time grows.
void BM_InsertTextCommand_WideRegion(benchmark::State& state) {
  RunInsertion(state, WideRegion(static_cast<std::int32_t>(state.range(0))));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_InsertTextCommand_WideRegion)
    ->RangeMultiplier(8)
    ->Range(64 << 10, 4 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The text bank's region, filled as the demo's script fills it, times N: a
// region of N times its 3,026 bytes from one script. An insertion should
// cost N times the demo's, not bend as N grows.
void BM_InsertTextCommand_DemoRegionTimes(benchmark::State& state) {
  RunInsertion(state, WideRegion(static_cast<std::int32_t>(state.range(0) * 3026)));
  state.counters["times_the_demo"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_InsertTextCommand_DemoRegionTimes)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond);

// N strings of one pointer each, inserted as N script files of one string
// (each with its own .START-TEXT and .PTRLIST) or as one script of all N:
// the same bytes either way, which the benchmark checks. N files should
// cost about what one file of the same strings costs.
// In the text bank, as translators' scripts write: 4,000 strings of one
// letter and their pointers take 16,000 of its 16,384 bytes.
constexpr std::int32_t kManyStart = TextBankOffset;

std::vector<ScriptSource> ManyScripts(int strings, bool oneFile) {
  const std::int32_t list = kManyStart + 2 * strings;  // after the strings, "A" each
  // The last byte a string can take is .END-TEXT - 2.
  const std::string region = "\r\n.END-TEXT = " + Hex(list + 1) + "\r\n";
  std::vector<ScriptSource> sources;
  std::string whole =
      ".START-TEXT = " + Hex(kManyStart) + region + ".PTRLIST = " + Hex(list) + "\r\n";
  for (int n = 0; n < strings; ++n) whole += ".POINTER _Label_" + std::to_string(n) + "\r\n";
  for (int n = 0; n < strings; ++n) {
    const std::string label = "_Label_" + std::to_string(n);
    const std::string block = label + ":\r\n.TEXT\r\nA\r\n.ENDT\r\n";
    if (oneFile) {
      whole += block;
      continue;
    }
    sources.push_back({"script" + std::to_string(n) + ".txt",
                       ".START-TEXT = " + Hex(kManyStart + 2 * n) + region + ".PTRLIST = " +
                           Hex(list + 2 * n) + "\r\n.POINTER " + label + "\r\n" + block});
  }
  if (oneFile) sources.push_back({"script.txt", whole});
  return sources;
}

void RunManyScripts(benchmark::State& state, bool oneFile) {
  const int strings = static_cast<int>(state.range(0));
  CharTable table = bench::FullTable();
  table.TablePath = "bench.tbl";
  const std::vector<ScriptSource> sources = ManyScripts(strings, oneFile);
  RomImage rom = LoadedRomImage(std::vector<std::uint8_t>(0x100000, 0xA5), "bench.nes");
  const std::vector<std::uint8_t> before = rom.Buffers->RomData;
  SilentWindow window;
  std::optional<std::int32_t> PtrListOffset;
  InsertOutcome outcome;
  for (auto _ : state) {
    state.PauseTiming();
    rom.Buffers->RomData = before;
    state.ResumeTiming();
    outcome = InsertTextSources(rom, table, PtrListOffset, window, sources);
    if (outcome.result != 0) {
      const bool logged = !outcome.reports.empty() && !outcome.reports.back().failureLog.empty();
      state.SkipWithError(("the insertion failed: " +
                           (logged ? outcome.reports.back().failureLog.front() : window.LastLog()))
                              .c_str());
      return;
    }
    benchmark::DoNotOptimize(rom.Buffers->RomData.data());
  }
  // The bytes either way: each string's length byte and "A", each pointer
  // its string's address.
  const EncodeIndex index(table);
  const int a = index.MatchSingle('A');
  std::vector<std::uint8_t> expected = before;
  const std::int32_t list = kManyStart + 2 * strings;
  for (int n = 0; n < strings; ++n) {
    const std::int32_t at = kManyStart + 2 * n;
    expected[static_cast<std::size_t>(at)] = 1;
    expected[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>(a);
    const std::uint16_t address = FileOffsetToCpu(at);
    expected[static_cast<std::size_t>(list + 2 * n)] = static_cast<std::uint8_t>(address & 0xFF);
    expected[static_cast<std::size_t>(list + 2 * n) + 1] = static_cast<std::uint8_t>(address >> 8);
  }
  std::size_t inserted = 0;
  for (const InsertFileReport& report : outcome.reports) inserted += report.strings.size();
  if (a < 0 || rom.Buffers->RomData != expected || inserted != static_cast<std::size_t>(strings)) {
    state.SkipWithError("the image is not the strings and pointers the scripts say");
    return;
  }
  state.counters["files"] = static_cast<double>(outcome.reports.size());
  state.counters["strings"] = static_cast<double>(inserted);
}

void BM_InsertTextSources_ManyFiles(benchmark::State& state) { RunManyScripts(state, false); }
BENCHMARK(BM_InsertTextSources_ManyFiles)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);

void BM_InsertTextSources_OneFileOfTheSameStrings(benchmark::State& state) {
  RunManyScripts(state, true);
}
BENCHMARK(BM_InsertTextSources_OneFileOfTheSameStrings)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace h4
