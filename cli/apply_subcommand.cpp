/*
 * Settles the whole command line first, then loads the image, patches it in memory and writes the
 * result, stopping at the first step that fails. One RomImage carries the bytes through the three
 * steps, and one CliWindow sends their messages to `err`. Nothing is written before the patch has
 * been applied.
 */
#include "cli/apply_subcommand.h"

#include "cli/arguments.h"
#include "cli/cli_window.h"
#include "cli/exit_code.h"
#include "cli/paths.h"
#include "common/output_target.h"
#include "patch/apply_patch.h"
#include "rom/rom_commands.h"
#include "rom/rom_image.h"

namespace h4 {

int RunApplySubcommand(const std::vector<std::string>& args, std::FILE*, std::FILE* err) {
  const ParsedArguments parsed = ParseArguments(args, {"-o"}, {"--header"});
  const auto usage = [&](const std::string& reason) {
    std::fprintf(err, "h4text-cli apply: %s\n", reason.c_str());
    return kExitUsage;
  };
  if (!parsed.arguments) return usage(parsed.error);
  const std::vector<std::string>& operands = parsed.arguments->operands;
  if (operands.size() < 2) return usage(operands.empty() ? "missing ROM" : "missing PATCH");
  if (operands.size() > 2) return usage("too many arguments");
  const auto output = parsed.arguments->options.find("-o");
  if (output == parsed.arguments->options.end()) return usage("missing -o OUT");
  const std::string& romPath = operands[0];
  const std::string& patchPath = operands[1];
  const std::string& outPath = output->second;
  if (SameExistingFile(outPath, romPath) || SameExistingFile(outPath, patchPath)) {
    return usage("OUT must not be the ROM or the PATCH file");
  }

  CliWindow window(err);
  // This must come before ApplyPatchFile, since the window answers a question at once from the
  // stored value.
  window.SetYesNoAnswer(parsed.arguments->HasFlag("--header"));
  RomImage rom;
  OpenRomFile(rom, window, FullPath(romPath), LoadedRecord::kSkip);
  // OpenRomFile's outcome is read from the image, while the two later steps return 0 on success.
  if (!IsRomLoaded(rom)) return kExitStepFailed;
  if (ApplyPatchFile(rom, window, FullPath(patchPath)) != 0) return kExitStepFailed;
  if (WriteRomFile(rom, window, FullPath(outPath)) != 0) return kExitStepFailed;
  return kExitSuccess;
}

}  // namespace h4
