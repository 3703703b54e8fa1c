/*
 * Turns a script into one block for each string and draws those blocks through a TextPreview.
 * ScriptBlocks walks the reader's lines once; the other functions work on its blocks, and
 * ScriptFitWarnings draws each block just to gather its warnings.
 */
#include "preview/script_preview.h"

#include "insert/script_reader.h"

namespace h4 {

std::vector<PreviewBlock> ScriptBlocks(std::string_view script) {
  std::vector<PreviewBlock> blocks;
  ScriptReader reader(script);
  BlockState block = BlockState::kOutside;
  std::string label;
  ScriptLine line;
  while (reader.Next(block, line)) {
    switch (line.kind) {
      case LineKind::kLabel:
        label = line.name;
        break;
      case LineKind::kText:
        blocks.push_back({label, line.fileLine, line.fileLine, {}});
        // A label names one block: without this, a second .TEXT line with no label of its own
        // would take over the first one's.
        label.clear();
        block = BlockState::kInside;
        break;
      case LineKind::kEndt:
        if (block == BlockState::kInside) blocks.back().lastLine = line.fileLine;
        block = BlockState::kOutside;
        break;
      case LineKind::kTextLine:
        if (block == BlockState::kInside) {
          blocks.back().pieces.push_back({line.text, {line.fileLine, line.column}});
          blocks.back().lastLine = line.fileLine;
        }
        break;
      default:
        break;
    }
  }
  return blocks;
}

const PreviewBlock* BlockAtLine(const std::vector<PreviewBlock>& blocks, std::int64_t line) {
  for (const PreviewBlock& block : blocks) {
    // Needs the blocks in script order, as ScriptBlocks gives them: once one starts past `line`,
    // no later one can hold it. A line between two blocks gives null.
    if (block.firstLine > line) break;
    if (line <= block.lastLine) return &block;
  }
  return nullptr;
}

PreviewDrawing DrawBlock(const TextPreview& preview, const PreviewBlock& block,
                         const EncodeIndex& index) {
  return preview.Draw(block.pieces, index, {block.firstLine, 1});
}

std::vector<FitWarning> ScriptFitWarnings(const TextPreview& preview, std::string_view script,
                                          const EncodeIndex& index) {
  std::vector<FitWarning> warnings;
  for (const PreviewBlock& block : ScriptBlocks(script)) {
    PreviewDrawing drawing = DrawBlock(preview, block, index);
    for (FitWarning& warning : drawing.warnings) warnings.push_back(std::move(warning));
  }
  return warnings;
}

}  // namespace h4
