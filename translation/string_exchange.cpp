/*
 * Carries a script's strings out to a table and back. Going out, RowsOfStrings turns ScriptString
 * records into UTF-8 rows and WriteStringTable writes them as separated text. Coming back,
 * ReadStringTable parses such text into rows, and ImportRows checks each row against the script's
 * strings, gathers replacements as byte ranges of the old script and applies them together at the
 * end. A row is matched by its id and its original text, so both have to come through the outside
 * editor unchanged.
 */
#include "translation/string_exchange.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "common/utf8.h"
#include "insert/script_reader.h"
#include "rom/text_bank.h"

namespace h4 {

namespace {

// A script's bytes as UTF-8: Latin-1 bytes become their code points.
std::string ToUtf8(std::string_view bytes, bool scriptIsUtf8) {
  if (scriptIsUtf8) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      out += c;
    } else {
      // A byte from 0x80 up becomes two: 0xE9 gives 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// UTF-8 text as the script's bytes; nullopt when it holds a character that
// one byte cannot write (past U+00FF) in a Latin-1 script.
std::optional<std::string> FromUtf8(std::string_view text, bool scriptIsUtf8) {
  if (scriptIsUtf8) return std::string(text);
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    const std::size_t length = Utf8SequenceAt(text, at, code);
    // A length of 0 means no sequence could be read here; that refuses the text as a character
    // past 0xFF does.
    if (length == 0 || code > 0xFF) return std::nullopt;
    out += static_cast<char>(static_cast<unsigned char>(code));
    at += length;
  }
  return out;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

// Gives at least one line, and text ending in a line feed gives an empty last one. LineProblem
// refuses that empty line in a translation, so a trailing line feed there refuses the row.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// Why a line of a translation cannot stand in a block as it is; empty when
// it can.
std::string LineProblem(std::string_view line) {
  if (line.empty()) return "an empty line, which a block skips";
  // Compared as unsigned, since bytes from 0x80 up can be negative as char and would pass for
  // control characters.
  if (static_cast<unsigned char>(line.front()) <= 0x20 ||
      static_cast<unsigned char>(line.back()) <= 0x20) {
    return "blanks or control characters at the ends of a line, which a block drops";
  }
  if (line.find('\r') != line.npos || line.find('\x1A') != line.npos) {
    return "a CR or 0x1A byte, which a script line cannot carry";
  }
  // Asks the script's own classifier, as for a line inside a block. Text it takes for something
  // else could end the block or change the script's structure once written.
  const LineKind kind = ClassifyLine(line, BlockState::kInside).kind;
  if (kind != LineKind::kTextLine) {
    return "a line beginning with \"" +
           std::string(line.substr(0, std::min<std::size_t>(line.size(), 12))) +
           "\", which the script reads as a directive or a label";
  }
  return {};
}

// The offsets where each physical line of `script` begins, line 1 first,
// and one past the end.
std::vector<std::size_t> LineStarts(std::string_view script) {
  // "ab\ncd" gives 0, 3, 5 and "ab\n" gives 0, 3: a closing line feed already puts the end in the
  // list, so it is not added twice.
  std::vector<std::size_t> starts{0};
  for (std::size_t at = script.find('\n'); at != script.npos; at = script.find('\n', at + 1)) {
    starts.push_back(at + 1);
  }
  if (starts.back() != script.size()) starts.push_back(script.size());
  return starts;
}

// The line end that line `n` (from 1) has, or CR LF where it has none.
std::string_view LineEnd(std::string_view script, const std::vector<std::size_t>& starts,
                         std::int64_t n) {
  const auto index = static_cast<std::size_t>(n - 1);
  if (index + 1 >= starts.size()) return "\r\n";
  // The next line's start is this line's end, so the bytes just before it show which line end was
  // used.
  const std::size_t end = starts[index + 1];
  if (end == 0 || script[end - 1] != '\n') return "\r\n";
  return end >= 2 && script[end - 2] == '\r' ? std::string_view("\r\n") : std::string_view("\n");
}

// Replaces the bytes from `from` up to, not including, `to`. Both are offsets into the script as
// it was before the import; equal offsets insert.
struct Edit {
  std::size_t from = 0;
  std::size_t to = 0;
  std::string with;
};

std::string CsvField(std::string_view field, char separator) {
  // Quotes are added only for a field holding the separator, a quote, a CR or a LF. A quote inside
  // is doubled: a"b is written as "a""b".
  const bool quote = field.find_first_of(std::string{separator, '"', '\r', '\n'}) != field.npos;
  if (!quote) return std::string(field);
  std::string out = "\"";
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

std::vector<StringRow> RowsOfStrings(const std::vector<ScriptString>& strings,
                                     const CharTable& table, const EncodeIndex& index,
                                     bool scriptIsUtf8) {
  std::vector<StringRow> rows;
  rows.reserve(strings.size());
  for (const ScriptString& string : strings) {
    StringRow& row = rows.emplace_back();
    row.id = string.id;
    if (string.originalOffset) {
      row.original = ToUtf8(StringText(string.originalCodes, table, index), scriptIsUtf8);
      row.room = std::to_string(string.originalCodes.size());
      char address[9];
      std::snprintf(address, sizeof address, "%08X",
                    static_cast<unsigned>(
                        FileOffsetToCpu(static_cast<std::int32_t>(*string.originalOffset))));
      row.address = address;
    }
    // An untranslated string leaves its translation and byte count empty, although its block may
    // hold the original's text. On import an empty translation changes nothing, so such a row can
    // go back as it is.
    if (string.Translated()) {
      row.translation = ToUtf8(string.Text(), scriptIsUtf8);
      row.bytes = std::to_string(string.byteCount);
    }
    row.notes = ToUtf8(Lines(string.notes), scriptIsUtf8);
    row.where = string.textLine;
  }
  return rows;
}

std::string TableRecord(const std::vector<std::string>& fields, TableSeparator separator) {
  const char sep = static_cast<char>(separator);
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += sep;
    out += CsvField(fields[i], sep);
  }
  out += "\r\n";
  return out;
}

std::string WriteStringTable(const std::vector<StringRow>& rows, TableSeparator separator) {
  // ReadStringTable looks the columns up by these names, so the two must change together. The room
  // and address of a row are not written.
  std::string out = TableRecord({"id", "original", "translation", "bytes", "notes"}, separator);
  for (const StringRow& row : rows) {
    out += TableRecord({row.id, row.original, row.translation, row.bytes, row.notes}, separator);
  }
  return out;
}

std::optional<TableRecords> ReadTableRecords(std::string_view bytes, TableSeparator separator,
                                             const std::vector<std::string_view>& needed,
                                             StringTableError& error) {
  const char sep = static_cast<char>(separator);
  // Drops a UTF-8 byte order mark, which would otherwise become part of the first column's name.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (!IsValidUtf8(bytes)) {
    error = {0, "it is not UTF-8 text"};
    return std::nullopt;
  }

  // The records, each a list of fields.
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;     // inside a quoted field
  bool wasQuoted = false;  // the field began with a quote
  bool any = false;        // the record has begun
  // The line the record began on, for a quote never closed.
  std::int64_t line = 1;
  std::int64_t recordLine = 1;
  const auto endField = [&] {
    fields.push_back(std::move(field));
    field.clear();
    wasQuoted = false;
  };
  const auto endRecord = [&] {
    endField();
    // A record with nothing in its fields is dropped, which covers blank lines and rows made of
    // separators alone.
    const bool empty =
        std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); });
    if (!empty) {
      records.push_back(std::move(fields));
    }
    fields.clear();
    any = false;
  };
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (!any) {
      any = true;
      recordLine = line;
    }
    if (quoted) {
      if (c == '"') {
        // Two quotes inside a quoted field stand for one; a single one closes the field, and what
        // follows up to the separator is added to it as plain text.
        if (at + 1 < bytes.size() && bytes[at + 1] == '"') {
          field += '"';
          ++at;
        } else {
          quoted = false;
        }
      } else if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
        // CR LF inside a field is one line feed.
      } else {
        // Line feeds within quotes count as well, so recordLine stays a physical line of the file.
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    // A quote opens a quoted field only at the field's start. Later it is an ordinary character,
    // so 5" wide is read as it stands.
    if (c == '"' && field.empty() && !wasQuoted) {
      quoted = true;
      wasQuoted = true;
    } else if (c == sep) {
      endField();
    } else if (c == '\n' || (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n')) {
      // Steps onto the LF, so that the pair ends one record and not two.
      if (c == '\r') ++at;
      endRecord();
      ++line;
    } else {
      field += c;
    }
  }
  if (quoted) {
    error = {recordLine, "a quoted field is never closed"};
    return std::nullopt;
  }
  // The last record may lack a line end.
  if (any) endRecord();

  if (records.empty()) {
    error = {1, "it has no header row"};
    return std::nullopt;
  }
  TableRecords table;
  for (std::size_t i = 0; i < records.front().size(); ++i) {
    // emplace keeps the first of two columns with the same name.
    table.columns.emplace(records.front()[i], i);
  }
  for (const std::string_view name : needed) {
    if (!table.columns.contains(std::string(name))) {
      error = {1, "its header row has no column \"" + std::string(name) + "\""};
      return std::nullopt;
    }
  }
  // With the header gone, record 0 is the first row of data.
  records.erase(records.begin());
  table.records = std::move(records);
  return table;
}

std::string TableRecords::Field(std::size_t record, std::string_view name) const {
  const auto found = columns.find(std::string(name));
  // A row shorter than the header reads as empty in the columns it lacks, the same as a column the
  // table does not have.
  if (found == columns.end() || found->second >= records[record].size()) return {};
  return records[record][found->second];
}

std::optional<std::vector<StringRow>> ReadStringTable(std::string_view bytes,
                                                      TableSeparator separator,
                                                      StringTableError& error) {
  const std::optional<TableRecords> table =
      ReadTableRecords(bytes, separator, {"id", "original", "translation"}, error);
  if (!table) return std::nullopt;
  std::vector<StringRow> rows;
  for (std::size_t r = 0; r < table->records.size(); ++r) {
    StringRow& out = rows.emplace_back();
    out.id = table->Field(r, "id");
    out.original = table->Field(r, "original");
    out.translation = table->Field(r, "translation");
    out.bytes = table->Field(r, "bytes");
    out.notes = table->Field(r, "notes");
    // Tells a table without a notes column from one whose notes are empty. Without the difference,
    // importing the former would delete the script's notes.
    out.hasNotes = table->columns.contains("notes");
    out.where = table->Row(r);
  }
  return rows;
}

// Each row is taken whole or not at all: a refused row leaves no edit behind, and the others still
// go through. The script passed in is not changed; the result holds the new text.
ImportResult ImportRows(std::string_view script, const std::vector<ScriptString>& strings,
                        const std::vector<StringRow>& rows, const CharTable& table,
                        const EncodeIndex& index, bool scriptIsUtf8) {
  ImportResult result;
  // A multimap, so that an id shared by several strings can be noticed and refused instead of
  // landing on one of them.
  std::multimap<std::string, const ScriptString*> byId;
  for (const ScriptString& string : strings) byId.emplace(string.id, &string);
  const std::vector<std::size_t> starts = LineStarts(script);
  const auto lineOffset = [&](std::int64_t n) {
    // A line number past the last line gives the script's end.
    return starts[std::min(static_cast<std::size_t>(n - 1), starts.size() - 1)];
  };

  std::vector<Edit> edits;
  std::map<std::string, std::int64_t> seen;
  for (const StringRow& row : rows) {
    const auto refuse = [&](std::string reason) {
      result.refused.push_back({row.where, row.id, std::move(reason)});
    };
    // Checked before the id, so a fuzzy row does not use the id up for a later row.
    if (row.fuzzy) {
      ++result.fuzzy;
      continue;
    }
    const auto [first, last] = byId.equal_range(row.id);
    if (first == last) {
      refuse("no string of the script has this id");
      continue;
    }
    if (std::next(first) != last) {
      refuse("several strings of the script have this id");
      continue;
    }
    // The id is claimed before the original text is compared, so a second row with it is refused
    // even when the first one was.
    if (const auto [earlier, fresh] = seen.emplace(row.id, row.where); !fresh) {
      refuse("the file gives this id already at " + std::to_string(earlier->second));
      continue;
    }
    const ScriptString& string = *first->second;
    // Built with the same conversion as the export, so an unedited row compares equal. A mismatch
    // means the row was made for another text; a string with no original matches only an empty
    // field.
    const std::string original =
        string.originalOffset ? ToUtf8(StringText(string.originalCodes, table, index), scriptIsUtf8)
                              : std::string();
    if (row.original != original) {
      refuse("its original text is not the script's original of this string");
      continue;
    }

    // New lines take the line end of the block's .TEXT line, so an edited block keeps the style of
    // its surroundings.
    const std::string_view end = LineEnd(script, starts, string.textLine);
    bool changed = false;
    bool ok = true;

    // The translation: an empty one leaves the block alone.
    if (!row.translation.empty() && row.translation != ToUtf8(string.Text(), scriptIsUtf8)) {
      // The .ENDT line marks where the replaced text stops, so without it there is no range to
      // replace.
      if (string.endLine == 0) {
        refuse("its block has no .ENDT line");
        continue;
      }
      const std::optional<std::string> bytes = FromUtf8(row.translation, scriptIsUtf8);
      if (!bytes) {
        refuse("its translation holds a character that one byte of this script cannot write");
        continue;
      }
      std::string body;
      for (const std::string& line : SplitLines(*bytes)) {
        if (const std::string problem = LineProblem(line); !problem.empty()) {
          refuse("its translation holds " + problem);
          ok = false;
          break;
        }
        body += line;
        body += end;
      }
      if (!ok) continue;
      edits.push_back({lineOffset(string.textLine + 1), lineOffset(string.endLine), body});
      changed = true;
    }

    // The notes: replace the note lines above the .TEXT line.
    const std::string notes = ToUtf8(Lines(string.notes), scriptIsUtf8);
    if (row.hasNotes && row.notes != notes) {
      const std::optional<std::string> bytes = FromUtf8(row.notes, scriptIsUtf8);
      if (!bytes) {
        refuse("its notes hold a character that one byte of this script cannot write");
        // Takes back this row's translation edit, the last one added, so that the refused row
        // changes nothing.
        if (changed) edits.pop_back();
        continue;
      }
      std::string marks;
      // Without marks the range is empty, and the notes are inserted right above the .TEXT line.
      const std::int64_t from = string.firstMarkLine > 0 ? string.firstMarkLine : string.textLine;
      for (std::int64_t n = from; n < string.textLine; ++n) {
        const std::string_view kept =
            script.substr(lineOffset(n), lineOffset(n + 1) - lineOffset(n));
        // Only note lines are left out; a done mark, other comments and blank lines in the range
        // are kept, and the new notes follow them. Testing without the prefix's last blank catches
        // empty notes too.
        if (!TrimLine(kept).starts_with(kNotePrefix.substr(0, kNotePrefix.size() - 1))) {
          marks += kept;
        }
      }
      // Empty notes write no line, so clearing the field deletes the old ones.
      if (!bytes->empty()) {
        for (const std::string& line : SplitLines(*bytes)) {
          marks += kNotePrefix;
          marks += line;
          marks += end;
        }
      }
      edits.push_back({lineOffset(from), lineOffset(string.textLine), marks});
      changed = true;
    }
    if (changed) {
      // Counts rows, not edits: one with both a new translation and new notes counts once.
      ++result.taken;
    } else {
      ++result.unchanged;
    }
  }

  // Rows come in any order, and a row's notes edit is added after its translation edit though it
  // lies earlier in the script. The copy below needs rising offsets; the ranges do not overlap, as
  // the .TEXT line lies between them.
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.from < b.from; });
  result.script.reserve(script.size());
  std::size_t at = 0;
  for (const Edit& edit : edits) {
    result.script.append(script.substr(at, edit.from - at));
    result.script += edit.with;
    // Skips the replaced bytes; the next append resumes after them.
    at = edit.to;
  }
  result.script.append(script.substr(at));
  return result;
}

// With one row taken and three unchanged: "Imported: 1 string, 3 unchanged, 0 refused". The fuzzy
// count is added when above 0.
std::string ImportSummary(const ImportResult& result) {
  const auto count = [](int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string text = "Imported: " + count(result.taken, "string", "strings") + ", " +
                     std::to_string(result.unchanged) + " unchanged, " +
                     std::to_string(result.refused.size()) + " refused";
  if (result.fuzzy > 0) text += ", " + std::to_string(result.fuzzy) + " fuzzy not taken";
  return text;
}

std::optional<ExchangeFormat> ExchangeFormatOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a directory: "v1.2/strings" has no
  // extension.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string extension(path.substr(dot + 1));
  // Lowered first, so "A.CSV" is read as csv. tolower needs the unsigned value, as a negative char
  // is outside its range.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "csv") return ExchangeFormat::kCsv;
  if (extension == "tsv") return ExchangeFormat::kTsv;
  if (extension == "po") return ExchangeFormat::kPo;
  return std::nullopt;
}

}  // namespace h4
