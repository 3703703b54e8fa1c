/*
 * Runs one trial insertion of the view's text and derives from its report the marks, their columns
 * in the view, the counts and the room meter's text. The order matters: fit and glossary warnings
 * join the report before the marks are made from it, and the errors are counted before the meter's
 * text is written. Marks are placed in bytes, so each column is mapped back through its line's
 * characters.
 */
#include "app/view_trial.h"

#include <algorithm>
#include <cstdio>

#include "app/view_text.h"
#include "preview/fit_report.h"

namespace h4 {

namespace {

// The words for a view character that no byte can stand for.
std::string NotWritable(char16_t c, TextEncoding encoding) {
  // Room enough: a 16-bit unit prints as four hex digits and a terminator.
  char code[8];
  std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
  const std::optional<std::string> utf8 =
      BytesOfViewText(std::u16string_view(&c, 1), TextEncoding::kUtf8);
  return "the character '" + utf8.value_or("?") + "' (U+" + code + ") " +
         (encoding == TextEncoding::kLatin1 ? "is not a single byte"
                                            : "cannot be written as UTF-8");
}

}  // namespace

ViewTrial TryViewText(const RomImage& rom, const CharTable& table, const EncodeIndex* index,
                      std::optional<std::int32_t> PtrListOffset, std::u16string_view text,
                      TextEncoding encoding, const TextPreview* preview,
                      const std::vector<GlossaryTerm>* glossary) {
  ViewTrial trial;
  const std::string bytes = TrialBytesOfViewText(text, encoding);
  if (index != nullptr) {
    trial.measure = MeasureRoom(rom, table, *index, PtrListOffset, bytes);
  } else {
    // No table: MeasureRoom says so before it needs an index.
    trial.measure = MeasureRoom(rom, table, EncodeIndex(table), PtrListOffset, bytes);
  }
  // In the other states the report is left out: no warnings are added, and the marks are made
  // without it.
  const bool tried = trial.measure.state == RoomMeasure::State::kMeasured ||
                     trial.measure.state == RoomMeasure::State::kNoScript;
  if (tried && preview != nullptr && index != nullptr) {
    AddFitWarnings(trial.measure.report, *preview, bytes, *index);
  }
  if (tried && glossary != nullptr && index != nullptr) {
    // The strings count from the image as loaded (a project's original, read
    // where it is: no copy at each pause).
    std::optional<std::vector<std::uint8_t>> loaded;
    // The original is used first, then the bytes as loaded, then the image's present bytes.
    // `loaded` is declared out here because the span may point into it.
    const OriginalImage* original = OriginalOf(rom);
    if (original == nullptr) loaded = LoadedImageBytes(rom);
    const std::span<const std::uint8_t> from =
        original != nullptr ? std::span<const std::uint8_t>(original->bytes)
                            : (loaded ? std::span<const std::uint8_t>(*loaded) : ImageBytes(rom));
    AddGlossaryWarnings(trial.measure.report, from, bytes, *glossary, table, *index,
                        encoding == TextEncoding::kUtf8);
  }
  const InsertFileReport* report = tried ? &trial.measure.report : nullptr;
  trial.marks = ScriptMarks(bytes, index, report);

  // Columns in the view's characters, one line's map at a time.
  const std::vector<std::u16string_view> lines = SplitViewLines(text);
  // Lines count from 1, so 0 makes the first mark build its map; later marks on the same line
  // reuse it.
  std::int64_t mappedLine = 0;
  ViewLineBytes map;
  trial.viewColumns.reserve(trial.marks.size());
  for (ScriptMark& mark : trial.marks) {
    // A mark outside the text keeps its byte column, so that viewColumns still has one entry for
    // each mark.
    if (mark.line < 1 || static_cast<std::size_t>(mark.line) > lines.size()) {
      trial.viewColumns.push_back(mark.column);
      continue;
    }
    const std::u16string_view line = lines[static_cast<std::size_t>(mark.line - 1)];
    if (mark.line != mappedLine) {
      map = BytesOfViewLine(line, encoding);
      mappedLine = mark.line;
    }
    // In UTF-8, byte column 3 of U+00E9 followed by "a" is view column 2.
    const std::int64_t column = map.ViewColumn(mark.column);
    trial.viewColumns.push_back(column);
    // A mark at the line's end has no character to look up, hence the bound.
    if (mark.severity == MarkSeverity::kError && column - 1 < map.characters &&
        IsUnwritableViewCharacter(line[static_cast<std::size_t>(column - 1)], encoding)) {
      mark.message = NotWritable(line[static_cast<std::size_t>(column - 1)], encoding);
    }
  }
  trial.errors = static_cast<std::size_t>(
      std::count_if(trial.marks.begin(), trial.marks.end(),
                    [](const ScriptMark& mark) { return mark.severity == MarkSeverity::kError; }));
  if (report != nullptr) {
    // Failures without a line have no mark to be counted by, so they are added here.
    if (report->failure && report->failure->line <= 0) ++trial.errors;
    for (const InsertFailure& failure : report->laterFailures) {
      if (failure.line <= 0) ++trial.errors;
    }
    trial.warnings = report->warnings.size();
  }
  // Without a trial the meter gets no error count at all, rather than a count of 0.
  trial.room = RoomMeterText(trial.measure, tried ? std::optional(trial.errors) : std::nullopt);
  return trial;
}

}  // namespace h4
