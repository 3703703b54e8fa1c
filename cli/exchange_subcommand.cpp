/*
 * Moves strings between game scripts and a strings file in both directions: export reads the
 * scripts and writes the strings file, import reads one script and a strings file and writes a new
 * script. Both resolve their operands with ReadSources, load the image and table into a Session,
 * and hand the work to ExportStrings or ImportStrings through WorkOf. Inputs are held in memory
 * whole before the target is written. Reports go to `err`, with the closing summary line held back
 * until the save has succeeded.
 */
#include "cli/exchange_subcommand.h"

#include <cstdint>
#include <optional>
#include <span>

#include "app/project_file.h"
#include "app/session.h"
#include "app/strings_exchange_commands.h"
#include "cli/arguments.h"
#include "cli/build_subcommand.h"
#include "cli/cli_window.h"
#include "cli/exit_code.h"
#include "cli/paths.h"
#include "common/atomic_file.h"
#include "common/file_access.h"
#include "common/file_system.h"
#include "common/file_warning.h"
#include "common/output_target.h"
#include "common/reason_line.h"
#include "insert/line_encoder.h"
#include "po/po_file.h"
#include "rom/rom_commands.h"
#include "rom/rom_image.h"
#include "rom/save_lines.h"
#include "table/char_table.h"
#include "translation/script_strings.h"
#include "translation/string_exchange.h"

namespace h4 {

namespace {

// The whole file at `path`; nullopt after saying why it could not be read.
std::optional<std::string> ReadInput(const std::string& path, const char* what, std::FILE* err) {
  // The file is opened by its full path, while the message below names it as it was given.
  WholeFile file = ReadWholeFile(FullPath(path));
  if (file.Ok()) return std::move(file.bytes);
  std::fprintf(err, "h4text-cli: could not read the %s %s.\n%s\n", what, path.c_str(),
               ReasonLine(SystemReason(file.error)).c_str());
  return std::nullopt;
}

// Writes `bytes` to `path` as every output of the companion is written
// (never half written).
ReplaceResult WriteBytes(const std::string& path, const std::string& bytes) {
  return ReplaceFileContent(
      path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The same, false after saying why.
bool WriteOutput(const std::string& path, const std::string& bytes, const char* what,
                 std::FILE* err) {
  const ReplaceResult saved = WriteBytes(path, bytes);
  if (!saved.Ok()) {
    std::fprintf(err, "h4text-cli: could not write the %s %s.\n%s\n", what, path.c_str(),
                 ReasonLine(SystemReason(saved.error)).c_str());
    return false;
  }
  // Warnings about a save that succeeded are shown but still count as success.
  for (const std::string& line : SaveWarningLines(path, saved)) WriteLine(err, line);
  return true;
}

// The image and the table, loaded into `session` as decode loads them;
// false after their Log lines said why not.
bool LoadImageAndTable(const std::string& romPath, const std::string& tablePath, Session& session,
                       std::FILE* err) {
  // A window for this call is enough: it writes its lines to `err` as they come, and the results
  // stay in `session`.
  CliWindow window(err);
  OpenRomFile(session.RomImage, window, FullPath(romPath), LoadedRecord::kSkip);
  if (!IsRomLoaded(session.RomImage)) return false;
  return LoadTableFileFrom(session.CharTable, window, FullPath(tablePath)) == 0;
}

// The loaded image and table; the scripts' bytes are read in the table's
// encoding, as the insertion reads them.
ExchangeWork WorkOf(Session& session) {
  // The index is dereferenced untested, so call this only after LoadImageAndTable has returned
  // true for the same session.
  const EncodeIndex& index = *session.Index();
  return ExchangeWork{session.RomImage, session.CharTable, index, index.TableIsUtf8()};
}

// Each line of `report` on standard error.
void WriteReport(std::FILE* err, const std::vector<ExchangeLine>& report) {
  for (const ExchangeLine& line : report) WriteLine(err, ExchangeCompanionLine(line));
}

// What an export or an import reads: the image whose strings are the
// originals, the table, the scripts, and the name the PO header gives.
struct Sources {
  std::string rom;
  std::string table;
  std::vector<std::string> scripts;
  // The stem of the project file's name, or of the ROM's when the operands name the files
  // themselves.
  std::string name;
};

// ROM TABLE SCRIPT... from `operands` (at least `scripts` scripts), or a
// project's original, table and scripts when the first operand is a
// project file; nullopt after saying why not (`usage` for a wrong command
// line). `rest` receives the operands after them.
template <typename Usage>
std::optional<Sources> ReadSources(const std::vector<std::string>& operands, std::size_t scripts,
                                   std::size_t extra, std::vector<std::string>& rest,
                                   std::FILE* err, int& exit, Usage&& usage) {
  // `exit` is set only when nullopt is returned and `rest` only on success, so a caller must look
  // at the result before using either.
  Sources sources;
  std::size_t used = 0;
  if (!operands.empty() && IsProjectFileName(operands[0])) {
    const ProjectRead read = ReadProjectFile(operands[0]);
    // Warnings are written before the project is tested, so they appear even when reading it
    // failed.
    for (const std::string& line : read.warningLines) WriteLine(err, line);
    if (!read.project) {
      for (const std::string& line : read.errorLines) WriteLine(err, line);
      exit = kExitStepFailed;
      return std::nullopt;
    }
    // Both callers ask for one script, so too few scripts here means none at all.
    if (read.project->table.empty() || read.project->scripts.size() < scripts) {
      exit = usage(read.project->table.empty() ? "the project names no table"
                                               : "the project names no script");
      return std::nullopt;
    }
    sources = {read.project->base, read.project->table, read.project->scripts,
               FileStem(read.project->path)};
    used = 1;
  } else {
    static constexpr const char* kMissing[] = {"missing ROM", "missing TABLE", "missing SCRIPT",
                                               "missing FILE"};
    if (operands.size() < 2 + scripts + extra) {
      // Picks the first missing operand. Import needs four (scripts 1, extra 1): given ROM TABLE
      // SCRIPT, the count 3 is below 4 but not below 3, so the index is 3, "missing FILE". Export
      // given ROM TABLE gets 2, "missing SCRIPT".
      const std::size_t missing = operands.size() < 2             ? operands.size()
                                  : operands.size() < 2 + scripts ? 2
                                                                  : 3;
      exit = usage(kMissing[missing]);
      return std::nullopt;
    }
    // The last `extra` operands are kept back and all between TABLE and them are scripts. Export
    // with five operands has 5 - 0 - 2 = 3 scripts; import with four has 4 - 1 - 2 = 1, and `used`
    // becomes 3, leaving FILE. The check above keeps the subtraction from going below zero.
    const std::size_t count = operands.size() - extra - 2;
    sources = {operands[0], operands[1],
               std::vector<std::string>(operands.begin() + 2,
                                        operands.begin() + 2 + static_cast<std::ptrdiff_t>(count)),
               FileStem(operands[0])};
    used = 2 + count;
  }
  // After plain operands this holds exactly `extra` entries; after a project file it holds
  // whatever followed it, so the callers still have to check the count.
  rest.assign(operands.begin() + static_cast<std::ptrdiff_t>(std::min(used, operands.size())),
              operands.end());
  return sources;
}

}  // namespace

int RunExportSubcommand(const std::vector<std::string>& args, std::FILE*, std::FILE* err) {
  const auto usage = [&](const std::string& reason) {
    std::fprintf(err, "h4text-cli export: %s\n", reason.c_str());
    return kExitUsage;
  };
  const ParsedArguments parsed = ParseArguments(args, {"-o"});
  // The Log goes to standard error: never into one of the files read.
  if (LogGoesIntoAnInput(err, args, parsed)) return kExitUsageUnsaid;
  if (!parsed.arguments) return usage(parsed.error);
  std::vector<std::string> rest;
  int exit = kExitSuccess;
  const std::optional<Sources> sources =
      ReadSources(parsed.arguments->operands, 1, 0, rest, err, exit, usage);
  if (!sources) return exit;
  // Only the project form can fail here, since in the plain form whatever follows TABLE was taken
  // as a script.
  if (!rest.empty()) return usage("too many arguments");
  const auto output = parsed.arguments->options.find("-o");
  if (output == parsed.arguments->options.end()) return usage("missing -o FILE");
  const std::string& target = output->second;
  const std::optional<ExchangeFormat> format = ExchangeFormatOf(target);
  // Just the presence of a format is tested, before any image is loaded; ExportStrings is given
  // the file name itself.
  if (!format) return usage(ExchangeCompanionLine({ExchangeNote::kNotAStringsFile}));
  if (InputReplacedBy(target, OutputKind::kPatch,
                      WorkInputs{sources->rom, sources->table, sources->scripts})) {
    return usage("FILE must not be the ROM, the TABLE or a SCRIPT");
  }

  Session session;
  if (!LoadImageAndTable(sources->rom, sources->table, session, err)) return kExitStepFailed;
  std::vector<std::string> scripts;
  for (const std::string& path : sources->scripts) {
    std::optional<std::string> script = ReadInput(path, "script", err);
    // One unreadable script ends the export before anything is written, so the strings file never
    // covers part of the list.
    if (!script) return kExitStepFailed;
    scripts.push_back(std::move(*script));
  }
  // The views point into `scripts`, which must not change until ExportStrings has returned.
  const StringsExport made =
      ExportStrings(WorkOf(session), std::vector<std::string_view>(scripts.begin(), scripts.end()),
                    target, sources->name, GettextPoCodec());
  // Written before the result is tested, so the reasons for a failed export are shown too.
  WriteReport(err, made.report);
  if (!made.bytes) return kExitStepFailed;
  // WriteBytes is called directly, not WriteOutput, because a failure is told here as a report
  // line of the exchange.
  const ReplaceResult saved = WriteBytes(target, *made.bytes);
  if (!saved.Ok()) {
    WriteReport(
        err,
        {ExchangeLine{
            ExchangeNote::kNotWritten, target, 0, {}, ReasonLine(SystemReason(saved.error)), 0}});
    return kExitStepFailed;
  }
  for (const std::string& line : SaveWarningLines(target, saved)) WriteLine(err, line);
  WriteReport(err, {ExportedLine(made, target)});
  return kExitSuccess;
}

int RunImportSubcommand(const std::vector<std::string>& args, std::FILE*, std::FILE* err) {
  const auto usage = [&](const std::string& reason) {
    std::fprintf(err, "h4text-cli import: %s\n", reason.c_str());
    return kExitUsage;
  };
  const ParsedArguments parsed = ParseArguments(args, {"-o"});
  if (LogGoesIntoAnInput(err, args, parsed)) return kExitUsageUnsaid;
  if (!parsed.arguments) return usage(parsed.error);
  std::vector<std::string> rest;
  int exit = kExitSuccess;
  const std::optional<Sources> sources =
      ReadSources(parsed.arguments->operands, 1, 1, rest, err, exit, usage);
  if (!sources) return exit;
  // ReadSources ensures at least one script and this test at most one, so front() below is the
  // only script.
  if (sources->scripts.size() > 1) {
    return usage("a project of several scripts: name ROM TABLE SCRIPT instead");
  }
  if (rest.empty()) return usage("missing FILE");
  if (rest.size() > 1) return usage("too many arguments");
  const auto output = parsed.arguments->options.find("-o");
  if (output == parsed.arguments->options.end()) return usage("missing -o NEWSCRIPT");
  const std::string& scriptPath = sources->scripts.front();
  const std::string& rowsPath = rest.front();
  const std::string& target = output->second;
  const std::optional<ExchangeFormat> format = ExchangeFormatOf(rowsPath);
  if (!format) return usage(ExchangeCompanionLine({ExchangeNote::kNotAStringsFile}));
  // FILE stands in the scripts' place and SCRIPT is left out, so this check does not keep
  // NEWSCRIPT from being SCRIPT itself. That works because the script is read whole before the
  // target is replaced.
  if (InputReplacedBy(target, OutputKind::kScript,
                      WorkInputs{sources->rom, sources->table, {rowsPath}})) {
    return usage("NEWSCRIPT must not be the ROM, the TABLE or FILE");
  }

  Session session;
  if (!LoadImageAndTable(sources->rom, sources->table, session, err)) return kExitStepFailed;
  const std::optional<std::string> script = ReadInput(scriptPath, "script", err);
  if (!script) return kExitStepFailed;
  std::vector<ExchangeLine> report;
  const std::optional<std::string> rows = ReadStringsFile(FullPath(rowsPath), rowsPath, report);
  if (!rows) {
    WriteReport(err, report);
    return kExitStepFailed;
  }
  const StringsImport imported =
      ImportStrings(WorkOf(session), *script, rowsPath, *rows, GettextPoCodec());
  if (!imported.script) {
    WriteReport(err, imported.report);
    return kExitStepFailed;
  }
  // The rows not taken, then the new script, then the summary.
  std::vector<ExchangeLine> summary = imported.report;
  // The report's last line is taken as the summary, so ImportStrings must end the report of a
  // successful import with one; back() and pop_back() need a report that is not empty.
  const ExchangeLine done = summary.back();
  summary.pop_back();
  WriteReport(err, summary);
  // If the save fails, the summary is not shown, so it never announces a script that was not
  // written.
  if (!WriteOutput(target, *imported.script, "script", err)) return kExitStepFailed;
  WriteReport(err, {done});
  // Refused rows do not hold back the script: with one row refused, NEWSCRIPT is written and the
  // summary shown, yet the exit code is kExitStepFailed so that a calling program notices.
  return imported.refused == 0 ? kExitSuccess : kExitStepFailed;
}

}  // namespace h4
