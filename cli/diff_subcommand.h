#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace h4 {

// h4text-cli diff ROM_A ROM_B TABLE [--csv]: each string whose bytes differ
// between the two images, with its id, addresses, old and new text.
int RunDiffSubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace h4
