#pragma once

#include <string>
#include <vector>

#include "common/atomic_file.h"

namespace h4 {

// The Log lines that tell the warnings of a save of `path` that succeeded
// (the cartridge, a script, a patch): for each, one line that begins
// "Warning: " and names the file, then its reason line. Empty when there is
// none.
std::vector<std::string> SaveWarningLines(const std::string& path, const ReplaceResult& saved);

}  // namespace h4
