#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/script_marks.h"
#include "insert/line_encoder.h"
#include "table/char_table.h"
#include "translation/glossary.h"
#include "translation/script_strings.h"

namespace h4 {

// Where a string of the script stands, as the strings list shows it. When
// several hold, the list shows the first of: does not fit, glossary,
// nothing to translate (its original is empty, so the progress count leaves
// it out), marked done, translated, not translated.
enum class StringStatus {
  kNotTranslated,
  kTranslated,
  kMarkedDone,
  kDoesNotFit,
  kGlossary,
  kNothingToTranslate,
};

// The status as the list names it: "not translated", "translated", "marked
// done", "does not fit", "glossary", "nothing to translate".
std::string_view StatusText(StringStatus status);

// One row of the strings list beside the editor.
struct StringsListEntry {
  // The string's number (from 1) and the lines of its block (ScriptString).
  int number = 0;
  std::int64_t textLine = 0;
  std::int64_t endLine = 0;
  std::string id;
  // UTF-8 texts, lines joined by line feeds.
  std::string original;
  std::string translation;
  std::string notes;
  // The bytes its text encodes to, and the room its original took (its
  // length); -1 where the image has no string in its place.
  std::int64_t bytes = 0;
  std::int64_t room = -1;
  StringStatus status = StringStatus::kNotTranslated;
  // What is wrong when it does not fit or a glossary term is missing: the
  // first such mark's words.
  std::string problem;

  friend bool operator==(const StringsListEntry&, const StringsListEntry&) = default;
};

// The list of every string of a script (ReadScriptStrings against the
// original image): an error mark of the script (ScriptMarks: a string too
// long, a character the table lacks, the region overflowing at it) or a
// fit warning of the preview (`fitLines`: lines where the text does not fit
// the game's box) inside a block's lines makes it "does not fit"; a
// glossary finding at its .TEXT line makes it "glossary". `scriptIsUtf8` as
// for RowsOfStrings.
std::vector<StringsListEntry> BuildStringsList(const std::vector<ScriptString>& strings,
                                               const CharTable& table, const EncodeIndex& index,
                                               bool scriptIsUtf8,
                                               const std::vector<ScriptMark>& marks,
                                               const std::vector<std::int64_t>& fitLines,
                                               const std::vector<GlossaryFinding>& glossary);

// The columns the list sorts by.
enum class StringsColumn { kNumber, kId, kOriginal, kTranslation, kBytes, kRoom, kStatus };

// Which rows the list shows: those whose status is in `statuses` (all when
// empty) and whose id, original, translation or notes hold `text` (A to Z
// in any case; all when empty).
struct StringsFilter {
  std::set<StringStatus> statuses;
  std::string text;
};

// The positions in `entries` of the rows `filter` keeps, sorted by `column`
// (ties in the script's order), descending when `descending`.
std::vector<std::size_t> ShownStrings(const std::vector<StringsListEntry>& entries,
                                      const StringsFilter& filter, StringsColumn column,
                                      bool descending);

// The script with the notes of string `number` set to `notes` (one
// "; @note: " line above its .TEXT line for each of its lines; none when
// empty); nothing else of it changes. The script as it is when that string
// is not among `strings`. `notes` is UTF-8; `scriptIsUtf8` as for
// ImportRows.
std::string WithStringNotes(std::string_view script, const std::vector<ScriptString>& strings,
                            int number, const std::string& notes, const CharTable& table,
                            const EncodeIndex& index, bool scriptIsUtf8);

}  // namespace h4
