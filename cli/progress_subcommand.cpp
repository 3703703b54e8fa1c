#include "cli/progress_subcommand.h"

#include <cerrno>
#include <optional>

#include "cli/arguments.h"
#include "cli/cli_window.h"
#include "cli/exit_code.h"
#include "cli/paths.h"
#include "common/reason_line.h"
#include "insert/line_encoder.h"
#include "rom/rom_commands.h"
#include "rom/rom_image.h"
#include "table/char_table.h"
#include "translation/translation_progress.h"

namespace h4 {

int RunProgressSubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const ParsedArguments parsed = ParseArguments(args, {}, {"--list"});
  if (!parsed.arguments) {
    std::fprintf(err, "h4text-cli progress: %s\n", parsed.error.c_str());
    return kExitUsage;
  }
  const std::vector<std::string>& operands = parsed.arguments->operands;
  static constexpr const char* kMissing[] = {"missing ROM", "missing TABLE", "missing SCRIPT"};
  if (operands.size() < 3) {
    std::fprintf(err, "h4text-cli progress: %s\n", kMissing[operands.size()]);
    return kExitUsage;
  }
  const bool list = parsed.arguments->HasFlag("--list");

  CliWindow window(err);
  RomImage rom;
  CharTable table;
  // Only the image as it stands is measured: no record of the loaded bytes.
  OpenRomFile(rom, window, FullPath(operands[0]), LoadedRecord::kSkip);
  if (!IsRomLoaded(rom)) return kExitStepFailed;
  if (LoadTableFileFrom(table, window, FullPath(operands[1])) != 0) return kExitStepFailed;
  const EncodeIndex index(table);

  std::string text;
  TranslationProgress total;
  const bool several = operands.size() > 3;
  for (std::size_t i = 2; i < operands.size(); ++i) {
    const std::string& script = operands[i];
    errno = 0;
    const std::optional<TranslationProgress> progress =
        MeasureTranslationFile(ImageBytes(rom), index, FullPath(script));
    if (!progress) {
      const int error = errno != 0 ? errno : EIO;
      std::fprintf(err, "h4text-cli: could not read the script %s.\n%s\n", script.c_str(),
                   ReasonLine(SystemReason(error)).c_str());
      return kExitStepFailed;
    }
    if (several) text += script + ": " + TranslationProgressText(*progress) + "\n";
    if (list) {
      for (const UntranslatedString& string : progress->untranslated) {
        text += script + ":" + std::to_string(string.line) +
                ": not translated: " + (string.firstText.empty() ? "(empty)" : string.firstText) +
                "\n";
      }
    }
    AddProgress(total, *progress);
  }
  text += TranslationProgressText(total) + "\n";
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
    return kExitStepFailed;
  }
  return kExitSuccess;
}

}  // namespace h4
