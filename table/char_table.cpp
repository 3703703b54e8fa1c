#include "table/char_table.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "common/file_access.h"
#include "common/hex_field.h"
#include "common/program.h"
#include "common/reason_line.h"
#include "common/text_line_reader.h"
#include "common/unique_file.h"

namespace h4 {

int ApplyTableLine(CharTable& table, std::string_view line) {
  if (line.size() < 3 || line[2] != '=') return -1;
  const int index = ReadHexField(line.substr(0, 2));
  if (index < 0 || index >= kTableEntries) return -1;
  std::string_view text = line.substr(3);
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    text = text.substr(0, nul);
  }
  if (text.size() > 1) table.EncodeTable[static_cast<std::size_t>(index)] = text;
  table.DecodeTable[static_cast<std::size_t>(index)] = text;
  return index;
}

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// An entry's index as the warnings show it: two hex digits, upper case.
std::string EntryIndex(int index) {
  char entry[4];
  std::snprintf(entry, sizeof entry, "%02X", index);
  return entry;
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
    what += "it is read as entry " + EntryIndex(index);
  }
  warnings.push_back({piece.line, piece.column, std::move(what)});
}

// Where the entry lines of one index stand.
struct EntryLines {
  FileWarning first;   // its first entry line (line 0: none)
  FileWarning last;    // its last one, which DecodeTable keeps
  FileWarning encode;  // the last one of more than one character, which EncodeTable keeps
};

// The entries the insertion can never write, each told at its line: an index
// defined again (DecodeTable keeps the last text), and a text that a lower
// index also has (the encoder takes the lowest index that matches; bracketed
// texts match in any letter case).
void CheckRepeatedEntries(const CharTable& table,
                          const std::array<EntryLines, kTableEntries>& lines,
                          std::vector<FileWarning>& warnings) {
  const auto at = [&](const FileWarning& place, std::string what) {
    warnings.push_back({place.line, place.column, std::move(what)});
  };
  for (int i = 0; i < kTableEntries; ++i) {
    const EntryLines& entry = lines[static_cast<std::size_t>(i)];
    if (entry.first.line == 0 || entry.first == entry.last) continue;
    std::string what = "entry " + EntryIndex(i) + " is defined again on line " +
                       std::to_string(entry.last.line) + ": the table takes this one";
    const std::string& kept = table.EncodeTable[static_cast<std::size_t>(i)];
    if (!kept.empty() && kept != table.DecodeTable[static_cast<std::size_t>(i)]) {
      what += "; the insertion still writes " + EntryIndex(i) + " for '" + ShownText(kept) +
              "' (line " + std::to_string(entry.encode.line) + ")";
    }
    at(entry.first, std::move(what));
  }

  const auto again = [&](int i, int lower, const std::string& text, bool exact,
                         const FileWarning& place, const FileWarning& lowerPlace) {
    at(place, "text '" + ShownText(text) + "' is " + (exact ? "also " : "") + "entry " +
                  EntryIndex(lower) + " on line " + std::to_string(lowerPlace.line) +
                  (exact ? "" : " in other letter case") + ": the insertion writes " +
                  EntryIndex(lower) + " for it, never " + EntryIndex(i));
  };
  std::array<int, 256> firstSingle;
  firstSingle.fill(-1);
  std::unordered_map<std::string, int> firstLong;
  for (int i = 0; i < kTableEntries; ++i) {
    const auto index = static_cast<std::size_t>(i);
    if (const std::string& text = table.DecodeTable[index]; text.size() == 1) {
      int& lower = firstSingle[static_cast<unsigned char>(text[0])];
      if (lower < 0) {
        lower = i;
      } else {
        again(i, lower, text, true, lines[index].last, lines[static_cast<std::size_t>(lower)].last);
      }
    }
    if (const std::string& text = table.EncodeTable[index]; !text.empty()) {
      std::string key = text;
      if (key[0] == '[') {
        for (char& c : key) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      }
      const auto [lower, added] = firstLong.try_emplace(std::move(key), i);
      if (!added) {
        const auto lowerIndex = static_cast<std::size_t>(lower->second);
        again(i, lower->second, text, text == table.EncodeTable[lowerIndex], lines[index].encode,
              lines[lowerIndex].encode);
      }
    }
  }
}

}  // namespace

TableFileRead ReadTableFile(std::FILE* file, CharTable& table, std::vector<FileWarning>* warnings) {
  for (std::string& entry : table.DecodeTable) entry.clear();
  for (std::string& entry : table.EncodeTable) entry.clear();
  TextLineReader reader(file);
  if (reader.SkipByteOrderMark() == ByteOrderMark::kUtf16) return TableFileRead::kUtf16;
  std::vector<FileWarning> found;
  std::array<EntryLines, kTableEntries> lines{};
  TextPiece piece;
  while (reader.Next(piece)) {
    CheckIndexField(piece, found);
    const int index = ApplyTableLine(table, piece.text);
    if (index < 0) continue;
    EntryLines& entry = lines[static_cast<std::size_t>(index)];
    const FileWarning place{piece.line, piece.column, {}};
    if (entry.first.line == 0) entry.first = place;
    entry.last = place;
    if (table.DecodeTable[static_cast<std::size_t>(index)].size() > 1) entry.encode = place;
  }
  if (reader.Failed()) return TableFileRead::kReadError;
  // As a script's: the entries after a 0x1A are lost, said where it stands.
  if (const auto& mark = reader.EndMarkMet(); mark && mark->bytesFollow) {
    found.push_back({mark->line, mark->column,
                     "a 0x1A byte ends the file here: the bytes after it are not read"});
  }
  CheckRepeatedEntries(table, lines, found);
  std::stable_sort(found.begin(), found.end(),
                   [](const FileWarning& a, const FileWarning& b) { return a.line < b.line; });
  if (std::all_of(table.DecodeTable.begin(), table.DecodeTable.end(),
                  [](const std::string& text) { return text.empty(); })) {
    found.push_back({0, 0, "the table holds no entries"});
  }
  if (warnings != nullptr) *warnings = std::move(found);
  return TableFileRead::kRead;
}

int LoadTableFile(CharTable& table, WindowLayer& window, std::vector<FileWarning>* warnings) {
  const std::optional<std::string> chosen = window.AskOpenFile({
      .title = "Select a 'TABLE' file to use.",
      .filter = "Table file|*.tbl",
      .initialDir = window.StartDir(),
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
         "' holds NUL bytes: is it a table? A zero byte ends the text of the entry it stands in.";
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

namespace {

// The table in `file` (named `path` in the Log) loaded as LoadTableFileFrom
// says; `file` is null when it could not be opened (errno says why).
// `holdsNul` tells, once the table is read, whether the file holds a NUL
// byte anywhere.
int LoadTableFrom(CharTable& table, WindowLayer& window, const std::string& path, std::FILE* file,
                  const std::function<bool()>& holdsNul, std::vector<FileWarning>* warnings) {
  if (warnings != nullptr) warnings->clear();
  // The new table is built aside, so a file that cannot be read leaves the
  // table in use untouched.
  CharTable loaded;
  std::vector<FileWarning> found;
  const TableFileRead read =
      file != nullptr ? ReadTableFile(file, loaded, &found) : TableFileRead::kReadError;
  // Why the open or the read failed, as the call that failed left it.
  const int error = errno != 0 ? errno : EIO;
  if (read != TableFileRead::kRead) {
    window.AppendLog("Error: Could not open TABLE file '" + path + "'.");
    if (read == TableFileRead::kUtf16) window.AppendLog(kUtf16Refused);
    if (read == TableFileRead::kReadError) window.AppendLog(ReasonLine(SystemReason(error)));
    return -1;
  }
  // Loaded all the same, each zero byte ending its entry's text; a file
  // picked by mistake (a cartridge image, whose 0x1A in "NES" 1A ends a
  // table file, a picture) is named by the warning.
  const bool binary = holdsNul();
  loaded.TablePath = path;
  table = std::move(loaded);

  window.AppendLog("Table file '" + table.TablePath + "' loaded successfully!");
  if (binary) window.AppendLog(BinaryTableLine(path));
  for (const FileWarning& warning : found) window.AppendLog(WarningLogLine(warning));
  if (warnings != nullptr) *warnings = std::move(found);
  return 0;
}

}  // namespace

int LoadTableFileFrom(CharTable& table, WindowLayer& window, const std::string& path,
                      std::vector<FileWarning>* warnings) {
  errno = 0;
  const UniqueFile file(OpenToRead(path));
  return LoadTableFrom(
      table, window, path, file.get(), [&] { return HoldsNulBytes(file.get()); }, warnings);
}

int LoadTableBytes(CharTable& table, WindowLayer& window, const std::string& name,
                   std::string_view bytes, std::vector<FileWarning>* warnings) {
  errno = 0;
  // A stream over the bytes, read as a file is (fmemopen takes no empty
  // buffer: an empty table reads as the empty file it is).
  const UniqueFile file(bytes.empty()
                            ? std::fopen("/dev/null", "rb")
                            : ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb"));
  return LoadTableFrom(
      table, window, name, file.get(),
      [&] { return !bytes.empty() && std::memchr(bytes.data(), 0, bytes.size()) != nullptr; },
      warnings);
}

}  // namespace h4
