#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "insert/line_encoder.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// A filled line takes a string's codes while their table texts (or the
// five characters of "[$HH]", for a code whose text cannot be used) fit in
// this many characters...
inline constexpr std::size_t kFilledLineTextWidth = 100;
// ...and a line that its "[$HH]" forms have made longer than this is split
// again, so every line stays well inside one 254-character read of the
// script reader.
inline constexpr std::size_t kFilledLineMaxWidth = 200;

// The text lines (without line ends) that make one string's block in the
// pre-filled script: inserted, they encode to exactly `codes`, in order.
// Each code stands as its DecodeTable text where that text, in its place,
// reads back as that code alone; otherwise as "[$HH]" (upper-case digits).
// A code takes the "[$HH]" form when it has no text, when its text holds a
// character that a script line cannot carry (CR, LF, 0x1A) or is longer than
// kFilledLineTextWidth, when its text would lose blanks or control characters
// to the trimming at either end of the line, when the line would begin with a
// directive or label prefix, and when the encoder, reading the line as it
// stands, would not give this code for this text (another entry of lower
// index or of an earlier step, a text that runs into its neighbours, an
// escape). No line is empty and none is longer than kFilledLineMaxWidth.
// An empty `codes` gives no line. `index` must be built from `table`.
std::vector<std::string> FilledLines(std::span<const std::uint8_t> codes, const CharTable& table,
                                     const EncodeIndex& index);

// The pre-filled script: the script template (BuildScriptTemplate, with the
// same header, .POINTER lines, labels and comments), except that each .TEXT
// block holds the string's FilledLines, CR LF after each, instead of the
// empty line (a string of length 0 keeps the empty line), and a string that
// runs past the region's end (.END-TEXT; the region's last byte is never
// written) has no block but a comment saying it was left out
// (PastEndString::kLeaveOut). Inserting it unchanged is no error: it writes
// every other string back byte for byte and sets every pointer that held a
// string's address to that same address, so no byte of the image changes.
//
// Same precondition and effects on CpuView and TargetMarks as
// BuildScriptTemplate.
std::string BuildFilledScript(RomImage& rom, const CharTable& table);

}  // namespace h4
