#include "insert/room_meter.h"

#include <algorithm>

#include "insert/emptied_strings.h"
#include "insert/script_inserter.h"

namespace h4 {

namespace {

// Where the meter's dry runs log: nowhere, as the user is not shown them.
class DroppedLines final : public LogSink {
 public:
  void AppendLog(const std::string&) override {}
};

std::string Bytes(std::int64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

InsertFileReport DryRunScriptText(const RomImage& rom, const EncodeIndex& index,
                                  std::optional<std::int32_t> PtrListOffset,
                                  const std::string& path, std::string_view text, LogSink& window) {
  // The trial's writes stay in its journal: the image is not copied.
  InsertFileReport report;
  // The report says how far it got and why it stopped.
  static_cast<void>(TrialInsertScriptText(rom, index, PtrListOffset, path, text, window, report));
  return report;
}

RoomMeasure MeasureRoom(const RomImage& rom, const CharTable& table, const EncodeIndex& index,
                        std::optional<std::int32_t> PtrListOffset, std::string_view text) {
  RoomMeasure measure;
  if (!IsRomLoaded(rom)) return measure;
  measure.state = RoomMeasure::State::kNoTable;
  if (table.TablePath.empty()) return measure;
  // An empty view holds nothing to insert, and nothing to warn about yet.
  measure.state = RoomMeasure::State::kNoScript;
  if (text.empty()) return measure;

  DroppedLines quiet;
  measure.report = DryRunScriptText(rom, index, PtrListOffset, std::string(), text, quiet);
  const InsertFileReport& report = measure.report;
  if (report.StartOffset < 0 || report.EndOffset < 0) return measure;
  measure.state = RoomMeasure::State::kMeasured;
  measure.room = std::max<std::int64_t>(std::int64_t{report.EndOffset} - 1 - report.StartOffset, 0);
  measure.used = std::max<std::int64_t>(report.HighestWritePos - report.StartOffset, 0);
  return measure;
}

std::string RoomMeterText(const RoomMeasure& measure, std::optional<std::size_t> errors) {
  std::string text;
  switch (measure.state) {
    case RoomMeasure::State::kNoImage:
      return "Room: no ROM image loaded";
    case RoomMeasure::State::kNoTable:
      return "Room: no table loaded";
    case RoomMeasure::State::kNoScript:
      text = "Room: the view holds no script";
      break;
    case RoomMeasure::State::kMeasured: {
      const std::int64_t left = measure.room - measure.used;
      text = left < 0 ? "Room: " + Bytes(-left) + " over"
                      : "Room: " + std::to_string(left) + " of " + Bytes(measure.room) + " left";
      if (const std::int64_t n = measure.report.unencodableBytes; n > 0) {
        text += " (counting " + Bytes(n) + " the table lacks as " +
                (n == 1 ? "it stands)" : "they stand)");
      }
      break;
    }
  }
  const std::size_t failures = measure.report.failure ? 1 + measure.report.laterFailures.size() : 0;
  if (const std::size_t n = errors.value_or(failures); n > 0) {
    text += ", " + std::to_string(n) + (n == 1 ? " error" : " errors");
  }
  if (const std::size_t n = measure.report.warnings.size(); n > 0) {
    text += ", " + std::to_string(n) + (n == 1 ? " warning" : " warnings");
  }
  if (const std::size_t n = measure.report.unjudged.size(); n > 0) {
    text += ", " + std::to_string(n) + (n == 1 ? " place" : " places") + " not judged";
  }
  return text;
}

// The binary search relies on the strings standing in the order of their .TEXT lines. A block that
// begins exactly at `line` is included.
std::optional<int> StringLengthAtLine(const InsertFileReport& report, std::int64_t line) {
  // Blocks follow one another down the file: the last one that begins at or
  // before the line is the only one that can hold it.
  const auto after =
      std::upper_bound(report.strings.begin(), report.strings.end(), line,
                       [](std::int64_t l, const InsertedString& s) { return l < s.firstLine; });
  // No block begins this early, or there are no strings; std::prev would step before the first
  // element.
  if (after == report.strings.begin()) return std::nullopt;
  const InsertedString& string = *std::prev(after);
  if (line > string.lastLine) return std::nullopt;
  return string.length;
}

// An image that already took the script would not do for `imageBefore`, as the old text would be
// gone from it. After a dry run the untouched image still serves.
int CountEmptiedStrings(const std::vector<std::uint8_t>& imageBefore,
                        const InsertFileReport& report) {
  return static_cast<int>(EmptiedStrings(imageBefore, 0, report).size());
}

}  // namespace h4
