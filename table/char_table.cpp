#include "table/char_table.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "common/hex_field.h"
#include "common/program.h"
#include "common/reason_line.h"
#include "common/text_line_reader.h"
#include "common/unique_file.h"

namespace h4 {

void ApplyTableLine(CharTable& table, std::string_view line) {
  if (line.size() < 3 || line[2] != '=') return;
  const int index = ReadHexField(line.substr(0, 2));
  if (index < 0 || index >= kTableEntries) return;
  std::string_view text = line.substr(3);
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    text = text.substr(0, nul);
  }
  if (text.size() > 1) table.EncodeTable[static_cast<std::size_t>(index)] = text;
  table.DecodeTable[static_cast<std::size_t>(index)] = text;
}

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The index of an entry line is read leniently (blanks, a sign, one digit
// all pass), so a slip such as "G0=x" silently redefines entry 00.
void CheckIndexField(const TextPiece& piece, std::vector<FileWarning>& warnings) {
  const std::string_view line = piece.text;
  if (line.size() < 3 || line[2] != '=' || (IsHexDigit(line[0]) && IsHexDigit(line[1]))) return;
  const int index = ReadHexField(line.substr(0, 2));
  std::string what = "index '";
  for (const char c : line.substr(0, 2)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      what += c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      what += code;
    }
  }
  what += "' is not two hexadecimal digits: ";
  if (index < 0 || index >= kTableEntries) {
    what += "the line makes no entry";
  } else {
    char entry[4];
    std::snprintf(entry, sizeof entry, "%02X", index);
    what += "it is read as entry ";
    what += entry;
  }
  warnings.push_back({piece.line, piece.column, std::move(what)});
}

}  // namespace

TableFileRead ReadTableFile(std::FILE* file, CharTable& table, std::vector<FileWarning>* warnings) {
  for (std::string& entry : table.DecodeTable) entry.clear();
  for (std::string& entry : table.EncodeTable) entry.clear();
  TextLineReader reader(file);
  if (reader.SkipByteOrderMark() == ByteOrderMark::kUtf16) return TableFileRead::kUtf16;
  std::vector<FileWarning> found;
  TextPiece piece;
  while (reader.Next(piece)) {
    CheckIndexField(piece, found);
    ApplyTableLine(table, piece.text);
  }
  if (reader.Failed()) return TableFileRead::kReadError;
  if (std::all_of(table.DecodeTable.begin(), table.DecodeTable.end(),
                  [](const std::string& text) { return text.empty(); })) {
    found.push_back({0, 0, "the table holds no entries"});
  }
  if (warnings != nullptr) *warnings = std::move(found);
  return TableFileRead::kRead;
}

int LoadTableFile(CharTable& table, WindowLayer& window, const std::string& StartDir,
                  std::vector<FileWarning>* warnings) {
  const std::optional<std::string> chosen = window.AskOpenFile({
      .title = "Select a 'TABLE' file to use.",
      .filter = "Table file|*.tbl",
      .initialDir = StartDir,
      .fileName = std::string(),
  });
  if (!chosen) {
    window.AppendLog("Error: No TABLE file loaded!");
    return -1;
  }
  return LoadTableFileFrom(table, window, *chosen, warnings);
}

std::string BinaryTableLine(const std::string& path) {
  return "Warning: '" + path +
         "' holds NUL bytes: it is a binary file, not a table, and was not loaded.";
}

namespace {

// Whether the regular file open as `file` holds a NUL byte anywhere, read
// again from its start in pieces. A stream that cannot be read again (a
// pipe) is not looked at: false.
bool HoldsNulBytes(std::FILE* file) {
  struct stat st {};
  if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  std::vector<char> piece(1 << 16);
  for (std::size_t got; (got = std::fread(piece.data(), 1, piece.size(), file)) > 0;) {
    if (std::memchr(piece.data(), 0, got) != nullptr) return true;
  }
  return false;
}

}  // namespace

int LoadTableFileFrom(CharTable& table, WindowLayer& window, const std::string& path,
                      std::vector<FileWarning>* warnings) {
  if (warnings != nullptr) warnings->clear();
  // The new table is built aside, so a file that cannot be read leaves the
  // table in use untouched.
  errno = 0;
  const UniqueFile file(std::fopen(path.c_str(), "rb"));
  CharTable loaded;
  std::vector<FileWarning> found;
  const TableFileRead read =
      file ? ReadTableFile(file.get(), loaded, &found) : TableFileRead::kReadError;
  // Why the open or the read failed, as the call that failed left it.
  const int error = errno != 0 ? errno : EIO;
  if (read != TableFileRead::kRead) {
    window.AppendLog("Error: Could not open TABLE file '" + path + "'.");
    if (read == TableFileRead::kUtf16) window.AppendLog(kUtf16Refused);
    if (read == TableFileRead::kReadError) window.AppendLog(ReasonLine(SystemReason(error)));
    return -1;
  }
  // Taken as a table, a cartridge image (whose 0x1A in "NES" 1A ends a
  // table file) would replace the good table with an empty one.
  if (HoldsNulBytes(file.get())) {
    window.AppendLog(BinaryTableLine(path));
    return -1;
  }
  loaded.TablePath = path;
  table = std::move(loaded);

  window.AppendLog("Table file '" + table.TablePath + "' loaded successfully!");
  for (const FileWarning& warning : found) window.AppendLog(WarningLogLine(warning));
  if (warnings != nullptr) *warnings = std::move(found);
  return 0;
}

}  // namespace h4
