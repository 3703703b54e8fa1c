#pragma once

#include <cstdio>
#include <string>

namespace h4 {

// The window's StreamCopier (common/file_access.h): copies the stream open
// as `fd` (its reads not waiting) into `into` until its writers are gone,
// a piece at a time on each turn of the event loop, so that the window
// goes on painting while the stream comes. After kShowAfterMs a dialog
// (object name "StreamReadProgress", modal to the active window) says how
// many bytes came so far; its Cancel stops the read (ECANCELED). Returns 0,
// or the errno value why the copy stopped (EFBIG past kLargestStream).
int CopyStreamShowingProgress(int fd, const std::string& path, std::FILE* into);

// How long a stream may take before its progress is shown.
inline constexpr int kShowStreamProgressAfterMs = 300;

}  // namespace h4
