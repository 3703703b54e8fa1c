#pragma once

#include <string>

#include "common/window_layer.h"

namespace h4 {

// Puts the bytes of the file at `path` into the text view in one step, as
// Decode Text puts a template there (the view shows them in its encoding).
// Logs "TEXT file '<path>' loaded successfully!", or, when the file cannot
// be read whole, "Error: Could not open TEXT file '<path>'." and leaves the
// view as it was. Returns 0 or -1. Asks nothing: a caller that must not drop
// changed text asks first.
int LoadTextFileIntoView(WindowLayer& window, const std::string& path);

}  // namespace h4
