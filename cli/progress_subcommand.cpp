#include "cli/progress_subcommand.h"

#include <cerrno>
#include <optional>

#include "app/session.h"
#include "cli/arguments.h"
#include "cli/build_subcommand.h"
#include "cli/cli_window.h"
#include "cli/exit_code.h"
#include "cli/paths.h"
#include "common/file_warning.h"
#include "common/reason_line.h"
#include "decode/decode_command.h"
#include "insert/line_encoder.h"
#include "rom/rom_commands.h"
#include "rom/rom_image.h"
#include "table/char_table.h"
#include "translation/translation_progress.h"

namespace h4 {

int RunProgressSubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const ParsedArguments parsed = ParseArguments(args, {}, {"--list"});
  // The Log goes to standard error: never into one of the files read.
  if (LogGoesIntoAnInput(err, args, parsed)) return kExitUsageUnsaid;
  if (!parsed.arguments) {
    WriteLine(err, "h4text-cli progress: " + parsed.error);
    return kExitUsage;
  }
  const std::vector<std::string>& operands = parsed.arguments->operands;
  // progress PROJECT: the project's scripts against its original.
  if (operands.size() == 1 && IsProjectFileName(operands[0])) {
    return RunProjectProgress(operands[0], parsed.arguments->HasFlag("--list"), out, err);
  }
  static constexpr const char* kMissing[] = {"missing ROM", "missing TABLE", "missing SCRIPT"};
  if (operands.size() < 3) {
    std::fprintf(err, "h4text-cli progress: %s\n", kMissing[operands.size()]);
    return kExitUsage;
  }
  const bool list = parsed.arguments->HasFlag("--list");
  // The count goes to standard output: not onto an input.
  if (const std::optional<int> refused = RefuseOutputOntoInputs(
          "progress", out, err,
          WorkInputs{operands[0], operands[1], {operands.begin() + 2, operands.end()}})) {
    return *refused;
  }

  CliWindow window(err);
  Session session;
  RomImage& rom = session.RomImage;
  CharTable& table = session.CharTable;
  // Only the image as it stands is measured: no record of the loaded bytes.
  OpenRomFile(rom, window, FullPath(operands[0]), LoadedRecord::kSkip);
  if (!IsRomLoaded(rom)) return kExitStepFailed;
  // An image that decode refuses holds no strings to count.
  if (!ReadyToDecode(rom, window)) return kExitStepFailed;
  if (LoadTableFileFrom(table, window, FullPath(operands[1])) != 0) return kExitStepFailed;
  const EncodeIndex& index = *session.Index();

  std::string text;
  TranslationProgress total;
  const bool several = operands.size() > 3;
  for (std::size_t i = 2; i < operands.size(); ++i) {
    const std::string& script = operands[i];
    errno = 0;
    const std::optional<TranslationProgress> progress =
        MeasureTranslationFile(ImageBytes(rom), index, FullPath(script), &table);
    if (!progress) {
      const int error = errno != 0 ? errno : EIO;
      WriteLine(err, "h4text-cli: could not read the script " + script + ".");
      WriteLine(err, ReasonLine(SystemReason(error)));
      return kExitStepFailed;
    }
    // Names and script lines shown as the Log shows them: no control
    // character reaches the terminal.
    const std::string shown = ShownText(script);
    if (several) text += shown + ": " + TranslationProgressText(*progress) + "\n";
    if (list) {
      for (const UntranslatedString& string : progress->untranslated) {
        text += shown + ":" + std::to_string(string.line) +
                ": not translated: " + ShownText(UntranslatedShownText(string)) + "\n";
      }
    }
    AddProgress(total, *progress);
  }
  text += TranslationProgressText(total) + "\n";
  return WriteToStandardOutput(text, "the progress", out, err);
}

}  // namespace h4
