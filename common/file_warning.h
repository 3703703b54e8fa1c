#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace h4 {

// Something the program did with a text file the user wrote (a script, a
// table) that the user may not have meant, told where it stands: the line
// counted by line feeds from 1 and the column in characters (bytes) from 1,
// both 0 when it belongs to the whole file; and what happened, in words
// beginning in lower case, without a full stop or line end.
struct FileWarning {
  std::int64_t line = 0;
  std::int64_t column = 0;
  std::string what;

  friend bool operator==(const FileWarning&, const FileWarning&) = default;
};

// Characters of a user's file as one Log line can hold them: every control
// character (codes below 0x20, and 0x7F) is written "\xNN", so that a zero
// byte or an escape code never reaches the Log or a terminal as it is; every
// other byte stays as it is.
inline std::string ShownText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    }
  }
  return shown;
}

// The warning as the Log shows it, after the lines of the command that met
// it: "Warning: line LINE: " + what + "." ("Warning: " + what + "." when it
// has no line).
inline std::string WarningLogLine(const FileWarning& warning) {
  std::string line = "Warning: ";
  if (warning.line > 0) line += "line " + std::to_string(warning.line) + ": ";
  line += warning.what;
  line += '.';
  return line;
}

// The warning in the form editors and build tools read: "FILE:LINE:COLUMN:
// warning: " + what, or "FILE: warning: " + what when it has no line. `name`
// is the file as the user gave it, its control characters shown "\xNN".
// No line end.
inline std::string WarningEditorLine(std::string_view name, const FileWarning& warning) {
  std::string line = ShownText(name);
  if (warning.line > 0) {
    line += ':' + std::to_string(warning.line) + ':' + std::to_string(warning.column);
  }
  line += ": warning: ";
  line += warning.what;
  return line;
}

}  // namespace h4
