#include "cli/insert_subcommand.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "cli/arguments.h"
#include "cli/cli_window.h"
#include "cli/exit_code.h"
#include "insert/insert_command.h"
#include "rom/rom_commands.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

namespace {

void UsageError(std::FILE* err, const std::string& reason) {
  std::fprintf(err, "h4text-cli insert: %s\n", reason.c_str());
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

std::string FullPath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.string();
}

}  // namespace

int RunInsertSubcommand(const std::vector<std::string>& args, std::FILE*, std::FILE* err) {
  const ParsedArguments parsed = ParseArguments(args, {"-o"});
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
  const auto output = parsed.arguments->options.find("-o");
  const std::optional<std::string> outPath = output == parsed.arguments->options.end()
                                                 ? std::nullopt
                                                 : std::optional<std::string>(output->second);
  // Writing the image over the table or a script would destroy it.
  if (outPath) {
    bool overInput = SameFile(*outPath, tablePath);
    for (const std::string& script : scripts) overInput = overInput || SameFile(*outPath, script);
    if (overInput) {
      UsageError(err, "OUT must not be the TABLE or a SCRIPT file");
      return kExitUsage;
    }
  }

  CliWindow window(err);
  RomImage rom;
  CharTable table;
  std::optional<std::int32_t> PtrListOffset;

  window.AddFileAnswer(romPath);
  OpenRomFileCommand(rom, window, window.StartDir());
  if (!IsRomLoaded(rom)) return kExitStepFailed;

  window.AddFileAnswer(tablePath);
  if (LoadTableFile(table, window, window.StartDir()) != 0) return kExitStepFailed;

  window.AddFilesAnswer(scripts);
  std::vector<InsertFileReport> reports;
  if (InsertTextCommand(rom, table, PtrListOffset, window, window.StartDir(), reports) != 0) {
    return kExitStepFailed;
  }

  if (outPath) rom.RomPath = FullPath(*outPath);
  if (SaveRomFile(rom, window) != 0) return kExitStepFailed;
  return kExitSuccess;
}

}  // namespace h4
