#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace h4 {

// Why the insertion of a script file ended the command.
enum class InsertFailureKind {
  kCannotOpen,        // the file could not be opened
  kCannotRead,        // the file could not be read to its end
  kNoRoom,            // a byte did not fit before .END-TEXT
  kNoStartingOffset,  // a string before the file's .START-TEXT
  kOutsideBlock,      // a line outside a block that is no directive, label or comment
  kOutsideImage,      // a byte outside the ROM image
  kStringTooLong,     // a string of more than 255 bytes
  kNoMatch,           // a character the table cannot encode
  kNoPointerList,     // a .POINTER before any .PTRLIST
  kPointerSlotOutsideImage,
  kInHeader,              // a byte or a pointer slot among the image's first 16 bytes
  kPointerSlotInStrings,  // a pointer slot inside the bytes the file wrote as strings
};

// Where a failed insertion stopped, as a person editing the script finds it,
// and what failed. The Log keeps its own lines, with their bracketed numbers
// that count 254-character reads; this is the same failure told in the
// editor's terms.
struct InsertFailure {
  InsertFailureKind kind = InsertFailureKind::kCannotOpen;
  // The line, counted by line feeds from 1, and the column, counted in
  // characters (bytes) from 1 on that line: the character that failed, or the
  // start of the line that failed. Both 0 when the failure has no place in
  // the file (it could not be opened).
  std::int64_t line = 0;
  std::int64_t column = 0;
  // What failed, in words, beginning in lower case; no line end.
  std::string what;

  friend bool operator==(const InsertFailure&, const InsertFailure&) = default;
};

// The failure as one line in the form editors and build tools read:
// "FILE:LINE:COLUMN: error: " + what, or "FILE: error: " + what when the
// failure has no line. `name` is the file as the user gave it. No line end.
std::string FailureLine(std::string_view name, const InsertFailure& failure);

// What failed at an unmatched character: the character (shown as UTF-8 text
// where its bytes are, otherwise as the single byte read as Latin-1, as the
// window shows it) and its bytes in hexadecimal, then a note when the script
// is UTF-8 text while the table's texts are single bytes, or the other way
// round. `rest` begins with the character; `tableIsUtf8` and
// `tableHasSingleBytes` tell how the table's texts are written (see
// TableTextEncoding). A line longer than 254 characters is read in pieces,
// which can cut a UTF-8 character in two: where the table's texts are not
// single bytes, such a character is told as cut rather than as a missing
// entry. `splitBefore` says that `rest` begins a piece that goes on from the
// one before (its first continuation bytes lost their lead byte),
// `splitAfter` that the piece `rest` ends goes on in the next one (a lead
// byte at its end lost the rest of its sequence). Bytes that are no whole
// UTF-8 character are told as a broken character, not as a script of single
// bytes, when the table's texts are UTF-8 and either `scriptHoldsUtf8` says
// the script has UTF-8 characters up to this line (see HoldsUtf8Character)
// or a lead byte is followed by only part of its sequence.
std::string DescribeNoMatch(std::string_view rest, bool tableIsUtf8, bool tableHasSingleBytes,
                            bool splitBefore = false, bool splitAfter = false,
                            bool scriptHoldsUtf8 = false);

}  // namespace h4
