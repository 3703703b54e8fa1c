#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace h4 {

// h4text-cli decode ROM [TABLE] [-o SCRIPT]
// h4text-cli decode ROM TABLE --filled [-o SCRIPT]
//
// Runs the program's own commands: Open ROM file with ROM, Open TABLE file
// with TABLE when it is given, then Decode Text; their Log lines go to `err`.
// Writes the template's bytes exactly as Decode Text puts them in the text
// view to the file SCRIPT (replaced whole, never left half written), or to
// `out` without -o. With --filled (TABLE required) the script written is the
// pre-filled one (DecodeFilledTextCommand), whose blocks hold the strings'
// current text. `args` are the arguments after "decode".
//
// Returns kExitSuccess (the save's warning lines, if any, went to `err`);
// kExitStepFailed when a step failed (its Log line, or a line naming the
// output that could not be written and the reason line, went to `err`;
// nothing was written to SCRIPT or `out`); kExitUsage after writing the
// reason of a wrong command line to `err` (the caller adds the usage text):
// SCRIPT, or `out` when there is no SCRIPT, is the ROM or TABLE file.
int RunDecodeSubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace h4
