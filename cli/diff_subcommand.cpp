/*
 * Loads two images and a table, compares the images' strings and writes the list to standard
 * output. The second image is either opened like the first or built by applying a patch to the
 * first, so ROM_A has to be loaded before ROM_B is looked at. From there both kinds of ROM_B take
 * the same path: the size check, then the comparison. Messages go to `err`, apart from the list.
 */
#include "cli/diff_subcommand.h"

#include <cstdint>
#include <span>

#include "cli/arguments.h"
#include "cli/cli_window.h"
#include "cli/exit_code.h"
#include "cli/paths.h"
#include "common/file_access.h"
#include "common/output_target.h"
#include "decode/script_template.h"
#include "patch/patch_reader.h"
#include "rom/rom_commands.h"
#include "rom/rom_image.h"
#include "table/char_table.h"
#include "translation/image_diff.h"

namespace h4 {

int RunDiffSubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const auto usage = [&](const std::string& reason) {
    std::fprintf(err, "h4text-cli diff: %s\n", reason.c_str());
    return kExitUsage;
  };
  const ParsedArguments parsed = ParseArguments(args, {}, {"--csv"});
  // The Log goes to standard error: never into one of the files read.
  if (LogGoesIntoAnInput(err, args, parsed)) return kExitUsageUnsaid;
  if (!parsed.arguments) return usage(parsed.error);
  const std::vector<std::string>& operands = parsed.arguments->operands;
  static constexpr const char* kMissing[] = {"missing ROM_A", "missing ROM_B", "missing TABLE"};
  // The operand count is the index of the first one missing: with ROM_A alone it is 1, "missing
  // ROM_B". The test keeps the index within 0 to 2.
  if (operands.size() < 3) return usage(kMissing[operands.size()]);
  if (operands.size() > 3) return usage("too many arguments");
  // The list goes to standard output: not onto an input.
  if (const std::optional<int> refused = RefuseOutputOntoInputs(
          "diff", out, err, WorkInputs{operands[0], operands[2], {operands[1]}})) {
    return *refused;
  }

  CliWindow window(err);
  RomImage before;
  RomImage after;
  CharTable table;
  OpenRomFile(before, window, FullPath(operands[0]), LoadedRecord::kSkip);
  if (!IsRomLoaded(before)) return kExitStepFailed;

  // ROM_B may be a patch (told by its first bytes, as Apply patch tells
  // them): it is applied to a copy of ROM_A in memory.
  const WholeFile second = ReadWholeFile(FullPath(operands[1]));
  // This is a view into `second`, which must stay alive and unchanged while the patch is read.
  const auto bytes =
      std::span(reinterpret_cast<const std::uint8_t*>(second.bytes.data()), second.bytes.size());
  // A ROM_B that cannot be read takes the else branch too, so the failure is told by OpenRomFile
  // through the window.
  if (second.Ok() && (second.bytes.starts_with("PATCH") || second.bytes.starts_with("BPS1"))) {
    PatchedImage patched = ReadPatch(ImageBytes(before), bytes, FullPath(operands[1]));
    if (!patched.bytes) {
      // ReadPatch is given no window, so its error lines have to be passed on here.
      for (const std::string& line : patched.errorLines) window.AppendLog(line);
      return kExitStepFailed;
    }
    after = LoadedRomImage(std::move(*patched.bytes), FullPath(operands[1]));
  } else {
    OpenRomFile(after, window, FullPath(operands[1]), LoadedRecord::kSkip);
    if (!IsRomLoaded(after)) return kExitStepFailed;
  }
  // Both images must pass before CompareImageStrings reads them, a patched one included.
  for (const auto& [rom, path] :
       {std::pair{&before, operands[0]}, std::pair{&after, operands[1]}}) {
    if (!HoldsTextBank(*rom)) {
      std::fprintf(err, "h4text-cli: %s is too small to hold the text bank.\n", path.c_str());
      return kExitStepFailed;
    }
  }
  if (LoadTableFileFrom(table, window, FullPath(operands[2])) != 0) return kExitStepFailed;

  const ImageComparison comparison = CompareImageStrings(before, after, table);
  const std::string text = parsed.arguments->HasFlag("--csv") ? StringChangesTable(comparison)
                                                              : StringChangesText(comparison);
  if (WriteToStandardOutput(text, "the comparison", out, err) != 0) return kExitStepFailed;
  return kExitSuccess;
}

}  // namespace h4
