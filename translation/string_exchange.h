#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "insert/line_encoder.h"
#include "table/char_table.h"
#include "translation/script_strings.h"

namespace h4 {

// One string as a spreadsheet or a translation platform holds it. Every
// text is UTF-8 with line feeds between its lines.
struct StringRow {
  std::string id;
  // The original's text (StringText of the image's string).
  std::string original;
  // The block's text; empty while the string is not translated.
  std::string translation;
  // The bytes the translation encodes to, and the room the original took
  // (the original's length); empty where there is no such figure.
  std::string bytes;
  std::string room;
  // The original's CPU address as the script's comments write it
  // ("0000B06D"); empty where the image has no string in its place.
  std::string address;
  // The string's notes, one line each, and whether the row gives them (a
  // table without a notes column, a PO file, whose notes are the program's
  // own comments, leave the script's notes as they are).
  std::string notes;
  bool hasNotes = true;
  // A translation platform's mark that the translation needs review: such a
  // row is never taken.
  bool fuzzy = false;
  // Where the row stands in its file: the record's number as a spreadsheet
  // counts rows (the header is row 1) in a table, the line of a PO entry's
  // msgctxt; the line of the block's .TEXT line in rows made from a script.
  std::int64_t where = 0;

  friend bool operator==(const StringRow&, const StringRow&) = default;
};

// The rows of a script's strings, in the script's order. The script's bytes
// are UTF-8 when `scriptIsUtf8`, else one byte a character (Latin-1), and
// the rows' texts are converted to UTF-8. A string counts as translated as
// ScriptString::Translated says; one that is not has an empty translation.
std::vector<StringRow> RowsOfStrings(const std::vector<ScriptString>& strings,
                                     const CharTable& table, const EncodeIndex& index,
                                     bool scriptIsUtf8);

// The kinds of file strings are exported to and imported from.
enum class ExchangeFormat { kCsv, kTsv, kPo };

// The kind a file's name asks for by its extension (.csv, .tsv or .po, in
// any case); nullopt for any other name, a dot in a folder's name included.
std::optional<ExchangeFormat> ExchangeFormatOf(std::string_view path);

// The separator of a table of rows: CSV or TSV, both quoted as RFC 4180 says.
enum class TableSeparator : char { kComma = ',', kTab = '\t' };

// The header row every table of rows begins with.
inline constexpr std::string_view kStringTableHeader = "id,original,translation,bytes,notes";

// One record of a table: the fields, each quoted when it holds the
// separator, a quote, a CR or a line feed, then CR LF.
std::string TableRecord(const std::vector<std::string>& fields, TableSeparator separator);

// A table of rows: the header, then one record a row, CR LF after each, a
// field quoted when it holds the separator, a quote, a CR or a line feed.
std::string WriteStringTable(const std::vector<StringRow>& rows, TableSeparator separator);

// Why a table of rows could not be read.
struct StringTableError {
  // The row as StringRow::where counts them; for a quote never closed, the
  // line of the file where its record began; 0 for the whole file.
  std::int64_t row = 0;
  std::string message;
};

// The records of a table, its header taken apart.
struct TableRecords {
  // The header's column names and where each stands.
  std::map<std::string, std::size_t> columns;
  // The records after the header, each a list of fields; records whose
  // fields are all empty are left out.
  std::vector<std::vector<std::string>> records;

  // The field of record `record` in the column `name`; empty where the
  // column or the field is missing.
  std::string Field(std::size_t record, std::string_view name) const;
  // The row of record `record` as StringRow::where counts them.
  std::int64_t Row(std::size_t record) const { return static_cast<std::int64_t>(record) + 2; }
};

// Reads a table as ReadStringTable does, with the columns `needed`.
std::optional<TableRecords> ReadTableRecords(std::string_view bytes, TableSeparator separator,
                                             const std::vector<std::string_view>& needed,
                                             StringTableError& error);

// Reads a table that WriteStringTable or a spreadsheet wrote: a UTF-8
// byte-order mark at the start is skipped, CR LF and LF both end a record,
// and CR LF inside a quoted field becomes a line feed. The header must name
// the columns id, original and translation (in any order, among others:
// bytes, notes and any column of the user's own are allowed); a record that
// is all empty is skipped. A file that is not UTF-8, a quote left open, or
// a header without those columns is an error.
std::optional<std::vector<StringRow>> ReadStringTable(std::string_view bytes,
                                                      TableSeparator separator,
                                                      StringTableError& error);

// A row that an import did not take, and why.
struct ImportRefusal {
  std::int64_t where = 0;
  std::string id;
  std::string reason;

  friend bool operator==(const ImportRefusal&, const ImportRefusal&) = default;
};

// What came of filling rows into a script.
struct ImportResult {
  // The script with the translations and notes filled in.
  std::string script;
  // Rows whose translation or notes changed the script.
  int taken = 0;
  // Rows that named a string and changed nothing (same text, or none given).
  int unchanged = 0;
  // Rows marked fuzzy, not taken.
  int fuzzy = 0;
  std::vector<ImportRefusal> refused;
};

// Fills `rows` into `script` (whose strings `strings` are, read by
// ReadScriptStrings with the same table): for each row whose id names one
// string of the script and whose original is that string's, a translation
// that differs from the block's text replaces the block's lines (the lines
// between its .TEXT and .ENDT lines) and notes that differ replace the
// block's note lines; nothing else of the script changes, its line ends
// included. A row is refused, and named, when its id is not in the script or
// names more than one string, when its original differs from the string's,
// when the block is not closed by an .ENDT line, and when its translation
// cannot stand in a block as it is (a line the script reader would take for
// a directive or a label, blanks or control characters at a line's ends, an
// empty line, a character the script's encoding cannot write).
ImportResult ImportRows(std::string_view script, const std::vector<ScriptString>& strings,
                        const std::vector<StringRow>& rows, const CharTable& table,
                        const EncodeIndex& index, bool scriptIsUtf8);

// "Imported: 3 strings, 27 unchanged, 1 refused, 1 fuzzy not taken".
std::string ImportSummary(const ImportResult& result);

}  // namespace h4
