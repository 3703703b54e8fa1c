/*
 * Turns the preview's fit warnings for a script into insert warnings and merges them into the
 * report by line.
 */
#include "preview/fit_report.h"

#include <algorithm>
#include <limits>

#include "preview/script_preview.h"

namespace h4 {

void AddFitWarnings(InsertFileReport& report, const TextPreview& preview, std::string_view script,
                    const EncodeIndex& index) {
  const std::vector<FitWarning> fit = ScriptFitWarnings(preview, script, index);
  if (fit.empty()) return;
  for (const FitWarning& warning : fit) {
    InsertWarning added;
    added.line = warning.place.line;
    added.column = warning.place.column;
    added.what = warning.what;
    added.kind = InsertWarningKind::kDoesNotFitTheBox;
    report.warnings.push_back(std::move(added));
  }
  const auto order = [](const InsertWarning& w) {
    return w.line > 0 ? w.line : std::numeric_limits<std::int64_t>::max();
  };
  // Stable, so warnings of one line keep their order, with the report's earlier ones before those
  // just added.
  std::stable_sort(
      report.warnings.begin(), report.warnings.end(),
      [&](const InsertWarning& a, const InsertWarning& b) { return order(a) < order(b); });
}

}  // namespace h4
