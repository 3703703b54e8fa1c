#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/window_layer.h"
#include "insert/insert_report.h"
#include "insert/line_encoder.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// Inserts a script held in memory as a trial (TrialInsertScriptText), as
// InsertScriptText would into the image itself, and returns its report; the
// image and PtrListOffset are left alone. The Log lines the insertion gives
// go to `window`. Precondition: the image is loaded, and `index` was built
// from the table in use.
InsertFileReport DryRunScriptText(const RomImage& rom, const EncodeIndex& index,
                                  std::optional<std::int32_t> PtrListOffset,
                                  const std::string& path, std::string_view text, LogSink& window);

// The room a script's strings leave in its text region, as the script stands.
struct RoomMeasure {
  enum class State {
    kNoImage,   // no image loaded: nothing to measure against
    kNoTable,   // no table loaded: the text cannot be encoded
    kNoScript,  // the text is empty, or declares no region (.START-TEXT and
                // .END-TEXT); the report still holds what the dry run found
    kMeasured,
  };
  State state = State::kNoImage;
  // What the region's bounds let strings use (.END-TEXT - 1 - .START-TEXT;
  // the last byte a string can take is .END-TEXT - 2), and what the strings
  // need. `room - used` is the room left, below 0 the room missing.
  std::int64_t room = 0;
  std::int64_t used = 0;
  // The dry run's report: each string's length and lines, the first
  // failure, if any, and the warnings. Empty for an empty text, which is not
  // tried.
  InsertFileReport report;
};

// Measures `text` (the script's bytes, as they would be saved) by a dry run
// of its insertion into a copy of the image, through the table `index` was
// built from; nothing is logged and nothing changes. The whole text is
// measured even past a failure (see InsertFileReport). The text view's room
// meter runs this each time the user pauses typing.
RoomMeasure MeasureRoom(const RomImage& rom, const CharTable& table, const EncodeIndex& index,
                        std::optional<std::int32_t> PtrListOffset, std::string_view text);

// The room meter's text: "Room: 2708 of 3026 bytes left", "Room: 12 bytes
// over" (either followed by " (counting 1 byte the table lacks as it
// stands)", " (counting N bytes the table lacks as they stand)" when
// characters without a match are counted as their bytes), or
// why there is none ("Room: no ROM image loaded", "Room: no table
// loaded", "Room: the view holds no script"). After a dry run (measured, or
// a script without a region) the errors and the report's warnings follow:
// ", 1 error", ", N errors", then ", 1 warning", ", N warnings". `errors`
// counts the places that would fail (the report's failures among them);
// nullopt counts the report's failures (the first and the later ones). Then
// ", 1 place not judged" or ", N places not judged" for what the dry run
// could not judge (InsertFileReport::unjudged).
std::string RoomMeterText(const RoomMeasure& measure,
                          std::optional<std::size_t> errors = std::nullopt);

// The length in bytes of the string whose block holds `line` (counted by
// line feeds from 1, from its .TEXT line to the line that closed it), or
// nullopt when no string's block holds it.
std::optional<int> StringLengthAtLine(const InsertFileReport& report, std::int64_t line);

// How many of the report's strings are written empty where the image holds
// text now (EmptiedStrings over the whole image). `imageBefore` is the image
// as it was before the file.
int CountEmptiedStrings(const std::vector<std::uint8_t>& imageBefore,
                        const InsertFileReport& report);

}  // namespace h4
