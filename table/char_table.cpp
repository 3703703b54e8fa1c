#include "table/char_table.h"

#include <cerrno>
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

TableFileRead ReadTableFile(std::FILE* file, CharTable& table) {
  for (std::string& entry : table.DecodeTable) entry.clear();
  for (std::string& entry : table.EncodeTable) entry.clear();
  TextLineReader reader(file);
  if (reader.SkipByteOrderMark() == ByteOrderMark::kUtf16) return TableFileRead::kUtf16;
  TextPiece piece;
  while (reader.Next(piece)) ApplyTableLine(table, piece.text);
  return reader.Failed() ? TableFileRead::kReadError : TableFileRead::kRead;
}

int LoadTableFile(CharTable& table, WindowLayer& window, const std::string& StartDir) {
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
  return LoadTableFileFrom(table, window, *chosen);
}

int LoadTableFileFrom(CharTable& table, WindowLayer& window, const std::string& path) {
  // The new table is built aside, so a file that cannot be read leaves the
  // table in use untouched.
  errno = 0;
  const UniqueFile file(std::fopen(path.c_str(), "rb"));
  CharTable loaded;
  const TableFileRead read = file ? ReadTableFile(file.get(), loaded) : TableFileRead::kReadError;
  // Why the open or the read failed, as the call that failed left it.
  const int error = errno != 0 ? errno : EIO;
  if (read != TableFileRead::kRead) {
    window.AppendLog("Error: Could not open TABLE file '" + path + "'.");
    if (read == TableFileRead::kUtf16) window.AppendLog(kUtf16Refused);
    if (read == TableFileRead::kReadError) window.AppendLog(ReasonLine(SystemReason(error)));
    return -1;
  }
  loaded.TablePath = path;
  table = std::move(loaded);

  window.AppendLog("Table file '" + table.TablePath + "' loaded successfully!");
  return 0;
}

}  // namespace h4
