/*
 * Runs a program as a child process and gathers what it left behind. Standard output and error go
 * to files, which are read back once the child has ended, so a large output cannot block it as a
 * full pipe would. RunProgram only reports a failed start, while RunCli turns it into a test
 * failure.
 */
#include "support/cli_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>

extern char** environ;

namespace h4::test {

std::string ReadFileString(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

CliResult RunProgram(const TempDir& dir, const std::string& program,
                     const std::vector<std::string>& args, const std::string& cwd,
                     const std::string& stdoutPath) {
  // The names are fixed, so a second run in the same `dir` overwrites the first one's files. Runs
  // that share a `dir` must not overlap.
  const std::string outPath = stdoutPath.empty() ? dir.File("cli.stdout") : stdoutPath;
  const std::string errPath = dir.File("cli.stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // The actions run in the order added. The folder changes after the opens, so a relative
  // `stdoutPath` is taken from the test's own folder, not from `cwd`.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  // These pointers lead into argv_strings, which must not change until the spawn is done. The null
  // pointer ends the list.
  std::vector<char*> argv;
  for (std::string& arg : argv_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  CliResult result;
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The error comes back as the return value, and the result keeps its defaults: not started, exit
  // code -1.
  if (spawned != 0) return result;
  result.started = true;
  int status = 0;
  // The files are complete only after the child has ended, so this comes before the reads.
  waitpid(pid, &status, 0);
  // A child killed by a signal has no exit status and gives -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (stdoutPath.empty()) result.out = ReadFileString(outPath);
  result.err = ReadFileString(errPath);
  return result;
}

CliResult RunCli(const TempDir& dir, const std::vector<std::string>& args, const std::string& cwd,
                 const std::string& stdoutPath) {
  CliResult result = RunProgram(dir, H4_CLI_PATH, args, cwd, stdoutPath);
  if (!result.started) ADD_FAILURE() << "cannot start " << H4_CLI_PATH;
  return result;
}

std::string Substitute(std::string text, const std::string& key, const std::string& value) {
  // The search goes on behind the inserted value, so a value that contains the key is not expanded
  // again.
  for (std::size_t at = text.find(key); at != std::string::npos;
       at = text.find(key, at + value.size())) {
    text.replace(at, key.size(), value);
  }
  return text;
}

}  // namespace h4::test
