#pragma once

#include <string>

namespace h4 {

// The full path of `path` as a file dialog would answer it (relative to the
// current folder); `path` itself when it cannot be made absolute.
std::string FullPath(const std::string& path);

// Whether the two paths name the same existing file (links and relative
// forms resolved). False when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace h4
