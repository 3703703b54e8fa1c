/*
 * Splits one script line into spans for colouring by running the insertion's own trimming,
 * classification and encoding turns over it, so the colours follow the rules the insertion
 * applies. The block state belongs to the caller: a line is classified under it and may then
 * change it, so lines have to be passed in file order. Positions found in the trimmed text are
 * shifted back to positions in the whole line.
 */
#include "insert/script_spans.h"

#include <algorithm>

#include "common/utf8.h"
#include "insert/insert_failure.h"

namespace h4 {

namespace {

// Adds a span, joining it to the last one when they are of one kind and meet.
void Add(std::vector<ScriptSpan>& spans, std::size_t start, std::size_t length, SpanKind kind) {
  if (length == 0) return;
  if (!spans.empty() && spans.back().kind == kind &&
      spans.back().start + spans.back().length == start) {
    spans.back().length += length;
    return;
  }
  spans.push_back({start, length, kind});
}

void WalkText(std::vector<ScriptSpan>& spans, std::string_view text, std::size_t offset,
              const EncodeIndex* index) {
  for (std::size_t p = 0; p < text.size();) {
    const std::string_view rest = text.substr(p);
    if (rest.starts_with("[$")) {
      // The digits and the closing bracket are not checked here; a line that ends in "[$4" gives a
      // span of 3.
      const std::size_t length = std::min<std::size_t>(5, rest.size());
      Add(spans, offset + p, length, SpanKind::kRawCode);
      p += length;
      continue;
    }
    // Raw codes are told before this, so they stand out even without a table; the single
    // characters are joined by Add, "abc" giving one span of 3.
    if (index == nullptr) {
      Add(spans, offset + p, 1, SpanKind::kText);
      ++p;
      continue;
    }
    const EncodedTurn turn = EncodeTurn(rest, *index);
    if (turn.byte >= 0) {
      const std::size_t length = std::min(turn.consumed, rest.size());
      Add(spans, offset + p, length, SpanKind::kText);
      p += length;
      continue;
    }
    // At least 1, so that the walk moves on even where no sequence length is found.
    const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(rest), 1);
    Add(spans, offset + p, length, SpanKind::kUnencodable);
    p += length;
  }
}

}  // namespace

std::vector<ScriptSpan> ClassifyScriptLine(std::string_view line, BlockState& block,
                                           const EncodeIndex* index) {
  std::vector<ScriptSpan> spans;
  const std::string_view trimmed = TrimLine(line);
  if (trimmed.empty()) return spans;
  // The trimmed view points into the line, so the difference is what was cut off its start: 2 for
  // "  .TEXT".
  const std::size_t offset = static_cast<std::size_t>(trimmed.data() - line.data());
  const ClassifiedLine classified = ClassifyLine(trimmed, block);
  switch (classified.kind) {
    case LineKind::kEmpty:
      break;
    case LineKind::kComment:
      Add(spans, offset, trimmed.size(), SpanKind::kComment);
      break;
    case LineKind::kText:
      Add(spans, offset, trimmed.size(), SpanKind::kBlockMark);
      block = BlockState::kInside;
      break;
    case LineKind::kEndt:
      Add(spans, offset, trimmed.size(), SpanKind::kBlockMark);
      block = BlockState::kOutside;
      break;
    case LineKind::kStartText:
    case LineKind::kEndText:
    case LineKind::kPtrList:
    case LineKind::kPointer:
      Add(spans, offset, trimmed.size(), SpanKind::kDirective);
      break;
    case LineKind::kLabel:
      Add(spans, offset, trimmed.size(), SpanKind::kLabel);
      break;
    case LineKind::kTextLine:
      if (block == BlockState::kInside) {
        WalkText(spans, trimmed, offset, index);
      } else {
        Add(spans, offset, trimmed.size(), SpanKind::kMisplaced);
      }
      // Measured on the untrimmed line, and for misplaced text too: 300 characters give a span
      // from 253 of length 47.
      if (line.size() > kLongestTextLine) {
        spans.push_back({kLongestTextLine, line.size() - kLongestTextLine, SpanKind::kLineTooLong});
      }
      break;
  }
  return spans;
}

}  // namespace h4
