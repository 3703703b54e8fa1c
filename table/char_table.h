#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_warning.h"
#include "common/window_layer.h"

namespace h4 {

inline constexpr int kTableEntries = 256;

// The character table: which text each byte value of the game's text stands
// for. Texts are byte strings, compared and copied byte for byte; an empty
// text means the table gives none for that value.
struct CharTable {
  // Entry i: the text of the last entry line for index i.
  std::array<std::string, kTableEntries> DecodeTable;
  // Entry i: the text of the last entry line for index i whose text is longer
  // than one character; every non-empty entry has at least two characters.
  std::array<std::string, kTableEntries> EncodeTable;
  // Full path of the table file in use; empty while no table is loaded.
  std::string TablePath;
};

// Applies one line of a table file (as read, without its line feed) to the
// tables. Lines whose third character is not "=" are ignored; so are lines
// whose index reads below 0. The index is the first two characters read as
// hexadecimal (leading white space skipped, one optional sign, digits up to
// the first non-digit, 0 when there is none); the text is everything after
// the "=", exactly as written, up to any zero byte. Returns the index the
// line set, or -1 when it set none.
int ApplyTableLine(CharTable& table, std::string_view line);

// What came of reading a table file.
enum class TableFileRead {
  kRead,
  kReadError,  // the stream reported an error
  kUtf16,      // the file begins with a UTF-16 byte-order mark: refused unread
};

// Reads a whole table file from an open stream into `table`, replacing both
// lookup tables (TablePath is left alone); a UTF-8 byte-order mark at its
// very start is skipped. On a UTF-16 file both tables are left empty.
// `warnings` (when given) receives, for a file read whole, in the order of
// their lines: one warning for each entry line whose index is not two
// hexadecimal digits (such as "G0=x", which redefines entry 00); one at the
// first entry line of each index defined again, naming the line the table
// keeps; one at each entry whose text a lower index also has, so that the
// insertion never writes it, naming that index's line; then one when the
// file gave no entry at all (an empty file, or one that is not a table).
[[nodiscard]] TableFileRead ReadTableFile(std::FILE* file, CharTable& table,
                                          std::vector<FileWarning>* warnings = nullptr);

// Open TABLE file: asks for a table file and loads it. Returns 0 when a table
// was loaded, -1 when the dialog was cancelled or the file could not be read
// or is UTF-16 text (after logging why); the table in use before then stays
// in use. A regular file that holds NUL bytes anywhere, after the 0x1A that
// ends a table file too, is loaded (a zero byte ends the text of the entry
// line it stands in) and its success line is followed by BinaryTableLine (a
// cartridge image or a picture picked by mistake loads as an empty table).
// A table that loaded with warnings (see ReadTableFile) is loaded; after its
// success line the Log gets each warning's line (WarningLogLine), and
// `warnings` (when given) is replaced by them.
[[nodiscard]] int LoadTableFile(CharTable& table, WindowLayer& window,
                                std::vector<FileWarning>* warnings = nullptr);

// The Warning line of a chosen table file that holds NUL bytes, after its
// success line.
std::string BinaryTableLine(const std::string& path);

// Open TABLE file from its third step on, with `path` as the chosen file (a
// file dropped on the window, or the dialog's answer). Same result and Log
// lines as LoadTableFile.
[[nodiscard]] int LoadTableFileFrom(CharTable& table, WindowLayer& window, const std::string& path,
                                    std::vector<FileWarning>* warnings = nullptr);

// LoadTableFileFrom of a table file whose bytes the caller read (a file a
// page was handed), named `name` (TablePath) in every line.
[[nodiscard]] int LoadTableBytes(CharTable& table, WindowLayer& window, const std::string& name,
                                 std::string_view bytes,
                                 std::vector<FileWarning>* warnings = nullptr);

}  // namespace h4
