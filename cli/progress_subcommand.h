#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace h4 {

// h4text-cli progress ROM TABLE SCRIPT...
//
// Opens ROM and TABLE as the program's commands do (their Log lines go to
// `err`) and tells how far the translation of the SCRIPT files has come,
// against the image as read (MeasureTranslation): with one SCRIPT one line,
// "Translated: N of M strings"; with more, a line for each ("SCRIPT:
// Translated: ..."), then the total. With --list, each string not yet
// translated follows as "SCRIPT:LINE: not translated: TEXT" (TEXT the first
// line of its block, "(empty)" for none). Nothing is written to a file.
// `args` are the arguments after "progress".
//
// Returns kExitSuccess; kExitStepFailed when the image or the table could
// not be loaded or a SCRIPT could not be read (a line names it); kExitUsage
// after writing the reason of a wrong command line to `err`.
int RunProgressSubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace h4
