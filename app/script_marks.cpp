#include "app/script_marks.h"

#include <algorithm>
#include <tuple>

#include "common/utf8.h"
#include "insert/insert_failure.h"
#include "insert/script_reader.h"
#include "insert/script_spans.h"

namespace h4 {

namespace {

std::string SpanMessage(const ScriptSpan& span, std::string_view line, const EncodeIndex* index,
                        bool scriptHoldsUtf8) {
  switch (span.kind) {
    case SpanKind::kUnencodable:
      return DescribeNoMatch(line.substr(span.start), index != nullptr && index->TableIsUtf8(),
                             index != nullptr && index->TableHasSingleBytes(), false, false,
                             scriptHoldsUtf8);
    case SpanKind::kMisplaced:
      return "text outside a .TEXT block (or a misspelt directive)";
    default:
      return std::string();
  }
}

}  // namespace

std::vector<ScriptMark> ScriptMarks(std::string_view text, const EncodeIndex* index,
                                    const InsertFileReport* trial) {
  std::vector<ScriptMark> marks;
  BlockState block = BlockState::kOutside;
  bool sawUtf8 = false;
  std::int64_t number = 0;
  for (std::size_t from = 0; from <= text.size(); ++number) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // As the insertion tells it: the lines up to this one say whether the
    // script is UTF-8 text.
    if (!sawUtf8 && index != nullptr && index->TableIsUtf8()) sawUtf8 = HoldsUtf8Character(line);
    for (const ScriptSpan& span : ClassifyScriptLine(line, block, index)) {
      if (!IsErrorSpan(span.kind)) continue;
      marks.push_back({number + 1, static_cast<std::int64_t>(span.start) + 1, MarkSeverity::kError,
                       SpanMessage(span, line, index, sawUtf8)});
    }
    from = end + 1;
  }
  // The insertion's own findings: its failure, and what it warned about.
  if (trial != nullptr) {
    for (const InsertWarning& warning : trial->warnings) {
      if (warning.line <= 0) continue;
      marks.push_back({warning.line, std::max<std::int64_t>(warning.column, 1),
                       MarkSeverity::kWarning, warning.what});
    }
  }
  // Its failures: the first, and those the trial met going on after it,
  // each where it stands; at the place of an error span the failure's words
  // replace the span's.
  const auto markFailure = [&](const InsertFailure& failure) {
    if (failure.line <= 0) return;
    const auto same = std::find_if(marks.begin(), marks.end(), [&](const ScriptMark& mark) {
      return mark.line == failure.line && mark.column == failure.column &&
             mark.severity == MarkSeverity::kError;
    });
    if (same != marks.end()) {
      same->message = failure.what;
    } else {
      marks.push_back({failure.line, failure.column, MarkSeverity::kError, failure.what});
    }
  };
  if (trial != nullptr && trial->failure) markFailure(*trial->failure);
  if (trial != nullptr) {
    for (const InsertFailure& failure : trial->laterFailures) markFailure(failure);
    // What the trial could not judge says so where it stands.
    for (const FileWarning& note : trial->unjudged) {
      if (note.line <= 0) continue;
      marks.push_back(
          {note.line, std::max<std::int64_t>(note.column, 1), MarkSeverity::kWarning, note.what});
    }
  }
  std::stable_sort(marks.begin(), marks.end(), [](const ScriptMark& a, const ScriptMark& b) {
    return std::tie(a.line, a.column) < std::tie(b.line, b.column);
  });
  return marks;
}

}  // namespace h4
