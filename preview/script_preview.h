#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "preview/text_preview.h"

namespace h4 {

// One string of a script as the preview draws it: its block's text lines.
struct PreviewBlock {
  // The last label line before its .TEXT line (after the block before it);
  // empty when there is none.
  std::string label;
  // Its .TEXT line, and the .ENDT line that closed it or, without one, the
  // last line it holds (lines counted by line feeds from 1).
  std::int64_t firstLine = 0;
  std::int64_t lastLine = 0;
  // Its text lines, as the insertion reads them (trimmed, long lines in
  // their 254-character pieces).
  std::vector<PreviewPiece> pieces;

  friend bool operator==(const PreviewBlock&, const PreviewBlock&) = default;
};

// Every block of a script (its bytes as they would be saved), read as the
// insertion reads them, in order.
std::vector<PreviewBlock> ScriptBlocks(std::string_view script);

// The block whose lines (from its .TEXT line to its last) hold `line`, or
// null.
const PreviewBlock* BlockAtLine(const std::vector<PreviewBlock>& blocks, std::int64_t line);

// The string of `block` drawn through `preview`.
PreviewDrawing DrawBlock(const TextPreview& preview, const PreviewBlock& block,
                         const EncodeIndex& index);

// The fit warnings of every block of `script`, in the order of their place.
std::vector<FitWarning> ScriptFitWarnings(const TextPreview& preview, std::string_view script,
                                          const EncodeIndex& index);

}  // namespace h4
