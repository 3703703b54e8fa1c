#pragma once

#include <string_view>

#include "insert/insert_report.h"
#include "insert/line_encoder.h"
#include "preview/text_preview.h"

namespace h4 {

// Adds what does not fit the game's box in the strings of `script` (the
// bytes the report was made from) to the report's warnings, as warnings of
// kDoesNotFitTheBox, each at its place, keeping the warnings in the order
// of their lines (those of the whole file last). A fit warning never makes
// a report fail.
void AddFitWarnings(InsertFileReport& report, const TextPreview& preview, std::string_view script,
                    const EncodeIndex& index);

}  // namespace h4
