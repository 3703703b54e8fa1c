// What a command and a pause in typing cost with a large image: the
// Session telling what a command changed, the trial insertion behind the
// room meter, and the image's changes the recovery copy keeps. Each is
// measured the way the window does it now (from the pages written) beside
// the way that reads the whole image (an image with no record of its load,
// a copy of the image for the trial, the loaded bytes rebuilt whole), so
// that one run shows what the size of the image costs each way; and the
// whole of what a pause in typing computes (BM_PauseInTyping). The sizes
// are in MiB; the test command runs the 1 MiB cases once.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/recovery_format.h"
#include "app/session.h"
#include "app/view_trial.h"
#include "full_table.h"
#include "insert/room_meter.h"
#include "insert/script_inserter.h"
#include "rom/rom_image.h"
#include "table/char_table.h"
#include "translation/script_strings.h"

namespace h4 {
namespace {

class DroppedLines final : public LogSink {
 public:
  void AppendLog(const std::string&) override {}
};

std::vector<std::uint8_t> LargeImage(const benchmark::State& state) {
  std::vector<std::uint8_t> data(static_cast<std::size_t>(state.range(0)) << 20);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 29 + 7);
  return data;
}

// A command that changes one byte, as an insertion's writer does (the page
// kept first), and flips it back at the next: every command changes the
// image, and the Session must say so each time.
void SessionCommand(benchmark::State& state, bool recorded) {
  Session session;
  session.RomImage = LoadedRomImage(LargeImage(state), "large.nes");
  if (!recorded) session.RomImage.Buffers->Loaded = LoadedBytes();
  static_cast<void>(session.Run([] {}));
  constexpr std::size_t kAt = 0x2F080;
  std::int64_t announced = 0;
  for (auto _ : state) {
    const Changes changed = session.Run([&] {
      RomBuffers& buffers = *session.RomImage.Buffers;
      buffers.Loaded.KeepBefore(buffers.RomData, kAt, kAt + 1);
      buffers.RomData[kAt] ^= 0xFF;
    });
    if (!changed.Any(Change::kImageBytes)) {
      state.SkipWithError("a changed byte was not announced");
      return;
    }
    ++announced;
  }
  state.counters["announced"] = static_cast<double>(announced);
}

void BM_SessionCommandFromWrittenPages(benchmark::State& state) { SessionCommand(state, true); }
void BM_SessionCommandComparingTheWholeImage(benchmark::State& state) {
  SessionCommand(state, false);
}

// The view's script for the trial: fifty strings in the game's text region.
std::string TrialScript() {
  std::string text = ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.PTRLIST = $2F067\n{\n";
  for (int i = 0; i < 11; ++i) text += ".POINTER _Label_s" + std::to_string(i) + "\n";
  text += "}\n";
  for (int i = 0; i < 50; ++i) {
    text += "_Label_s" + std::to_string(i) + ":\n.TEXT\nThe sword of light is hidden " +
            std::to_string(i) + "\n.ENDT\n";
  }
  return text;
}

void Trial(benchmark::State& state, bool copy) {
  CharTable table = bench::FullTable();
  table.TablePath = "bench.tbl";
  const EncodeIndex index(table);
  const RomImage rom = LoadedRomImage(LargeImage(state), "large.nes");
  const std::string script = TrialScript();
  DroppedLines quiet;
  std::int64_t strings = 0;
  for (auto _ : state) {
    InsertFileReport report;
    if (copy) {
      // The trial as it was: the image copied, the script inserted into it.
      RomImage image;
      image.RomPath = rom.RomPath;
      image.RomSize = rom.RomSize;
      image.Buffers.emplace();
      image.Buffers->RomData = rom.Buffers->RomData;
      std::optional<std::int32_t> PtrListOffset;
      static_cast<void>(InsertScriptText(image, index, PtrListOffset, "", script, quiet, report));
    } else {
      report = DryRunScriptText(rom, index, std::nullopt, "", script, quiet);
    }
    if (!report.inserted || report.strings.size() != 50) {
      const std::string why = report.failure ? ": line " + std::to_string(report.failure->line) +
                                                   ": " + report.failure->what
                                             : std::string();
      state.SkipWithError(("the trial did not insert the script's 50 strings" + why).c_str());
      return;
    }
    strings += static_cast<std::int64_t>(report.strings.size());
  }
  state.counters["strings"] = static_cast<double>(strings);
}

void BM_TrialInTheJournal(benchmark::State& state) { Trial(state, false); }
void BM_TrialOnACopyOfTheImage(benchmark::State& state) { Trial(state, true); }

// The changes of an image of which an insertion changed 50 runs of a text
// region (the recovery copy's content).
void RecoveryChanges(benchmark::State& state, bool keptPages) {
  RomImage rom = LoadedRomImage(LargeImage(state), "large.nes");
  RomBuffers& buffers = *rom.Buffers;
  for (std::size_t at = 0x2F080; at < 0x2F080 + 50 * 40; at += 40) {
    buffers.Loaded.KeepBefore(buffers.RomData, at, at + 10);
    for (std::size_t i = at; i < at + 10; ++i) buffers.RomData[i] ^= 0x55;
  }
  std::int64_t runs = 0;
  for (auto _ : state) {
    const ImageChanges changes = keptPages ? ChangesInKeptPages(rom) : ChangesSinceLoad(rom);
    if (changes.Changes.size() != 50) {
      state.SkipWithError("the 50 changed runs were not found");
      return;
    }
    runs += static_cast<std::int64_t>(changes.Changes.size());
  }
  state.counters["runs"] = static_cast<double>(runs);
}

void BM_RecoveryChangesFromKeptPages(benchmark::State& state) { RecoveryChanges(state, true); }
void BM_RecoveryChangesFromTheWholeImage(benchmark::State& state) { RecoveryChanges(state, false); }

// What the window does with the view's text at a pause: the whole trial
// (TryViewText: the text to bytes, the trial insertion, the marks, the
// meter) and the strings list's pairing with the bytes as loaded, after an
// insertion changed the image.
void BM_PauseInTyping(benchmark::State& state) {
  CharTable table = bench::FullTable();
  table.TablePath = "bench.tbl";
  const EncodeIndex index(table);
  RomImage rom = LoadedRomImage(LargeImage(state), "large.nes");
  const std::string script = TrialScript();
  DroppedLines quiet;
  std::optional<std::int32_t> PtrListOffset;
  InsertFileReport inserted;
  if (InsertScriptText(rom, index, PtrListOffset, "", script, quiet, inserted) != 0) {
    state.SkipWithError("the script could not be inserted");
    return;
  }
  const std::u16string text(script.begin(), script.end());
  std::int64_t strings = 0;
  for (auto _ : state) {
    const ViewTrial trial =
        TryViewText(rom, table, &index, PtrListOffset, text, TextEncoding::kLatin1);
    const std::vector<ScriptString> listed = ReadLoadedScriptStrings(rom, index, script);
    if (trial.measure.report.strings.size() != 50 || trial.errors != 0 || listed.size() != 50) {
      state.SkipWithError("the trial or the list did not find the script's 50 strings");
      return;
    }
    strings += static_cast<std::int64_t>(listed.size());
  }
  state.counters["strings"] = static_cast<double>(strings);
}

#define H4_SIZES Arg(1)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_SessionCommandFromWrittenPages)->H4_SIZES;
BENCHMARK(BM_SessionCommandComparingTheWholeImage)->H4_SIZES;
BENCHMARK(BM_TrialInTheJournal)->H4_SIZES;
BENCHMARK(BM_TrialOnACopyOfTheImage)->H4_SIZES;
BENCHMARK(BM_RecoveryChangesFromKeptPages)->H4_SIZES;
BENCHMARK(BM_RecoveryChangesFromTheWholeImage)->H4_SIZES;
BENCHMARK(BM_PauseInTyping)->H4_SIZES;

}  // namespace
}  // namespace h4
