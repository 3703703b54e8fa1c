/*
 * Turns the window program's arguments into one WindowCommandLine and supplies the texts for help
 * and version. Reading goes from left to right and stops at the first help, version or unknown
 * option, so the earliest of these decides the action, while files gathered before it stay in the
 * result. Options meant for Qt are recognised here just to be skipped, so that they are neither
 * refused nor taken for files.
 */
#include "ui/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/program.h"

namespace h4 {

namespace {

// Qt's options that take a value ("-platform offscreen"); other options of
// Qt's ("-reverse") take none.
constexpr std::array<std::string_view, 9> kQtOptionsWithValue = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin",         "-qmljsdebugger",
    "-style",    "-stylesheet",         "-display",       "-qwindowgeometry"};
constexpr std::array<std::string_view, 4> kQtOptions = {"-reverse", "-session", "-nograb",
                                                        "-dograb"};

}  // namespace

WindowCommandLine ReadWindowCommandLine(const std::vector<std::string>& args) {
  WindowCommandLine line;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument and a lone "-" count as files, and after "--" so does everything: {"--",
    // "-h"} gives kStart with the one file "-h".
    if (!options || arg.empty() || arg[0] != '-' || arg == "-") {
      line.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options = false;
    } else if (arg == "--help" || arg == "-h") {
      line.action = WindowCommandLine::Action::kHelp;
      return line;
    } else if (arg == "--version") {
      line.action = WindowCommandLine::Action::kVersion;
      return line;
    } else if (std::find(kQtOptionsWithValue.begin(), kQtOptionsWithValue.end(), arg) !=
               kQtOptionsWithValue.end()) {
      // Skips the option's value as well: in {"-platform", "offscreen", "a.nes"} only "a.nes"
      // becomes a file. With the value missing, i passes the end and the loop finishes.
      ++i;
    } else if (std::find(kQtOptions.begin(), kQtOptions.end(), arg) == kQtOptions.end()) {
      line.action = WindowCommandLine::Action::kRefused;
      line.refusal = "h4text: unknown option '" + arg + "'";
      return line;
    }
  }
  return line;
}

std::string WindowUsage() {
  return std::string("Usage: h4text [FILE]...\n") + kProgramTitle +
         ".\nDecodes, translates and inserts the text of the NES game Halcyra 4.\n"
         "Opens each FILE in its order, as if dropped on the window: a cartridge image\n"
         "(.nes), a character table (.tbl), a script (.txt, or any other text file) or a\n"
         "translation project (.h4project).\n"
         "\n"
         "  -h, --help     show this help and exit\n"
         "      --version  show the version and exit\n"
         "\n"
         "The command-line companion is h4text-cli (h4text-cli --help).\n";
}

std::string WindowVersion() {
  return std::string("h4text ") + H4_VERSION +
         "\nMIT License: free to use, change and share; no warranty.\n";
}

}  // namespace h4
