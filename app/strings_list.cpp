/*
 * Turns a script's parsed strings into display rows, picks and orders the rows to show, and writes
 * edited notes back into the script. BuildStringsList settles each row's status and problem text
 * from the marks, fit lines and glossary findings it is given. ShownStrings then works on those
 * finished rows and returns positions in them, not copies, so its result holds only while that
 * vector keeps its order. WithStringNotes goes back to the parsed strings and the script text
 * instead, and returns a new script. Nothing is kept between calls.
 */
#include "app/strings_list.h"

#include <algorithm>

#include "translation/string_exchange.h"

namespace h4 {

namespace {

// Folds ASCII capitals alone, so 'Q' becomes 'q' while the bytes of multi-byte UTF-8 characters
// pass through unchanged.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Holds(std::string_view text, std::string_view part) {
  // std::search finds an empty part at the beginning, which in an empty text is also the end and
  // would read as not found. Without this return, a row whose texts are all empty would vanish
  // under an empty filter.
  if (part.empty()) return true;
  const auto found = std::search(text.begin(), text.end(), part.begin(), part.end(),
                                 [](char a, char b) { return Fold(a) == Fold(b); });
  return found != text.end();
}

bool Within(std::int64_t line, const StringsListEntry& entry) {
  const std::int64_t last = entry.endLine > 0 ? entry.endLine : INT64_MAX;
  return line >= entry.textLine && line <= last;
}

}  // namespace

std::string_view StatusText(StringStatus status) {
  switch (status) {
    case StringStatus::kNotTranslated:
      return "not translated";
    case StringStatus::kTranslated:
      return "translated";
    case StringStatus::kMarkedDone:
      return "marked done";
    case StringStatus::kDoesNotFit:
      return "does not fit";
    case StringStatus::kGlossary:
      return "glossary";
    case StringStatus::kNothingToTranslate:
      return "nothing to translate";
  }
  // Reached only by a value outside the enumerators, which gives an empty view.
  return {};
}

std::vector<StringsListEntry> BuildStringsList(const std::vector<ScriptString>& strings,
                                               const CharTable& table, const EncodeIndex& index,
                                               bool scriptIsUtf8,
                                               const std::vector<ScriptMark>& marks,
                                               const std::vector<std::int64_t>& fitLines,
                                               const std::vector<GlossaryFinding>& glossary) {
  // Rows are matched to strings by index below, so this relies on one row per string in the same
  // order.
  const std::vector<StringRow> rows = RowsOfStrings(strings, table, index, scriptIsUtf8);
  std::vector<StringsListEntry> entries;
  entries.reserve(strings.size());
  for (std::size_t i = 0; i < strings.size(); ++i) {
    const ScriptString& string = strings[i];
    StringsListEntry& entry = entries.emplace_back();
    entry.number = string.number;
    entry.textLine = string.textLine;
    entry.endLine = string.endLine;
    entry.id = string.id;
    entry.original = rows[i].original;
    entry.translation = rows[i].translation;
    entry.notes = rows[i].notes;
    entry.bytes = string.byteCount;
    // -1 and 0 differ here: -1 means no original offset, while 0 means an original with no codes,
    // which the status check below depends on.
    entry.room =
        string.originalOffset ? static_cast<std::int64_t>(string.originalCodes.size()) : -1;
    // Status is settled by overwriting, weakest first: this choice, then the empty original, the
    // glossary and last the fit. Moving a step changes which status wins.
    entry.status = string.done           ? StringStatus::kMarkedDone
                   : string.Translated() ? StringStatus::kTranslated
                                         : StringStatus::kNotTranslated;
    // An empty original has nothing to translate, whatever its block holds,
    // as the progress count has it.
    if (entry.room == 0) entry.status = StringStatus::kNothingToTranslate;
    // The first finding for this number supplies the problem text; later ones are ignored.
    for (const GlossaryFinding& finding : glossary) {
      if (finding.number == string.number) {
        entry.status = StringStatus::kGlossary;
        entry.problem = GlossaryWarning(finding).what;
        break;
      }
    }
    // Takes the first error in the order of `marks`, not the lowest line. Within reads textLine
    // and endLine from the entry, so both must be filled in by now.
    const auto error = std::find_if(marks.begin(), marks.end(), [&](const ScriptMark& mark) {
      return mark.severity == MarkSeverity::kError && Within(mark.line, entry);
    });
    const bool overBox = std::any_of(fitLines.begin(), fitLines.end(),
                                     [&](std::int64_t line) { return Within(line, entry); });
    // This replaces a glossary problem too. An error mark's own message is preferred to the
    // general box wording when both apply.
    if (error != marks.end() || overBox) {
      entry.status = StringStatus::kDoesNotFit;
      entry.problem =
          error != marks.end() ? error->message : "the text does not fit the game's box";
    }
  }
  return entries;
}

std::vector<std::size_t> ShownStrings(const std::vector<StringsListEntry>& entries,
                                      const StringsFilter& filter, StringsColumn column,
                                      bool descending) {
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const StringsListEntry& entry = entries[i];
    if (!filter.statuses.empty() && !filter.statuses.contains(entry.status)) continue;
    // The text must lie whole within one of the four fields; a match is not pieced together across
    // them.
    if (!Holds(entry.id, filter.text) && !Holds(entry.original, filter.text) &&
        !Holds(entry.translation, filter.text) && !Holds(entry.notes, filter.text)) {
      continue;
    }
    shown.push_back(i);
  }
  // Texts compare byte by byte, so "Zoo" sorts before "apple" even though the filter ignores ASCII
  // case. Status sorts by its displayed words, not by enumerator order, putting "does not fit"
  // first.
  const auto less = [&](std::size_t a, std::size_t b) {
    const StringsListEntry& x = entries[a];
    const StringsListEntry& y = entries[b];
    switch (column) {
      case StringsColumn::kNumber:
        return x.number < y.number;
      case StringsColumn::kId:
        return x.id < y.id;
      case StringsColumn::kOriginal:
        return x.original < y.original;
      case StringsColumn::kTranslation:
        return x.translation < y.translation;
      case StringsColumn::kBytes:
        return x.bytes < y.bytes;
      case StringsColumn::kRoom:
        return x.room < y.room;
      case StringsColumn::kStatus:
        return StatusText(x.status) < StatusText(y.status);
    }
    return false;
  };
  // Stable, so that ties stay in the script's order either way.
  std::stable_sort(shown.begin(), shown.end(), [&](std::size_t a, std::size_t b) {
    // Swapping the arguments keeps equal rows equal, where negating the result would break the
    // strict ordering the sort requires. Byte counts 5, 3, 5 at positions 0, 1, 2 come out
    // descending as 0, 2, 1.
    return descending ? less(b, a) : less(a, b);
  });
  return shown;
}

std::string WithStringNotes(std::string_view script, const std::vector<ScriptString>& strings,
                            int number, const std::string& notes, const CharTable& table,
                            const EncodeIndex& index, bool scriptIsUtf8) {
  const auto string = std::find_if(strings.begin(), strings.end(),
                                   [&](const ScriptString& s) { return s.number == number; });
  if (string == strings.end()) return std::string(script);
  // Starting from the string's own row carries over the other fields the import receives.
  StringRow row = RowsOfStrings({*string}, table, index, scriptIsUtf8).front();
  row.translation.clear();  // the block stays as it is
  row.notes = notes;
  // Ids can repeat in a script; import the row against that string alone.
  const ImportResult result = ImportRows(script, {*string}, {row}, table, index, scriptIsUtf8);
  // A refused import yields the script as it came in, so the caller cannot tell a refusal from an
  // unknown number by the result.
  return result.refused.empty() ? result.script : std::string(script);
}

}  // namespace h4
