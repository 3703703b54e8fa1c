/*
 * Turns a glossary table into terms and warns about each translated string that lacks the
 * translation of a term its original holds. Bytes pass through ReadGlossaryBytes to ReadGlossary,
 * which reports a bad table by row, and the former words that as a Log line. AddGlossaryWarnings
 * then runs CheckGlossary on the script's strings and merges the findings into an insertion's
 * report by line.
 */
#include "translation/glossary.h"

#include <algorithm>
#include <limits>

#include "common/file_access.h"
#include "common/reason_line.h"

namespace h4 {

namespace {

// Folds ASCII letters only, so the bytes of a multi-byte UTF-8 character pass unchanged.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsWordCharacter(char c) {
  // Where char is signed, bytes from 0x80 are negative, and the comparison below would miss them
  // without this cast.
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || (c >= '0' && c <= '9') || (Fold(c) >= 'a' && Fold(c) <= 'z');
}

// Whether `text` holds `word` as a whole word, A to Z in any case.
bool HoldsWord(std::string_view text, std::string_view word) {
  // An empty word would otherwise match at once, at position 0.
  if (word.empty() || word.size() > text.size()) return false;
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i)
      same = Fold(text[at + i]) == Fold(word[i]);
    // A failed match moves on by one byte, so "art" in "cart art" is rejected at 1, after the "c",
    // and found at 5.
    if (!same) continue;
    // A boundary is needed only where the word's own edge is a letter or digit: "Hero!" is found
    // in "Hero!x", but "Hero" is not found in "Heroes".
    const bool startsWord =
        at == 0 || !IsWordCharacter(text[at - 1]) || !IsWordCharacter(word.front());
    const std::size_t end = at + word.size();
    const bool endsWord =
        end == text.size() || !IsWordCharacter(text[end]) || !IsWordCharacter(word.back());
    if (startsWord && endsWord) return true;
  }
  return false;
}

}  // namespace

std::optional<std::vector<GlossaryTerm>> ReadGlossary(std::string_view bytes,
                                                      StringTableError& error) {
  const std::optional<TableRecords> table =
      ReadTableRecords(bytes, TableSeparator::kComma, {"term", "translation"}, error);
  if (!table) return std::nullopt;
  std::vector<GlossaryTerm> glossary;
  for (std::size_t r = 0; r < table->records.size(); ++r) {
    GlossaryTerm term{table->Field(r, "term"), table->Field(r, "translation"),
                      table->Field(r, "note"), table->Row(r)};
    // An empty translation is never found by HoldsWord, so such a row would give a finding for
    // every string that holds its term.
    if (term.term.empty() || term.translation.empty()) continue;
    glossary.push_back(std::move(term));
  }
  return glossary;
}

std::vector<GlossaryFinding> CheckGlossary(const std::vector<ScriptString>& strings,
                                           const std::vector<GlossaryTerm>& glossary,
                                           const CharTable& table, const EncodeIndex& index,
                                           bool scriptIsUtf8) {
  std::vector<GlossaryFinding> findings;
  if (glossary.empty()) return findings;
  for (const ScriptString& string : strings) {
    // Without an original offset there is no original text to look for terms in.
    if (!string.Translated() || !string.originalOffset) continue;
    // The rows' texts are UTF-8, as the glossary is.
    const std::vector<StringRow> rows = RowsOfStrings({string}, table, index, scriptIsUtf8);
    const std::string& original = rows.front().original;
    const std::string& translation = rows.front().translation;
    for (const GlossaryTerm& term : glossary) {
      // Each string and term give at most one finding, and one occurrence in the translation is
      // enough however often the original repeats the term.
      if (HoldsWord(original, term.term) && !HoldsWord(translation, term.translation)) {
        findings.push_back({string.number, string.textLine, term});
      }
    }
  }
  return findings;
}

FileWarning GlossaryWarning(const GlossaryFinding& finding) {
  std::string what = "the glossary gives '" + finding.term.term + "' as '" +
                     finding.term.translation + "', which the translation lacks";
  if (!finding.term.note.empty()) what += " (" + finding.term.note + ")";
  return {finding.line, 1, ShownText(what)};
}

void AddGlossaryWarnings(InsertFileReport& report, std::span<const std::uint8_t> original,
                         std::string_view script, const std::vector<GlossaryTerm>& glossary,
                         const CharTable& table, const EncodeIndex& index, bool scriptIsUtf8) {
  if (glossary.empty()) return;
  const std::vector<GlossaryFinding> findings = CheckGlossary(
      ReadScriptStrings(original, index, script), glossary, table, index, scriptIsUtf8);
  if (findings.empty()) return;
  for (const GlossaryFinding& finding : findings) {
    InsertWarning warning;
    // Assigns only the FileWarning part of the warning; the kind belongs to InsertWarning and is
    // set separately.
    static_cast<FileWarning&>(warning) = GlossaryWarning(finding);
    warning.kind = InsertWarningKind::kGlossaryTermMissing;
    report.warnings.push_back(std::move(warning));
  }
  // Warnings without a positive line concern the whole file and take the largest key, which sorts
  // them last.
  const auto order = [](const InsertWarning& w) {
    return w.line > 0 ? w.line : std::numeric_limits<std::int64_t>::max();
  };
  // Stability matters: glossary warnings were appended, so on a shared line they follow the
  // warnings already there, and findings on one line keep glossary order.
  std::stable_sort(
      report.warnings.begin(), report.warnings.end(),
      [&](const InsertWarning& a, const InsertWarning& b) { return order(a) < order(b); });
}

std::optional<std::vector<GlossaryTerm>> ReadGlossaryFile(const std::string& path,
                                                          std::string& errorLine) {
  const WholeFile file = ReadWholeFile(path);
  if (!file.Ok()) {
    errorLine =
        "Error: Could not read the glossary '" + ShownText(path) + "': " + SystemReason(file.error);
    return std::nullopt;
  }
  return ReadGlossaryBytes(file.bytes, path, errorLine);
}

std::optional<std::vector<GlossaryTerm>> ReadGlossaryBytes(std::string_view bytes,
                                                           const std::string& name,
                                                           std::string& errorLine) {
  StringTableError error;
  std::optional<std::vector<GlossaryTerm>> glossary = ReadGlossary(bytes, error);
  if (!glossary) {
    errorLine = "Error: Could not read the glossary '" + ShownText(name) + "': row " +
                std::to_string(error.row) + ": " + error.message + ".";
  }
  return glossary;
}

}  // namespace h4
