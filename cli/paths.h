#pragma once

#include <cstdio>
#include <string>

namespace h4 {

// The full path of `path` as a file dialog would answer it (relative to the
// current folder); `path` itself when it cannot be made absolute.
std::string FullPath(const std::string& path);

// Whether the open stream `stream` (standard output, redirected into a file)
// is the existing file at `path`. False when either cannot be examined.
bool StreamIsFile(std::FILE* stream, const std::string& path);

}  // namespace h4
