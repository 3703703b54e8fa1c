#include "cli/decode_subcommand.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

#include "app/save_text_data.h"
#include "app/session.h"
#include "cli/arguments.h"
#include "cli/cli_window.h"
#include "cli/exit_code.h"
#include "cli/paths.h"
#include "common/atomic_file.h"
#include "common/output_target.h"
#include "common/reason_line.h"
#include "decode/decode_command.h"
#include "rom/rom_commands.h"
#include "rom/rom_image.h"
#include "rom/save_lines.h"
#include "table/char_table.h"
#include "translation/filled_decode_command.h"

namespace h4 {

namespace {

void UsageError(std::FILE* err, const std::string& reason) {
  WriteLine(err, "h4text-cli decode: " + reason);
}

}  // namespace

int RunDecodeSubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const ParsedArguments parsed = ParseArguments(args, {"-o"}, {"--filled"});
  // The Log goes to standard error: never into one of the files read.
  if (LogGoesIntoAnInput(err, args, parsed)) return kExitUsageUnsaid;
  if (!parsed.arguments) {
    UsageError(err, parsed.error);
    return kExitUsage;
  }
  const std::vector<std::string>& operands = parsed.arguments->operands;
  if (operands.empty()) {
    UsageError(err, "missing ROM");
    return kExitUsage;
  }
  if (operands.size() > 2) {
    UsageError(err, "too many arguments");
    return kExitUsage;
  }
  const bool filled = parsed.arguments->HasFlag("--filled");
  // The pre-filled text comes from the table; without one every code would
  // stand as [$HH], which is a template of no use for translating.
  if (filled && operands.size() < 2) {
    UsageError(err, "--filled needs the TABLE");
    return kExitUsage;
  }
  const std::string& romPath = operands[0];
  const std::string* tablePath = operands.size() == 2 ? &operands[1] : nullptr;
  const auto output = parsed.arguments->options.find("-o");
  const std::string* scriptPath =
      output == parsed.arguments->options.end() ? nullptr : &output->second;
  // Writing the script over one of the inputs would destroy it.
  if (scriptPath != nullptr &&
      InputReplacedBy(*scriptPath, OutputKind::kScript,
                      WorkInputs{romPath, tablePath != nullptr ? *tablePath : std::string(), {}})) {
    UsageError(err, "SCRIPT must not be the ROM or TABLE file");
    return kExitUsage;
  }
  // So would writing it into standard output redirected onto one of them.
  if (scriptPath == nullptr) {
    if (const std::optional<int> refused = RefuseOutputOntoInputs(
            "decode", out, err,
            WorkInputs{romPath, tablePath != nullptr ? *tablePath : std::string(), {}})) {
      return *refused;
    }
  }

  CliWindow window(err);
  Session session;
  RomImage& rom = session.RomImage;
  CharTable& table = session.CharTable;

  // Decoding changes nothing: no patch is made against the loaded bytes.
  OpenRomFile(rom, window, FullPath(romPath), LoadedRecord::kSkip);
  if (!IsRomLoaded(rom)) return kExitStepFailed;

  if (tablePath != nullptr && LoadTableFileFrom(table, window, FullPath(*tablePath)) != 0) {
    return kExitStepFailed;
  }

  const std::optional<std::string> decoded =
      filled ? DecodeFilledTextCommand(rom, table, window) : DecodeTextCommand(rom, table, window);
  if (!decoded) return kExitStepFailed;
  const std::string& script = *decoded;

  if (scriptPath == nullptr) {
    return WriteToStandardOutput(script, "the script", out, err);
  }
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(script.data()),
                                            script.size());
  const ReplaceResult saved = ReplaceFileContent(*scriptPath, bytes);
  if (!saved.Ok()) {
    for (const std::string& line : TextNotWrittenLines(*scriptPath, saved)) {
      WriteLine(err, line);
    }
    return kExitStepFailed;
  }
  for (const std::string& line : SaveWarningLines(*scriptPath, saved)) {
    WriteLine(err, line);
  }
  return kExitSuccess;
}

}  // namespace h4
