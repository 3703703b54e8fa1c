#pragma once

#include <string>
#include <vector>

namespace h4 {

// What the window program's command line asks for: "h4text [FILE]...".
struct WindowCommandLine {
  enum class Action {
    kStart,    // start the window, then open `files` in their order
    kHelp,     // print the usage on standard output and end, exit code 0
    kVersion,  // print the version on standard output and end, exit code 0
    kRefused,  // print `refusal` and the usage on standard error, exit code 2
  };
  Action action = Action::kStart;
  std::vector<std::string> files;
  std::string refusal;
};

// Reads the arguments after the program's name. "--" ends the options: what
// follows is a file even when it begins with "-". Qt's own options of the
// window (-platform, -style, ...) are left to Qt and are no files.
WindowCommandLine ReadWindowCommandLine(const std::vector<std::string>& args);

// "Usage: h4text [FILE]..." and what the program does with them.
std::string WindowUsage();
// "h4text <version>" and the licence, one line each.
std::string WindowVersion();

}  // namespace h4
