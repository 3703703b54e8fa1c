#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace h4::test {

// What a run of the built h4text-cli (or of another program) gave.
struct CliResult {
  // False when the program could not be started.
  bool started = false;
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs h4text-cli with `args` in the folder `cwd`, standard input empty; its
// standard output and error are captured through files in `dir`, or standard
// output goes to `stdoutPath` when one is given.
CliResult RunCli(const TempDir& dir, const std::vector<std::string>& args, const std::string& cwd,
                 const std::string& stdoutPath = "");

// Runs `program` (a path, or a name looked up in PATH) with `args` in the
// folder `cwd`, as RunCli does. A program that cannot be started gives a
// result whose `started` is false; the caller decides whether that fails
// the test.
CliResult RunProgram(const TempDir& dir, const std::string& program,
                     const std::vector<std::string>& args, const std::string& cwd,
                     const std::string& stdoutPath = "");

// `text` with every `key` replaced by `value`, as the failure tables spell
// the fixture's paths ("{rom}", "{table}"...).
std::string Substitute(std::string text, const std::string& key, const std::string& value);

// The whole content of a file as a string of bytes.
std::string ReadFileString(const std::string& path);

}  // namespace h4::test
