#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "common/output_target.h"

namespace h4 {

// The full path of `path` as a file dialog would answer it (relative to the
// current folder); `path` itself when it cannot be made absolute.
std::string FullPath(const std::string& path);

// Whether the open stream `stream` (standard output, redirected into a file)
// is the existing file at `path`. False when either cannot be examined.
bool StreamIsFile(std::FILE* stream, const std::string& path);

// Refuses a run whose standard output, where it writes its result, is one
// of `inputs`, by whatever name or descriptor it was redirected there
// (">> game.nes", "1<> game.tbl"): each write would go into that input.
// nullopt when it is none; otherwise kExitUsage, after the reason,
// "h4text-cli SUBCOMMAND: standard output must not be ...", on `err`.
std::optional<int> RefuseOutputOntoInputs(const std::string& subcommand, std::FILE* out,
                                          std::FILE* err, const WorkInputs& inputs);

// Whether standard error `err`, where the Log goes, is one of the files the
// subcommand reads (2>> game.nes): its operands once `parsed` holds them,
// else any file `args` names, as a wrong command line is not told into one
// of them either. The run is then refused (kExitUsageUnsaid): saying so
// would write into that file.
bool LogGoesIntoAnInput(std::FILE* err, const std::vector<std::string>& args,
                        const ParsedArguments& parsed);

// Writes `bytes` to `out` and flushes it; on failure writes
// "h4text-cli: could not write " + what + " to standard output." and the
// system's reason line to `err`. 0, or kExitStepFailed.
int WriteToStandardOutput(const std::string& bytes, const std::string& what, std::FILE* out,
                          std::FILE* err);

}  // namespace h4
