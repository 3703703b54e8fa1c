#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_warning.h"
#include "insert/insert_report.h"
#include "insert/line_encoder.h"
#include "table/char_table.h"
#include "translation/script_strings.h"
#include "translation/string_exchange.h"

namespace h4 {

// One term of a team's glossary: a word or phrase of the original and the
// translation it must be given wherever it stands.
struct GlossaryTerm {
  std::string term;
  std::string translation;
  std::string note;
  // Its row in the glossary file (the header is row 1).
  std::int64_t row = 0;

  friend bool operator==(const GlossaryTerm&, const GlossaryTerm&) = default;
};

// Reads a glossary: a CSV table (ReadTableRecords) with the columns term
// and translation, and optionally note. A row without a term or without a
// translation is left out. nullopt and `error` when the file cannot be read
// as a table.
std::optional<std::vector<GlossaryTerm>> ReadGlossary(std::string_view bytes,
                                                      StringTableError& error);

// A string whose original holds a term of the glossary and whose
// translation lacks the term's translation.
struct GlossaryFinding {
  // The string's number and the line of its .TEXT line (ScriptString).
  int number = 0;
  std::int64_t line = 0;
  GlossaryTerm term;

  friend bool operator==(const GlossaryFinding&, const GlossaryFinding&) = default;
};

// The findings of the translated strings of `strings` (ScriptString's
// Translated; a string not translated yet lacks every term), in their
// order and the glossary's. A term stands in the original as a whole word
// (neither the character before it nor the one after is a letter or a
// digit; any byte from 0x80 counts as a letter), its letters A to Z in any
// case; the translation must hold the term's translation the same way.
// `scriptIsUtf8` as for RowsOfStrings.
std::vector<GlossaryFinding> CheckGlossary(const std::vector<ScriptString>& strings,
                                           const std::vector<GlossaryTerm>& glossary,
                                           const CharTable& table, const EncodeIndex& index,
                                           bool scriptIsUtf8);

// The finding as a warning of the script, at its block's .TEXT line:
// "the glossary gives 'Hero' as 'Held', which the translation lacks" (and
// the term's note after " (", ")").
FileWarning GlossaryWarning(const GlossaryFinding& finding);

// Adds to `report` (an insertion's of `script`, whose strings count from
// the image `original`) a warning of kGlossaryTermMissing for each finding
// of CheckGlossary, at its block's .TEXT line, keeping the warnings in the
// order of their lines (those of the whole file last). A glossary warning
// never makes a report fail.
void AddGlossaryWarnings(InsertFileReport& report, std::span<const std::uint8_t> original,
                         std::string_view script, const std::vector<GlossaryTerm>& glossary,
                         const CharTable& table, const EncodeIndex& index, bool scriptIsUtf8);

// Reads the glossary file at `path`; nullopt and the Log line that says why
// ("Error: Could not read the glossary '...': ...") when it cannot be read or
// is no glossary.
std::optional<std::vector<GlossaryTerm>> ReadGlossaryFile(const std::string& path,
                                                          std::string& errorLine);

// The same for a glossary's `bytes` already read, named `name` in the line
// that says why it is no glossary.
std::optional<std::vector<GlossaryTerm>> ReadGlossaryBytes(std::string_view bytes,
                                                           const std::string& name,
                                                           std::string& errorLine);

}  // namespace h4
