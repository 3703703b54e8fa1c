// h4text-cli: runs the program's commands on files named on the command line.
// Each subcommand is one function; this file only picks it.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/decode_subcommand.h"
#include "cli/exit_code.h"
#include "cli/insert_subcommand.h"

namespace {

using SubcommandFunction = int (*)(const std::vector<std::string>& args, std::FILE* out,
                                   std::FILE* err);

struct Subcommand {
  std::string_view name;
  SubcommandFunction run;
};

constexpr Subcommand kSubcommands[] = {
    {"decode", h4::RunDecodeSubcommand},
    {"insert", h4::RunInsertSubcommand},
};

constexpr char kUsage[] =
    "Usage: h4text-cli decode ROM [TABLE] [-o SCRIPT]\n"
    "       h4text-cli insert ROM TABLE SCRIPT... [-o OUT]\n"
    "       h4text-cli --help\n";

constexpr char kHelp[] =
    "h4text-cli: the command-line companion of Halcyra 4: Miscellaneous Text Utility.\n"
    "It runs the program's own commands on the files you name. The lines the\n"
    "program's Log would show go to standard error, one per line.\n"
    "\n"
    "Usage:\n"
    "  h4text-cli decode ROM [TABLE] [-o SCRIPT]\n"
    "  h4text-cli insert ROM TABLE SCRIPT... [-o OUT]\n"
    "  h4text-cli --help\n"
    "\n"
    "Subcommands:\n"
    "  decode ROM [TABLE] [-o SCRIPT]\n"
    "      Loads the cartridge image ROM (an iNES .nes file) and, when given, the\n"
    "      character table TABLE (a .tbl file), and decodes the text bank into the\n"
    "      script template, byte for byte as Decode Text shows it in the window\n"
    "      (CR LF line ends). Without TABLE, and for codes the table has no text\n"
    "      for, each code shows as [$HH].\n"
    "      -o SCRIPT  write the template to the file SCRIPT, replacing it whole,\n"
    "                 instead of to standard output. SCRIPT must not be ROM or\n"
    "                 TABLE.\n"
    "  insert ROM TABLE SCRIPT... [-o OUT]\n"
    "      Loads the cartridge image ROM and the character table TABLE, and\n"
    "      inserts the script files SCRIPT... into the image in the order given,\n"
    "      as Insert TEXT data to ROM does: each text block is encoded through\n"
    "      the table and written from the script's .START-TEXT offset, and the\n"
    "      pointer list is rewritten. Only when every script got through is the\n"
    "      image written, as Save ROM file writes it (never left half written);\n"
    "      when a script fails, nothing is written and the exit code is 1.\n"
    "      -o OUT     write the image to the file OUT instead of back over ROM.\n"
    "                 OUT must not be TABLE or a SCRIPT.\n"
    "\n"
    "Options:\n"
    "  -h, --help    show this help and exit.\n"
    "  --            after a subcommand's name: every later argument is a file\n"
    "                name, even one that begins with \"-\".\n"
    "\n"
    "Exit codes:\n"
    "  0  success\n"
    "  1  a step failed; the line on standard error says why\n"
    "  2  wrong command line; a short usage text follows the reason\n"
    "\n"
    "Examples:\n"
    "  h4text-cli decode halcyra4.nes halcyra4.tbl -o script.txt\n"
    "  h4text-cli decode halcyra4.nes > raw-script.txt\n"
    "  h4text-cli insert halcyra4.nes halcyra4.tbl script.txt -o translated.nes\n";

bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "-h" || arg == "--help") return true;
  }
  return false;
}

int UsageError(const std::string& reason) {
  if (!reason.empty()) std::fprintf(stderr, "h4text-cli: %s\n", reason.c_str());
  std::fputs(kUsage, stderr);
  std::fputs("Run 'h4text-cli --help' for details.\n", stderr);
  return h4::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (WantsHelp(args)) {
    std::fputs(kHelp, stdout);
    return h4::kExitSuccess;
  }
  if (args.empty()) return UsageError("missing subcommand");
  for (const Subcommand& subcommand : kSubcommands) {
    if (args[0] != subcommand.name) continue;
    args.erase(args.begin());
    const int code = subcommand.run(args, stdout, stderr);
    return code == h4::kExitUsage ? UsageError("") : code;
  }
  return UsageError("unknown subcommand '" + args[0] + "'");
}
