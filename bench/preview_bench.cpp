// Speed of the preview: one string's pages drawn from its text (what the
// window and the page redo on each key press), and every string of a script
// whose strings fill the game's whole text region (what the fit warnings of
// an insertion's report take). Each case checks what it drew: every string
// has its pages, every page begins where its string's text does or later,
// and the cells drawn hold the characters.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "full_table.h"
#include "insert/line_encoder.h"
#include "preview/script_preview.h"
#include "preview/text_preview.h"
#include "script_lines.h"

namespace h4 {
namespace {

// A font of 256 tiles at 0x10, each tile lit somewhere.
std::vector<std::uint8_t> FontImage() {
  std::vector<std::uint8_t> image(0x40010, 0);
  for (int tile = 0; tile < 256; ++tile) {
    for (int y = 0; y < 16; ++y) image[0x10 + tile * 16 + y] = static_cast<std::uint8_t>(tile | 1);
  }
  return image;
}

PreviewProfile BoxProfile() {
  PreviewProfile p;
  p.fontOffset = 0x10;
  p.fontTiles = 256;
  p.columns = 26;
  p.lines = 6;
  return p;
}

// Cells that show a character, over all pages.
std::size_t DrawnCells(const PreviewDrawing& drawing) {
  std::size_t drawn = 0;
  for (const PreviewPage& page : drawing.pages) {
    for (const ScriptPlace& cell : page.cells) drawn += cell.line > 0;
  }
  return drawn;
}

void BM_OneStringPages(benchmark::State& state) {
  const CharTable table = bench::FullTable();
  const EncodeIndex index(table);
  const TextPreview preview(BoxProfile(), table, FontImage());
  // One string of about 250 characters in four lines, as a block holds it.
  std::vector<PreviewPiece> pieces;
  std::size_t characters = 0;
  for (const std::string& line : bench::ScriptLines(250)) {
    pieces.push_back({line, {static_cast<std::int64_t>(pieces.size()) + 10, 1}});
    characters += line.size();
  }
  std::size_t pages = 0;
  for (auto _ : state) {
    const PreviewDrawing drawing = preview.Draw(pieces, index);
    if (drawing.pages.empty() || drawing.pages.front().start != pieces.front().place ||
        DrawnCells(drawing) < characters / 2) {
      state.SkipWithError("the string's pages do not show its text");
      return;
    }
    pages = drawing.pages.size();
    benchmark::DoNotOptimize(drawing);
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["characters"] = static_cast<double>(characters);
}
BENCHMARK(BM_OneStringPages)->Unit(benchmark::kMicrosecond);

void BM_AllStringsOfAFullRegion(benchmark::State& state) {
  const CharTable table = bench::FullTable();
  const EncodeIndex index(table);
  const TextPreview preview(BoxProfile(), table, FontImage());
  // The region's 3026 bytes as strings of one or two lines each.
  std::string script = ".START-TEXT = $0x2F07D\r\n.END-TEXT = $0x2FC50\r\n";
  std::size_t blocks = 0;
  const std::vector<std::string> lines = bench::ScriptLines(3400);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    script += "_Label_" + std::to_string(i) + ":\r\n.TEXT\r\n" + lines[i] + "\r\n";
    if (i % 3 == 0 && i + 1 < lines.size()) script += lines[++i] + "\r\n";
    script += ".ENDT\r\n";
    ++blocks;
  }
  std::size_t pages = 0;
  for (auto _ : state) {
    const std::vector<PreviewBlock> found = ScriptBlocks(script);
    if (found.size() != blocks) {
      state.SkipWithError("not every block was found");
      return;
    }
    pages = 0;
    for (const PreviewBlock& block : found) {
      const PreviewDrawing drawing = DrawBlock(preview, block, index);
      if (drawing.pages.empty() || drawing.pages.front().start != block.pieces.front().place ||
          DrawnCells(drawing) == 0) {
        state.SkipWithError("a string's pages do not show its text");
        return;
      }
      pages += drawing.pages.size();
    }
  }
  state.counters["strings"] = static_cast<double>(blocks);
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_AllStringsOfAFullRegion)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace h4
