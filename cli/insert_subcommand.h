#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace h4 {

// h4text-cli insert ROM TABLE SCRIPT... [-o OUT]
//
// Runs the program's own commands: Open ROM file with ROM, Open TABLE file
// with TABLE, then Insert TEXT data to ROM with the SCRIPT files in the order
// given; their Log lines go to `err`, as the window's Log shows them. Only when
// every script got through is the image written, as Save ROM file writes it
// (never left half written): to OUT when -o is given, else back over ROM.
// `args` are the arguments after "insert"; `out` is not used.
//
// Returns kExitSuccess; kExitStepFailed when a step failed (its Log lines
// went to `err`; no file was written); kExitUsage after writing the reason of
// a wrong command line to `err` (the caller adds the usage text).
int RunInsertSubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace h4
