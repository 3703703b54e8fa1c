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
    InsertOutcome outcome = InsertTextCommand(rom, table, PtrListOffset, window, "/");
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

}  // namespace
}  // namespace h4
