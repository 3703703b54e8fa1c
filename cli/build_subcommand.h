#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace h4 {

// h4text-cli build PROJECT [--ips PATCH] [--bps PATCH] [--dry-run]
//
// Reads the project file PROJECT and inserts its scripts, in order, into its
// original image (base) through its table, as insert does, writing the
// result to its output (never over the original); a base whose SHA-1 is not
// the project's base-sha1 is a "Warning: " line naming both. --ips and
// --bps also write patches from the original to the output (with their
// .sha1 files); --dry-run writes nothing and prints the room report.
// Returns an ExitCode.
int RunBuildSubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// h4text-cli progress PROJECT [--list]: the progress of the project's
// scripts against its original image. Returns an ExitCode.
int RunProjectProgress(const std::string& projectPath, bool list, std::FILE* out, std::FILE* err);

// Whether `operand` names a project file (it ends in ".h4project").
bool IsProjectFileName(const std::string& operand);

}  // namespace h4
