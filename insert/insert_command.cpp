/*
 * Runs the insertion commands: each entry point first makes sure that an image and a table are
 * there, then hands scripts to the inserter and gathers its reports in one InsertOutcome. Chosen
 * files, whether from the dialog or from the caller, become ScriptSource items for
 * InsertChosenFiles, which shares one encode index, one set of buffers and one record of earlier
 * strings among them. The view's text goes to the inserter directly, as a single script. An
 * outcome starts at -1, so an early return reports failure without setting it, and PtrListOffset
 * goes by reference, so that a file can leave its value to the next.
 */
#include "insert/insert_command.h"

#include "common/program.h"
#include "insert/earlier_strings.h"
#include "insert/line_encoder.h"
#include "insert/script_inserter.h"

namespace h4 {

namespace {

constexpr char kNoInputFile[] = "Error: No INPUT file loaded! Must load an INPUT script file.";

// Steps 1 and 2 of Insert TEXT data to ROM: an image, and a table.
int ReadyToInsert(RomImage& rom, CharTable& table, WindowLayer& window) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kRomNotLoaded);
    return -1;
  }
  // A table that is there already is used as it stands: the short circuit keeps LoadTableFile from
  // running.
  if (table.TablePath.empty() && LoadTableFile(table, window) != 0) return -1;
  return 0;
}

std::vector<ScriptSource> FromFiles(const std::vector<std::string>& paths) {
  std::vector<ScriptSource> sources;
  sources.reserve(paths.size());
  for (const std::string& path : paths) sources.push_back({path, std::nullopt});
  return sources;
}

// Steps 4 and 5: the chosen files, in order, until one fails.
int InsertChosenFiles(RomImage& rom, const CharTable& table,
                      std::optional<std::int32_t>& PtrListOffset, WindowLayer& window,
                      const std::vector<ScriptSource>& sources,
                      std::vector<InsertFileReport>& reports) {
  // Built from the table as ReadyToInsert left it, which may have loaded it only a moment ago, so
  // this cannot come before that call.
  const EncodeIndex index(table);
  // The strings of the files inserted so far, for each file's pointer slots.
  EarlierStrings earlier;
  // One working storage for every file, not one each.
  InsertBuffers buffers;
  reports.reserve(sources.size());
  for (const ScriptSource& source : sources) {
    // The report joins the list before the insertion runs, so a file that fails still leaves its
    // report, as the last one.
    InsertFileReport& report = reports.emplace_back();
    // The test is whether bytes were given, not whether there are any: an empty text is inserted
    // as it is, and its path is not read.
    const int inserted = source.text
                             ? InsertScriptText(rom, index, PtrListOffset, source.path,
                                                *source.text, window, report, &earlier, &buffers)
                             : InsertScriptFile(rom, index, PtrListOffset, source.path, window,
                                                report, &earlier, &buffers);
    if (inserted != 0) return -1;
    // No file asks after the last one, so its strings are not recorded. Addresses are compared
    // because the same path may be listed twice; `source` must therefore stay a reference into
    // `sources`.
    if (&source != &sources.back()) earlier.Add(report);
  }
  window.AppendLog(kProcessCompleted);
  return 0;
}

}  // namespace

InsertOutcome InsertTextCommand(RomImage& rom, CharTable& table,
                                std::optional<std::int32_t>& PtrListOffset, WindowLayer& window) {
  InsertOutcome run;
  if (ReadyToInsert(rom, table, window) != 0) return run;

  // The open dialog is shared with the other commands; its file name is left
  // as its last use left it.
  const std::optional<std::vector<std::string>> chosen = window.AskOpenFiles({
      .title = "Select the '*.TXT' file(s) to insert.",
      .filter = "Script Text file(s)|*.txt",
      .initialDir = window.StartDir(),
      .fileName = std::nullopt,
  });
  if (!chosen) {
    window.AppendLog(kNoInputFile);
    return run;
  }
  run.result =
      InsertChosenFiles(rom, table, PtrListOffset, window, FromFiles(*chosen), run.reports);
  return run;
}

InsertOutcome InsertTextFiles(RomImage& rom, CharTable& table,
                              std::optional<std::int32_t>& PtrListOffset, WindowLayer& window,
                              const std::vector<std::string>& paths) {
  return InsertTextSources(rom, table, PtrListOffset, window, FromFiles(paths));
}

InsertOutcome InsertTextSources(RomImage& rom, CharTable& table,
                                std::optional<std::int32_t>& PtrListOffset, WindowLayer& window,
                                const std::vector<ScriptSource>& sources) {
  InsertOutcome run;
  if (ReadyToInsert(rom, table, window) != 0) return run;
  // Caught here because InsertChosenFiles would take an empty list as a success, logging the
  // completed line and returning 0.
  if (sources.empty()) {
    window.AppendLog(kNoInputFile);
    return run;
  }
  run.result = InsertChosenFiles(rom, table, PtrListOffset, window, sources, run.reports);
  return run;
}

InsertOutcome InsertViewTextCommand(RomImage& rom, CharTable& table,
                                    std::optional<std::int32_t>& PtrListOffset, WindowLayer& window,
                                    const std::string& name, const TextViewBytes& text) {
  InsertOutcome run;
  if (ReadyToInsert(rom, table, window) != 0) return run;
  if (!text) {
    window.AppendLog(TextNotSingleByteLine(text));
    return run;
  }

  const EncodeIndex index(table);
  InsertFileReport& report = run.reports.emplace_back();
  // A single script has no files before it, so no earlier strings or shared buffers are passed.
  if (InsertScriptText(rom, index, PtrListOffset, name.empty() ? kTextViewName : name, *text,
                       window, report) != 0) {
    // The result is still -1 here, and the report with the failure goes back with it.
    return run;
  }
  window.AppendLog(kProcessCompleted);
  run.result = 0;
  return run;
}

}  // namespace h4
