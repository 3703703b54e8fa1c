/*
 * Makes a CSV, TSV or PO file out of the strings in scripts, fills such a file back into a script,
 * and words the outcome for the Log or for the companion. An ExchangeWork is taken from the
 * session first. An export then yields bytes that the caller puts in place before asking for
 * ExportedLine, while an import gets its bytes from ReadStringsFile or elsewhere and ends in
 * ImportStringRows. Outcomes travel as ExchangeLine values, so the steps here return their reports
 * instead of logging them.
 */
#include "app/strings_exchange_commands.h"

#include <iterator>
#include <span>
#include <utility>

#include "app/session.h"
#include "common/file_access.h"
#include "common/file_warning.h"
#include "common/program.h"
#include "common/reason_line.h"
#include "translation/script_strings.h"

namespace h4 {

namespace {

// The image's bytes as they were loaded: the strings' originals.
struct OriginalBytes {
  // `span` is set in the body, once `loaded` holds its value. It views either this object's own
  // vector or the image's current bytes, so both this object and the image must outlive its use,
  // and a copy's `span` would still view the vector of the object it was copied from.
  explicit OriginalBytes(const RomImage& rom) : loaded(LoadedImageBytes(rom)) {
    span = loaded ? std::span<const std::uint8_t>(*loaded) : ImageBytes(rom);
  }
  std::optional<std::vector<std::uint8_t>> loaded;
  std::span<const std::uint8_t> span;
};

// Every format but kTsv gives a comma, kPo included, so callers settle kPo before they ask.
TableSeparator SeparatorOf(ExchangeFormat format) {
  return format == ExchangeFormat::kTsv ? TableSeparator::kTab : TableSeparator::kComma;
}

// Leaves the row and count at 0 and the id empty; a note whose wording needs one of them has it
// set afterwards, or builds its ExchangeLine in full.
ExchangeLine Line(ExchangeNote note, std::string name, std::string detail = {}) {
  return ExchangeLine{note, std::move(name), 0, {}, std::move(detail), 0};
}

}  // namespace

std::vector<std::string> ExchangeLogLines(const ExchangeLine& line) {
  const std::string& name = line.name;
  switch (line.note) {
    case ExchangeNote::kNoImage:
      return {kNoRomFileLoaded};
    case ExchangeNote::kNoTable:
      return {"Error: No TABLE file loaded!"};
    case ExchangeNote::kNotAStringsFile:
      return {"Error: '" + name + "' is not a .csv, .tsv or .po file."};
    case ExchangeNote::kPoNotMade:
      return {"Error: Could not make the PO file: " + line.detail + "."};
    // The reason line is an element of its own and gets no full stop here, unlike the details set
    // inside a sentence, which must come without one.
    case ExchangeNote::kNotWritten:
      return {"Error: Could not write the strings to '" + name + "'.", line.detail};
    case ExchangeNote::kExported:
      return {"Exported: " + std::to_string(line.count) + " strings to '" + name + "'."};
    case ExchangeNote::kNotRead:
      return {"Error: Could not open the strings file '" + name + "'.", line.detail};
    case ExchangeNote::kPoNotRead:
      return {"Error: Could not read the PO file '" + name + "': " + line.detail + "."};
    case ExchangeNote::kTableNotRead:
      return {"Error: '" + name + "' row " + std::to_string(line.row) + ": " + line.detail + "."};
    case ExchangeNote::kRefused:
      return {"Warning: '" + name + "' row " + std::to_string(line.row) + ", " +
              ShownText(line.id) + ": not taken: " + line.detail + "."};
    case ExchangeNote::kImported:
      return {line.detail + "."};
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, so a
  // compiler can point out a note added without its wording.
  return {};
}

std::string ExchangeCompanionLine(const ExchangeLine& line) {
  // The companion names files as they were given, in the form of a
  // compiler's messages where a place in a file is meant.
  const std::string& name = line.name;
  switch (line.note) {
    case ExchangeNote::kNoImage:
      return kNoRomFileLoaded;
    case ExchangeNote::kNoTable:
      return "Error: No TABLE file loaded!";
    case ExchangeNote::kNotAStringsFile:
      return "FILE must end in .csv, .tsv or .po";
    case ExchangeNote::kPoNotMade:
      return "h4text-cli: could not make the PO file: " + line.detail + ".";
    case ExchangeNote::kNotWritten:
      return "h4text-cli: could not write the strings to " + name + ".\n" + line.detail;
    case ExchangeNote::kExported:
      return "Exported: " + std::to_string(line.count) + " strings to " + name;
    case ExchangeNote::kNotRead:
      return "h4text-cli: could not read the file " + name + ".\n" + line.detail;
    case ExchangeNote::kPoNotRead:
      return "h4text-cli: could not read the PO file " + name + ": " + line.detail + ".";
    // With name "a.csv", row 7 and detail "bad quote" this gives "a.csv:7: error: bad quote".
    case ExchangeNote::kTableNotRead:
      return name + ":" + std::to_string(line.row) + ": error: " + line.detail;
    case ExchangeNote::kRefused:
      return ShownText(name) + ":" + std::to_string(line.row) + ": refused: " + ShownText(line.id) +
             ": " + line.detail;
    case ExchangeNote::kImported:
      return line.detail;
  }
  return {};
}

std::optional<ExchangeFormat> StringsFileFormat(const std::string& name,
                                                std::vector<ExchangeLine>& report) {
  const std::optional<ExchangeFormat> format = ExchangeFormatOf(name);
  if (!format) report.push_back(Line(ExchangeNote::kNotAStringsFile, name));
  return format;
}

// The image is tested before the table, so with neither loaded only kNoImage is reported. The
// result refers to the session's own image, table and index: use it while the session lives and
// before another table is loaded.
std::optional<ExchangeWork> ExchangeWorkOf(Session& session, std::vector<ExchangeLine>& report) {
  if (!IsRomLoaded(session.RomImage)) {
    report.push_back(Line(ExchangeNote::kNoImage, {}));
    return std::nullopt;
  }
  const EncodeIndex* index = session.Index();
  if (index == nullptr) {
    report.push_back(Line(ExchangeNote::kNoTable, {}));
    return std::nullopt;
  }
  return ExchangeWork{session.RomImage, session.CharTable, *index,
                      session.ViewEncoding == TextEncoding::kUtf8};
}

StringsExport ExportStrings(const ExchangeWork& work, const std::vector<std::string_view>& scripts,
                            const std::string& name, const std::string& project,
                            const PoCodec& po) {
  StringsExport made;
  const std::optional<ExchangeFormat> format = StringsFileFormat(name, made.report);
  if (!format) return made;
  // Made once, outside the loop, because it may hold a whole copy of the image; each script is
  // read against the same originals.
  const OriginalBytes original(work.rom);
  std::vector<StringRow> rows;
  for (const std::string_view script : scripts) {
    std::vector<StringRow> more =
        RowsOfStrings(ReadScriptStrings(original.span, work.index, script), work.table, work.index,
                      work.scriptsAreUtf8);
    rows.insert(rows.end(), std::make_move_iterator(more.begin()),
                std::make_move_iterator(more.end()));
  }
  // Counted before the bytes are made, so a failed PO export can still carry a count above 0.
  // Whether the export worked is told by `bytes`.
  made.count = rows.size();
  if (*format != ExchangeFormat::kPo) {
    made.bytes = WriteStringTable(rows, SeparatorOf(*format));
    return made;
  }
  // Stands as the reason when the codec has no `write`; a codec that fails can put its own in its
  // place.
  std::string error = "the PO file could not be made here";
  if (po.write) made.bytes = po.write(rows, project, error);
  if (!made.bytes) made.report.push_back(Line(ExchangeNote::kPoNotMade, {}, error));
  return made;
}

ExchangeLine ExportedLine(const StringsExport& made, const std::string& name) {
  ExchangeLine line = Line(ExchangeNote::kExported, name);
  line.count = made.count;
  return line;
}

// `path` is what gets opened; `name` appears in the report and its extension picks the note. A PO
// file gets fixed words instead of the system's reason.
std::optional<std::string> ReadStringsFile(const std::string& path, const std::string& name,
                                           std::vector<ExchangeLine>& report) {
  WholeFile file = ReadWholeFile(path);
  if (file.Ok()) return std::move(file.bytes);
  if (ExchangeFormatOf(name) == ExchangeFormat::kPo) {
    report.push_back(Line(ExchangeNote::kPoNotRead, name, "it is not a file that can be read"));
  } else {
    report.push_back(Line(ExchangeNote::kNotRead, name, ReasonLine(SystemReason(file.error))));
  }
  return std::nullopt;
}

// Each failure returns with `script` unset and one line in the report, before the script is looked
// at.
StringsImport ImportStrings(const ExchangeWork& work, std::string_view script,
                            const std::string& name, std::string_view bytes, const PoCodec& po) {
  StringsImport imported;
  const std::optional<ExchangeFormat> format = StringsFileFormat(name, imported.report);
  if (!format) return imported;
  std::optional<std::vector<StringRow>> rows;
  if (*format == ExchangeFormat::kPo) {
    std::string error = "it is not read here";
    if (po.read) rows = po.read(bytes, error);
    if (!rows) {
      imported.report.push_back(Line(ExchangeNote::kPoNotRead, name, error));
      return imported;
    }
  } else {
    StringTableError error;
    rows = ReadStringTable(bytes, SeparatorOf(*format), error);
    if (!rows) {
      ExchangeLine line = Line(ExchangeNote::kTableNotRead, name, error.message);
      line.row = error.row;
      imported.report.push_back(std::move(line));
      return imported;
    }
  }
  // `imported` is still empty here, since each branch that adds a line to it has returned, so
  // nothing is lost by returning another result.
  return ImportStringRows(work, script, name, *rows);
}

StringsImport ImportStringRows(const ExchangeWork& work, std::string_view script,
                               const std::string& name, const std::vector<StringRow>& rows) {
  const OriginalBytes original(work.rom);
  ImportResult result = ImportRows(script, ReadScriptStrings(original.span, work.index, script),
                                   rows, work.table, work.index, work.scriptsAreUtf8);
  StringsImport imported;
  imported.refused = result.refused.size();
  for (ImportRefusal& refusal : result.refused) {
    // Moves the id and reason out of `result`, which ImportSummary reads afterwards: the number of
    // refusals is still right there, their texts are not to be relied on.
    imported.report.push_back(ExchangeLine{ExchangeNote::kRefused, name, refusal.where,
                                           std::move(refusal.id), std::move(refusal.reason), 0});
  }
  imported.report.push_back(Line(ExchangeNote::kImported, name, ImportSummary(result)));
  // Moved last, since the summary above is given the whole result.
  imported.script = std::move(result.script);
  return imported;
}

}  // namespace h4
