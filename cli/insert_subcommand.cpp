#include "cli/insert_subcommand.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/session.h"
#include "cli/arguments.h"
#include "cli/cli_window.h"
#include "cli/exit_code.h"
#include "cli/paths.h"
#include "cli/preview_subcommand.h"
#include "common/file_access.h"
#include "common/file_warning.h"
#include "common/output_target.h"
#include "common/reason_line.h"
#include "insert/insert_command.h"
#include "insert/insert_failure.h"
#include "insert/line_encoder.h"
#include "insert/room_meter.h"
#include "patch/export_patch.h"
#include "rom/rom_commands.h"
#include "rom/rom_image.h"
#include "table/char_table.h"
#include "translation/glossary.h"
#include "translation/room_report.h"
#include "translation/translation_progress.h"

namespace h4 {

namespace {

void UsageError(std::FILE* err, const std::string& reason) {
  WriteLine(err, "h4text-cli insert: " + reason);
}

}  // namespace

int RunInsertSubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const ParsedArguments parsed = ParseArguments(
      args, {"-o", "--ips", "--bps", "--profile", "--glossary"}, {"--dry-run", "--strict"});
  // The Log goes to standard error: never into one of the files read.
  if (LogGoesIntoAnInput(err, args, parsed)) return kExitUsageUnsaid;
  if (!parsed.arguments) {
    UsageError(err, parsed.error);
    return kExitUsage;
  }
  const std::vector<std::string>& operands = parsed.arguments->operands;
  static constexpr const char* kMissing[] = {"missing ROM", "missing TABLE", "missing SCRIPT"};
  if (operands.size() < 3) {
    UsageError(err, kMissing[operands.size()]);
    return kExitUsage;
  }
  const std::string& romPath = operands[0];
  const std::string& tablePath = operands[1];
  const std::vector<std::string> scripts(operands.begin() + 2, operands.end());
  const auto& options = parsed.arguments->options;
  const auto output = options.find("-o");
  const std::optional<std::string> outPath =
      output == options.end() ? std::nullopt : std::optional<std::string>(output->second);
  const auto ips = options.find("--ips");
  const auto bps = options.find("--bps");
  if (ips != options.end() && bps != options.end()) {
    UsageError(err, "--ips and --bps cannot be used together");
    return kExitUsage;
  }
  const bool bpsPatch = bps != options.end();
  const auto patchOption = bpsPatch ? bps : ips;
  const std::optional<std::string> patchPath =
      patchOption == options.end() ? std::nullopt : std::optional<std::string>(patchOption->second);
  const bool dryRun = parsed.arguments->HasFlag("--dry-run");
  const bool strict = parsed.arguments->HasFlag("--strict");
  if (outPath && patchPath) {
    UsageError(err, bpsPatch ? "-o and --bps cannot be used together"
                             : "-o and --ips cannot be used together");
    return kExitUsage;
  }
  // Writing the image over the table or a script would destroy it; so would
  // writing the patch over any input, the image included. The window's save
  // dialogs refuse the same targets.
  const WorkInputs inputs{romPath, tablePath, scripts};
  if (outPath && InputReplacedBy(*outPath, OutputKind::kImage, inputs)) {
    UsageError(err, "OUT must not be the TABLE or a SCRIPT file");
    return kExitUsage;
  }
  if (patchPath) {
    if (InputReplacedBy(*patchPath, OutputKind::kPatch, inputs)) {
      UsageError(err, "PATCH must not be the ROM, TABLE or a SCRIPT file");
      return kExitUsage;
    }
  }

  // Without -o or a patch the image goes back over ROM: not when ROM is the
  // table or a script given again.
  if (!outPath && !patchPath && !dryRun && InputReplacedBySavingRom(inputs)) {
    UsageError(err, "ROM must not be the TABLE or a SCRIPT file: the image is saved over ROM");
    return kExitUsage;
  }
  // The room report goes to standard output: not onto an input.
  if (dryRun) {
    if (const std::optional<int> refused = RefuseOutputOntoInputs("insert", out, err, inputs)) {
      return *refused;
    }
  }

  // With a preview profile, what does not fit the game's box is warned of.
  std::optional<PreviewProfile> profile;
  if (const auto given = options.find("--profile"); given != options.end()) {
    profile = LoadPreviewProfile(given->second, err);
    if (!profile) return kExitStepFailed;
  }
  // With a glossary, a translation that lacks a term's agreed form is.
  std::optional<std::vector<GlossaryTerm>> glossary;
  if (const auto given = options.find("--glossary"); given != options.end()) {
    std::string errorLine;
    glossary = ReadGlossaryFile(FullPath(given->second), errorLine);
    if (!glossary) {
      WriteLine(err, errorLine);
      return kExitStepFailed;
    }
  }

  CliWindow window(err);
  Session session;
  RomImage& rom = session.RomImage;
  CharTable& table = session.CharTable;

  // Only a patch and the room report look at the file as it was loaded.
  // (and the glossary, whose strings count from the file as loaded).
  OpenRomFile(rom, window, FullPath(romPath),
              patchPath || dryRun || glossary ? LoadedRecord::kRecord : LoadedRecord::kSkip);
  if (!IsRomLoaded(rom)) return kExitStepFailed;

  std::vector<FileWarning> tableWarnings;
  if (LoadTableFileFrom(table, window, FullPath(tablePath), &tableWarnings) != 0) {
    return kExitStepFailed;
  }

  // The dry run reads each script twice, to insert and to measure it: one
  // that gives its bytes only once (a pipe, a terminal) is read once here.
  std::vector<ScriptSource> sources;
  sources.reserve(scripts.size());
  for (const std::string& script : scripts) {
    ScriptSource& source = sources.emplace_back(ScriptSource{FullPath(script), std::nullopt});
    struct stat st {};
    if (dryRun && ::stat(source.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      if (WholeFile read = ReadWholeFile(source.path); read.Ok()) {
        source.text = std::move(read.bytes);
      }
    }
  }
  const InsertOutcome run = InsertTextSources(rom, table, session.PtrListOffset, window, sources);
  const int inserted = run.result;
  std::vector<InsertFileReport> reports = run.reports;
  if (profile) {
    const TextPreview preview(*profile, table, ImageBytes(rom));
    AddFitWarningsOfSources(reports, sources, preview, EncodeIndex(table));
  }
  if (glossary && !glossary->empty()) {
    const EncodeIndex index(table);
    const std::optional<std::vector<std::uint8_t>> loaded = LoadedImageBytes(rom);
    for (std::size_t i = 0; i < reports.size() && loaded; ++i) {
      std::optional<std::string> text = sources[i].text;
      if (!text) {
        WholeFile read = ReadWholeFile(sources[i].path);
        if (read.Ok()) text = std::move(read.bytes);
      }
      if (text) {
        AddGlossaryWarnings(reports[i], *loaded, *text, *glossary, table, index,
                            index.TableIsUtf8());
      }
    }
  }
  // Where each warning the Log told of is, and where the failure is, in the
  // form editors read, after the Log's lines.
  std::size_t warnings = tableWarnings.size();
  for (const FileWarning& warning : tableWarnings) {
    WriteLine(err, WarningEditorLine(tablePath, warning));
  }
  for (std::size_t i = 0; i < reports.size(); ++i) {
    if (!reports[i].inserted) continue;
    warnings += reports[i].warnings.size();
    for (const InsertWarning& warning : reports[i].warnings) {
      WriteLine(err, WarningEditorLine(scripts[i], warning));
    }
  }
  if (inserted != 0 && !reports.empty() && reports.back().failure) {
    const std::string& script = scripts[reports.size() - 1];
    WriteLine(err, FailureLine(script, *reports.back().failure));
    // What the failed file would also have done, after its error as in the Log.
    for (const InsertWarning& warning : LoggedWarnings(reports.back())) {
      WriteLine(err, WarningEditorLine(script, warning));
    }
  }
  // With --strict a warning fails the run like an error: nothing is written.
  // Every Warning line of the Log counts, the image's own among them (one
  // without a signature), not only those given a place above.
  warnings = std::max(warnings, window.WarningLines());
  const bool refused = strict && inserted == 0 && warnings > 0;
  if (refused) {
    std::fprintf(err, "h4text-cli: --strict: %zu %s; nothing was written.\n", warnings,
                 warnings == 1 ? "warning counts as an error" : "warnings count as errors");
  }
  std::fflush(err);

  if (dryRun) {
    std::string text;
    // The room report compares the strings with the image as loaded.
    const std::optional<std::vector<std::uint8_t>> loaded = LoadedImageBytes(rom);
    if (!loaded) {
      std::fprintf(err, "%s\n%s\n", kLoadedBytesLost, kLoadedBytesLostHint);
      return kExitStepFailed;
    }
    const EncodeIndex& index = *session.Index();
    for (std::size_t i = 0; i < reports.size(); ++i) {
      if (i > 0) text += "\n";
      std::optional<TranslationProgress> progress;
      if (reports[i].opened) {
        progress = sources[i].text ? MeasureTranslation(*loaded, index, *sources[i].text)
                                   : MeasureTranslationFile(*loaded, index, sources[i].path);
      }
      text += FormatRoomReport(ShownText(scripts[i]), reports[i],
                               CountEmptiedStrings(*loaded, reports[i]),
                               progress ? &*progress : nullptr);
    }
    if (WriteToStandardOutput(text, "the room report", out, err) != kExitSuccess) {
      return kExitStepFailed;
    }
    return inserted == 0 && !refused ? kExitSuccess : kExitStepFailed;
  }
  if (inserted != 0 || refused) return kExitStepFailed;

  if (patchPath) {
    // The patch and its checksums file as Export IPS/BPS patch writes them;
    // its failure lines are the window's.
    const std::optional<PatchFiles> files =
        PatchToSave(rom, window, *patchPath, bpsPatch ? PatchFormat::kBps : PatchFormat::kIps);
    if (!files) return kExitStepFailed;
    const PatchWriteResult written = WritePatchFiles(*patchPath, *files);
    for (const std::string& line : written.lines) WriteLine(err, line);
    if (!written.written) return kExitStepFailed;
    return kExitSuccess;
  }

  // -o writes the image there, the cartridge file staying as it was.
  if (WriteRomFile(rom, window, outPath ? FullPath(*outPath) : rom.RomPath) != 0) {
    return kExitStepFailed;
  }
  return kExitSuccess;
}

}  // namespace h4
