#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace h4 {

enum class ReplaceResult {
  kOk,
  // The file cannot be opened for writing (read-only, a folder, no such
  // folder...). Nothing was changed.
  kCannotOpen,
  // Writing, flushing or renaming failed. The file at `path` is as it was.
  kWriteFailed,
};

// Replaces the whole content of the file at `path` with `bytes` so that the
// file is never left truncated or half written: the bytes go to a new file in
// the same folder, which is flushed to disk and then renamed over the old
// one. The old file's permission bits (and, where allowed, owner) are kept; a
// symbolic link is followed and the file it names is replaced. A missing file
// is created. Only where no new file can be made in that folder is the file
// written in place.
[[nodiscard]] ReplaceResult ReplaceFileContent(const std::string& path,
                                               std::span<const std::uint8_t> bytes);

}  // namespace h4
