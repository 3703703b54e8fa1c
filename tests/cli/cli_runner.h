#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace h4::test {

// What a run of the built h4text-cli gave.
struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs h4text-cli with `args` in the folder `cwd`, standard input empty; its
// standard output and error are captured through files in `dir`, or standard
// output goes to `stdoutPath` when one is given.
CliResult RunCli(const TempDir& dir, const std::vector<std::string>& args, const std::string& cwd,
                 const std::string& stdoutPath = "");

// The whole content of a file as a string of bytes.
std::string ReadFileString(const std::string& path);

}  // namespace h4::test
