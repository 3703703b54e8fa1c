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
// is the file as the user gave it. No line end.
inline std::string WarningEditorLine(std::string_view name, const FileWarning& warning) {
  std::string line(name);
  if (warning.line > 0) {
    line += ':' + std::to_string(warning.line) + ':' + std::to_string(warning.column);
  }
  line += ": warning: ";
  line += warning.what;
  return line;
}

}  // namespace h4
