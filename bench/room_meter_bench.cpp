// Speed of the text view's room meter: the core's whole recomputation that
// runs each time the user pauses typing (TryViewText: the view's text to
// bytes, the trial insertion on a copy of the image, the marks and their
// columns in the view, the meter's text), for a script whose strings fill
// the game's whole text region, encoded through a real table (nes-dte.tbl:
// two-character entries, a blank entry, control names). Each case checks that
// the meter found what its script holds: the room used, the warnings, the
// error.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/view_text.h"
#include "app/view_trial.h"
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

// Bytes that `text` encodes to: one per turn of the encoder; -1 when a
// character has no match.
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

// What a case's script holds besides strings that fill the region.
struct Slips {
  // Every pointer names a label that no string has (one warning each).
  bool pointersWithoutLabels = false;
  // Every eighth string ends in "[$5]" (a loose raw code: one warning each).
  bool looseRawCodes = false;
  // The first string holds a character the table cannot encode (the error),
  // and the strings need 40 bytes more than the region holds.
  bool error = false;
};

struct Script {
  std::string text;
  int strings = 0;
  std::int64_t used = 0;
  int looseRawCodes = 0;
};

// A pre-filled script in the template's shape: the pointer list, then for
// each string a label, two comment lines and a block of one text line, until
// the next string would not fit the region. Lines of English words, with a
// [$05] line code now and then.
Script FillingScript(const EncodeIndex& index, const Slips& slips) {
  static const char* const kWords[] = {
      "the",   "sword", "of",    "light", "is",    "hidden", "in",    "castle", "north",
      "you",   "need",  "a",     "key",   "to",    "open",   "this",  "door",   "Thank",
      "Gold",  "heals", "your",  "party", "Buy",   "Sell",   "Leave", "there",  "are",
      "many",  "old",   "ruins", "near",  "river", "Hello!", "Where", "going?", "I'm",
      "tired", "rest",  "here",  "inn",   "costs", "10",     "gold.", "Magic",  "spells",
  };
  constexpr int kWordCount = sizeof kWords / sizeof kWords[0];
  const std::int64_t room = std::int64_t{kEnd} - 1 - kStart + (slips.error ? 40 : 0);
  Script script;
  std::string blocks;
  std::vector<std::string> labels;
  unsigned seed = 12345;
  for (;;) {
    std::string text;
    const int words = 3 + static_cast<int>((seed >> 8) % 6);
    for (int w = 0; w < words; ++w) {
      seed = seed * 1103515245u + 12345u;
      if (w > 0) text += ' ';
      text += kWords[(seed >> 16) % kWordCount];
    }
    if (script.strings % 4 == 3) text += "[$05]";
    const bool loose = slips.looseRawCodes && script.strings % 8 == 5;
    // "[$5]" takes five characters, the line's end included: one byte.
    if (loose) text += "[$5]";
    int bytes = Encoded(text, index);
    if (bytes < 0 && !loose) continue;
    if (loose) bytes = Encoded(text.substr(0, text.size() - 4), index) + 1;
    // The character without a match counts as its one byte, and the rest
    // of the line encodes as before.
    if (script.strings == 0 && slips.error) {
      text.insert(0, "~");
      ++bytes;
    }
    if (script.used + 1 + bytes > room) break;
    char label[32];
    std::snprintf(label, sizeof label, "_Label_%08X",
                  FileOffsetToCpu(static_cast<std::int32_t>(kStart + script.used)));
    labels.push_back(label);
    blocks += std::string(";#######################;\r\n; Declared List pointer ;\r\n") + label +
              ":\r\n; [" + (label + 7) + "], Length: " + std::to_string(bytes) + "\r\n; " + text +
              "\r\n.TEXT\r\n" + text + "\r\n.ENDT\r\n\r\n\r\n\r\n";
    script.used += 1 + bytes;
    script.looseRawCodes += loose ? 1 : 0;
    ++script.strings;
  }
  script.text =
      ".START-TEXT = $0x2F07D\r\n.END-TEXT   = $0x2FC50\r\n\r\n.PTRLIST = $2F067\r\n{\r\n";
  for (int n = 0; n < PointerCount; ++n) {
    const std::string target =
        slips.pointersWithoutLabels
            ? "_Label_" + std::to_string(n)
            : labels[static_cast<std::size_t>(n) * labels.size() / PointerCount];
    script.text += ".POINTER " + target + "\r\n";
  }
  script.text += "}\r\n\r\n\r\n\r\n" + blocks;
  return script;
}

RomImage GameImage() {
  return LoadedRomImage(std::vector<std::uint8_t>(0x40010, 0xA5), "bench.nes");
}

// Why the trial is not what `script` and `slips` make; empty when it is.
std::string Mismatch(const ViewTrial& trial, const Script& script, const Slips& slips) {
  const RoomMeasure& measure = trial.measure;
  if (measure.state != RoomMeasure::State::kMeasured) return "the script was not measured";
  if (measure.used != script.used || std::ssize(measure.report.strings) != script.strings) {
    return "measured " + std::to_string(measure.report.strings.size()) + " strings in " +
           std::to_string(measure.used) + " bytes, not " + std::to_string(script.strings) + " in " +
           std::to_string(script.used);
  }
  const std::size_t warnings = (slips.pointersWithoutLabels ? PointerCount : 0) +
                               static_cast<std::size_t>(script.looseRawCodes);
  if (trial.warnings != warnings || measure.report.warnings.size() != warnings) {
    return std::to_string(trial.warnings) + " warnings, not " + std::to_string(warnings);
  }
  if (measure.report.failure.has_value() != slips.error || (trial.errors > 0) != slips.error) {
    return slips.error ? "no error found" : "an error found";
  }
  if (slips.error && measure.report.failure->kind != InsertFailureKind::kNoMatch) {
    return "the error found is not the character without a match";
  }
  // Every error and every warning with a place is marked.
  if (trial.marks.size() < trial.errors + (slips.pointersWithoutLabels ? 0 : warnings)) {
    return std::to_string(trial.marks.size()) + " marks";
  }
  return {};
}

void Run(benchmark::State& state, const Slips& slips, bool buildIndex) {
  const CharTable table = RealTable();
  if (table.TablePath.empty()) {
    state.SkipWithError("nes-dte.tbl could not be read");
    return;
  }
  const EncodeIndex index(table);
  const Script script = FillingScript(index, slips);
  // The script's bytes one per character, as the view holds them: its lines
  // apart as paragraphs (U+2029), CR LF and all.
  std::u16string view;
  for (const char16_t c : ViewTextOfBytes(script.text, TextEncoding::kLatin1)) {
    if (c == u'\n' && !view.empty() && view.back() == u'\r') {
      view.back() = 0x2029;
    } else {
      view.push_back(c);
    }
  }
  const RomImage rom = GameImage();

  std::optional<ViewTrial> last;
  for (auto _ : state) {
    if (buildIndex) {
      const EncodeIndex fresh(table);
      last = TryViewText(rom, table, &fresh, std::nullopt, view, TextEncoding::kLatin1);
    } else {
      last = TryViewText(rom, table, &index, std::nullopt, view, TextEncoding::kLatin1);
    }
    // What the status bar asks for as the cursor moves.
    benchmark::DoNotOptimize(StringLengthAtLine(last->measure.report, 4000));
    benchmark::DoNotOptimize(last->room.data());
  }
  if (const std::string mismatch = Mismatch(*last, script, slips); !mismatch.empty()) {
    state.SkipWithError(("the meter " + mismatch + ": " + last->room).c_str());
    return;
  }
  state.SetLabel(last->room);
  state.counters["strings"] = static_cast<double>(last->measure.report.strings.size());
  state.counters["script_bytes"] = static_cast<double>(script.text.size());
  state.counters["region_bytes_used"] = static_cast<double>(last->measure.used);
  if (last->warnings > 0) state.counters["warnings"] = static_cast<double>(last->warnings);
  if (last->errors > 0) state.counters["errors"] = static_cast<double>(last->errors);
  if (!last->marks.empty()) state.counters["marks"] = static_cast<double>(last->marks.size());
}

// What the window does after a pause in typing: the table's index is kept
// from when the table was loaded.
void BM_RoomMeter_FullTextRegion(benchmark::State& state) { Run(state, {}, false); }
BENCHMARK(BM_RoomMeter_FullTextRegion)->Unit(benchmark::kMicrosecond);

// The same with the table's index built anew each time.
void BM_RoomMeter_FullTextRegionWithIndex(benchmark::State& state) { Run(state, {}, true); }
BENCHMARK(BM_RoomMeter_FullTextRegionWithIndex)->Unit(benchmark::kMicrosecond);

// Every pointer without its label and a loose raw code in every eighth
// string: a warning for each, with its place.
void BM_RoomMeter_FullTextRegionWarnings(benchmark::State& state) {
  Run(state, {.pointersWithoutLabels = true, .looseRawCodes = true}, false);
}
BENCHMARK(BM_RoomMeter_FullTextRegionWarnings)->Unit(benchmark::kMicrosecond);

// An error in the first string, strings over the region's end, and the
// warnings: the meter goes on measuring to the end of the script.
void BM_RoomMeter_FullTextRegionErrorAndWarnings(benchmark::State& state) {
  Run(state, {.pointersWithoutLabels = true, .looseRawCodes = true, .error = true}, false);
}
BENCHMARK(BM_RoomMeter_FullTextRegionErrorAndWarnings)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace h4
