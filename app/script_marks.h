#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "insert/insert_report.h"
#include "insert/line_encoder.h"

namespace h4 {

// How grave a mark in the text view is.
enum class MarkSeverity { kError, kWarning };

// One place in the view's script that would fail (or warn) when inserted,
// as the view marks it.
struct ScriptMark {
  // The line, counted by line feeds from 1, and the column, counted in bytes
  // from 1 on that line (as InsertFailure counts them).
  std::int64_t line = 0;
  std::int64_t column = 0;
  MarkSeverity severity = MarkSeverity::kError;
  // What is wrong, in words, beginning in lower case; no line end.
  std::string message;

  friend bool operator==(const ScriptMark&, const ScriptMark&) = default;
};

// The marks of the script `text` (its bytes as they would be saved, lines
// ended by LF or CR LF): one for each error span ClassifyScriptLine finds
// (a character the table cannot encode, text outside a block, the part of a
// text line past the insertion's 254-character read), at the span's first
// byte; and the failures of `trial`, a dry run of the same text (its first
// and those it met going on after it), each that has a place (a string that
// does not fit, say, which no single line shows). What the trial could not
// judge (InsertFileReport::unjudged) is a mark of kWarning where it stands.
// Each warning of `trial` that has a line is a mark of kWarning. A
// failure's words replace those of an error span mark at the same place. Every
// line that would fail is marked, not only the first. `index` is null when
// no table is loaded; `trial` null when there was no dry run. In the order
// of line, then column.
std::vector<ScriptMark> ScriptMarks(std::string_view text, const EncodeIndex* index,
                                    const InsertFileReport* trial);

}  // namespace h4
