#include "insert/insert_command.h"

#include "common/program.h"
#include "insert/line_encoder.h"
#include "insert/script_inserter.h"

namespace h4 {

void InsertTextCommand(RomImage& rom, CharTable& table, std::optional<std::int32_t>& PtrListOffset,
                       WindowLayer& window, const std::string& StartDir) {
  std::vector<InsertFileReport> reports;
  // Every outcome is in the Log.
  static_cast<void>(InsertTextCommand(rom, table, PtrListOffset, window, StartDir, reports));
}

int InsertTextCommand(RomImage& rom, CharTable& table, std::optional<std::int32_t>& PtrListOffset,
                      WindowLayer& window, const std::string& StartDir,
                      std::vector<InsertFileReport>& reports) {
  reports.clear();
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kRomNotLoaded);
    return -1;
  }
  if (table.TablePath.empty() && LoadTableFile(table, window, StartDir) != 0) return -1;

  // The open dialog is shared with the other commands; its file name is left
  // as its last use left it.
  const std::optional<std::vector<std::string>> chosen = window.AskOpenFiles({
      .title = "Select the '*.TXT' file(s) to insert.",
      .filter = "Script Text file(s)|*.txt",
      .initialDir = StartDir,
      .fileName = std::nullopt,
  });
  if (!chosen) {
    window.AppendLog("Error: No INPUT file loaded! Must load an INPUT script file.");
    return -1;
  }

  const EncodeIndex index(table);
  for (const std::string& path : *chosen) {
    InsertFileReport& report = reports.emplace_back();
    if (InsertScriptFile(rom, index, PtrListOffset, path, window, report) != 0) return -1;
  }
  window.AppendLog(kProcessCompleted);
  return 0;
}

int InsertViewTextCommand(RomImage& rom, CharTable& table,
                          std::optional<std::int32_t>& PtrListOffset, WindowLayer& window,
                          const std::string& StartDir, const std::string& name,
                          const std::optional<std::string>& text, InsertFileReport& report) {
  report = InsertFileReport{};
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kRomNotLoaded);
    return -1;
  }
  if (table.TablePath.empty() && LoadTableFile(table, window, StartDir) != 0) return -1;
  if (!text) {
    window.AppendLog("Error: TEXT data holds a character that is not a single byte.");
    return -1;
  }

  const EncodeIndex index(table);
  if (InsertScriptText(rom, index, PtrListOffset, name.empty() ? kTextViewName : name, *text,
                       window, report) != 0) {
    return -1;
  }
  window.AppendLog(kProcessCompleted);
  return 0;
}

}  // namespace h4
