#pragma once

#include <string>

namespace h4 {

// The whole content of a file, or why it could not be read.
struct WholeFile {
  // The file's bytes; meaningful only when `error` is 0.
  std::string bytes;
  // 0, or the errno value of the open or read that failed (EIO when the
  // stream kept none).
  int error = 0;

  bool Ok() const { return error == 0; }
};

// Reads the file at `path` from its start to its end, in pieces, whatever it
// is: a regular file, a pipe, a terminal, a device (read until it ends).
WholeFile ReadWholeFile(const std::string& path);

}  // namespace h4
