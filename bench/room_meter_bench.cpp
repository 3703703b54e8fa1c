// Speed of the text view's room meter: the whole recomputation that runs each
// time the user pauses typing, for a script whose strings fill the game's
// whole text region, encoded through a real table (nes-dte.tbl: two-character
// entries, a blank entry, control names).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/unique_file.h"
#include "insert/line_encoder.h"
#include "insert/room_meter.h"
#include "rom/rom_image.h"
#include "rom/text_bank.h"
#include "table/char_table.h"

namespace h4 {
namespace {

constexpr std::int32_t kStart = 0x2F07D;
constexpr std::int32_t kEnd = 0x2FC50;

CharTable RealTable() {
  CharTable table;
  const UniqueFile file(std::fopen(H4_TESTDATA_DIR "/nes-dte.tbl", "rb"));
  if (!file || ReadTableFile(file.get(), table) != TableFileRead::kRead) return table;
  table.TablePath = H4_TESTDATA_DIR "/nes-dte.tbl";
  return table;
}

// Bytes that `text` encodes to: one per turn of the encoder.
int Encoded(std::string_view text, const EncodeIndex& index) {
  int bytes = 0;
  for (std::size_t p = 0; p < text.size();) {
    const EncodedTurn turn = EncodeTurn(text.substr(p), index);
    if (turn.byte < 0) return -1;
    ++bytes;
    p += turn.consumed;
  }
  return bytes;
}

// A pre-filled script in the template's shape: the pointer list, then for
// each string a label, two comment lines and a block of one or two text
// lines, until the next string would not fit the region. Lines of English
// words, with a [$05] line code now and then.
std::string FillingScript(const EncodeIndex& index, int& strings, std::int64_t& used) {
  static const char* const kWords[] = {
      "the",   "sword", "of",    "light", "is",    "hidden", "in",    "castle", "north",
      "you",   "need",  "a",     "key",   "to",    "open",   "this",  "door",   "Thank",
      "Gold",  "heals", "your",  "party", "Buy",   "Sell",   "Leave", "there",  "are",
      "many",  "old",   "ruins", "near",  "river", "Hello!", "Where", "going?", "I'm",
      "tired", "rest",  "here",  "inn",   "costs", "10",     "gold.", "Magic",  "spells",
  };
  constexpr int kWordCount = sizeof kWords / sizeof kWords[0];
  const std::int64_t room = std::int64_t{kEnd} - 1 - kStart;
  std::string blocks;
  strings = 0;
  used = 0;
  unsigned seed = 12345;
  for (;;) {
    std::string text;
    const int words = 3 + static_cast<int>((seed >> 8) % 6);
    for (int w = 0; w < words; ++w) {
      seed = seed * 1103515245u + 12345u;
      if (w > 0) text += ' ';
      text += kWords[(seed >> 16) % kWordCount];
    }
    if (strings % 4 == 3) text += "[$05]";
    const int bytes = Encoded(text, index);
    if (bytes < 0) continue;
    if (used + 1 + bytes > room) break;
    char label[32];
    std::snprintf(label, sizeof label, "_Label_%08X",
                  FileOffsetToCpu(static_cast<std::int32_t>(kStart + used)));
    blocks += std::string(";#######################;\r\n; Declared List pointer ;\r\n") + label +
              ":\r\n; [" + (label + 7) + "], Length: " + std::to_string(bytes) + "\r\n; " + text +
              "\r\n.TEXT\r\n" + text + "\r\n.ENDT\r\n\r\n\r\n\r\n";
    used += 1 + bytes;
    ++strings;
  }
  std::string script =
      ".START-TEXT = $0x2F07D\r\n.END-TEXT   = $0x2FC50\r\n\r\n.PTRLIST = $2F067\r\n{\r\n";
  for (int n = 0; n < PointerCount; ++n) {
    script += ".POINTER _Label_" + std::to_string(n) + "\r\n";
  }
  return script + "}\r\n\r\n\r\n\r\n" + blocks;
}

RomImage GameImage() {
  return LoadedRomImage(std::vector<std::uint8_t>(0x40010, 0xA5), "bench.nes");
}

void Run(benchmark::State& state, bool buildIndex) {
  const CharTable table = RealTable();
  if (table.TablePath.empty()) {
    state.SkipWithError("nes-dte.tbl could not be read");
    return;
  }
  const EncodeIndex index(table);
  int strings = 0;
  std::int64_t used = 0;
  const std::string script = FillingScript(index, strings, used);
  const RomImage rom = GameImage();

  std::string text;
  for (auto _ : state) {
    if (buildIndex) {
      const EncodeIndex fresh(table);
      const RoomMeasure measure = MeasureRoom(rom, table, fresh, std::nullopt, script);
      text = RoomMeterText(measure);
      benchmark::DoNotOptimize(StringLengthAtLine(measure.report, 4000));
    } else {
      const RoomMeasure measure = MeasureRoom(rom, table, index, std::nullopt, script);
      text = RoomMeterText(measure);
      benchmark::DoNotOptimize(StringLengthAtLine(measure.report, 4000));
    }
    benchmark::DoNotOptimize(text.data());
  }
  state.SetLabel(text);
  state.counters["strings"] = strings;
  state.counters["script_bytes"] = static_cast<double>(script.size());
  state.counters["region_bytes_used"] = static_cast<double>(used);
}

// What the window does after a pause in typing: the table's index is kept
// from when the table was loaded.
void BM_RoomMeter_FullTextRegion(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_RoomMeter_FullTextRegion)->Unit(benchmark::kMicrosecond);

// The same with the table's index built anew each time.
void BM_RoomMeter_FullTextRegionWithIndex(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_RoomMeter_FullTextRegionWithIndex)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace h4
