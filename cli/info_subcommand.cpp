/*
 * Prints what identifies one cartridge image, given as the single operand. The report is gathered
 * in memory and written only once the image has loaded, so an earlier failure leaves `out`
 * untouched. A wrong command line gets its reason on `err` and kExitUsage; the caller adds the
 * usage text.
 */
#include "cli/info_subcommand.h"

#include <filesystem>

#include "cli/arguments.h"
#include "cli/cli_window.h"
#include "cli/exit_code.h"
#include "cli/paths.h"
#include "rom/image_identity.h"
#include "rom/rom_commands.h"
#include "rom/rom_image.h"

namespace h4 {

int RunInfoSubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const ParsedArguments parsed = ParseArguments(args, {});
  if (!parsed.arguments) {
    std::fprintf(err, "h4text-cli info: %s\n", parsed.error.c_str());
    return kExitUsage;
  }
  const std::vector<std::string>& operands = parsed.arguments->operands;
  if (operands.size() != 1) {
    std::fprintf(err, "h4text-cli info: %s\n",
                 operands.empty() ? "missing ROM" : "too many arguments");
    return kExitUsage;
  }
  CliWindow window(err);
  RomImage rom;
  OpenRomFile(rom, window, FullPath(operands[0]), LoadedRecord::kSkip);
  if (!IsRomLoaded(rom)) return kExitStepFailed;
  std::string text;
  const std::string name = std::filesystem::path(operands[0]).filename().string();
  for (const std::string& line : ImageIdentityLines(IdentifyImage(ImageBytes(rom)), name)) {
    text += line + "\n";
  }
  // The flush makes a full disk or a closed pipe show here, before success is returned.
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
    return kExitStepFailed;
  }
  return kExitSuccess;
}

}  // namespace h4
