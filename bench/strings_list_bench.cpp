// Speed of the strings list beside the editor: what the window and the page
// redo after each key press for a script of a thousand strings (every
// block read against the original image, each string's status from the
// trial's marks and the glossary, then the rows the filter keeps, sorted).
// Each case checks that every string got its row and its status.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/strings_list.h"
#include "full_table.h"
#include "insert/line_encoder.h"
#include "script_lines.h"
#include "translation/glossary.h"
#include "translation/script_strings.h"

namespace h4 {
namespace {

constexpr int kStrings = 1000;

struct Work {
  CharTable table = bench::FullTable();
  std::vector<std::uint8_t> image;
  std::string script;
  std::vector<ScriptMark> marks;
  std::vector<GlossaryTerm> glossary;
};

// A wide region of a thousand strings from 0x10 on, its script with every
// second block translated, an error mark in every tenth block and a
// glossary of ten terms.
Work MakeWork() {
  Work work;
  const EncodeIndex index(work.table);
  const std::vector<std::string> lines = bench::ScriptLines(kStrings * 60);
  work.image.assign(0x10 + kStrings * 64, 0);
  std::string script = ".START-TEXT = $10\n.END-TEXT = $" + [&] {
    char end[16];
    std::snprintf(end, sizeof end, "%X", static_cast<unsigned>(work.image.size()));
    return std::string(end);
  }() + "\n";
  std::size_t at = 0x10;
  for (int n = 0; n < kStrings; ++n) {
    const std::string& line = lines[static_cast<std::size_t>(n) % lines.size()];
    std::vector<std::uint8_t> codes;
    for (std::size_t p = 0; p < line.size() && codes.size() < 60;) {
      const EncodedTurn turn = EncodeTurn(std::string_view(line).substr(p), index);
      codes.push_back(static_cast<std::uint8_t>(turn.byte));
      p += turn.consumed;
    }
    work.image[at] = static_cast<std::uint8_t>(codes.size());
    std::copy(codes.begin(), codes.end(), work.image.begin() + static_cast<std::ptrdiff_t>(at + 1));
    at += 1 + codes.size();
    const std::int64_t textLine = static_cast<std::int64_t>(3 + 3 * n);
    script += ".TEXT\n" + (n % 2 == 0 ? line.substr(0, 40) : std::string()) + "\n.ENDT\n";
    if (n % 10 == 0) work.marks.push_back({textLine + 1, 1, MarkSeverity::kError, "too long"});
  }
  work.script = std::move(script);
  for (const char* term :
       {"the", "sword", "castle", "key", "door", "Gold", "party", "inn", "north", "light"}) {
    work.glossary.push_back({term, term, "", 0});
  }
  return work;
}

void BM_StringsListOfAThousand(benchmark::State& state) {
  const Work work = MakeWork();
  const EncodeIndex index(work.table);
  StringsFilter filter;
  filter.text = "e";
  std::size_t rows = 0;
  std::size_t misfits = 0;
  std::size_t shown = 0;
  for (auto _ : state) {
    const std::vector<ScriptString> strings = ReadScriptStrings(work.image, index, work.script);
    const std::vector<GlossaryFinding> findings =
        CheckGlossary(strings, work.glossary, work.table, index, false);
    const std::vector<StringsListEntry> entries =
        BuildStringsList(strings, work.table, index, false, work.marks, {}, findings);
    const std::vector<std::size_t> kept =
        ShownStrings(entries, filter, StringsColumn::kTranslation, true);
    benchmark::DoNotOptimize(kept.data());
    rows = entries.size();
    shown = kept.size();
    misfits = 0;
    for (const StringsListEntry& entry : entries)
      misfits += entry.status == StringStatus::kDoesNotFit;
  }
  if (rows != kStrings || misfits != kStrings / 10 || shown == 0) {
    state.SkipWithError("the list did not give every string its row and status");
    return;
  }
  state.counters["strings"] = static_cast<double>(rows);
}
BENCHMARK(BM_StringsListOfAThousand)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace h4
