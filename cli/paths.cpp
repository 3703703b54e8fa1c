/*
 * Helpers the subcommands share for paths and standard streams. The checks on standard output and
 * standard error compare the open descriptor with the files a run reads, so they have to come
 * before anything is written to that stream. WriteToStandardOutput then delivers a finished result
 * and turns a failure into an exit code.
 */
#include "cli/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "cli/exit_code.h"
#include "common/reason_line.h"

namespace h4 {

std::string FullPath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.string();
}

bool StreamIsFile(std::FILE* stream, const std::string& path) {
  struct stat open {};
  struct stat named {};
  const int fd = ::fileno(stream);
  // Device and inode together identify a file, so a link or another spelling of the path still
  // matches.
  return fd >= 0 && ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

std::optional<int> RefuseOutputOntoInputs(const std::string& subcommand, std::FILE* out,
                                          std::FILE* err, const WorkInputs& inputs) {
  if (!InputBehindDescriptor(::fileno(out), inputs)) return std::nullopt;
  std::fprintf(
      err, "h4text-cli %s: standard output must not be %s\n", subcommand.c_str(),
      inputs.scripts.empty() ? "the ROM or TABLE file" : "the ROM, TABLE or a SCRIPT file");
  return kExitUsage;
}

bool LogGoesIntoAnInput(std::FILE* err, const std::vector<std::string>& args,
                        const ParsedArguments& parsed) {
  // Only whether some input matches counts here, not which, so all the names go in as scripts.
  const WorkInputs read{
      .rom = {}, .table = {}, .scripts = parsed.arguments ? parsed.arguments->operands : args};
  return InputBehindDescriptor(::fileno(err), read).has_value();
}

int WriteToStandardOutput(const std::string& bytes, const std::string& what, std::FILE* out,
                          std::FILE* err) {
  // Cleared so that an older error is not reported as the reason; if the failure sets none, EIO
  // stands in.
  errno = 0;
  // fwrite may only fill the stream's buffer, so a full disk can first show at fflush.
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0 &&
      std::ferror(out) == 0) {
    return kExitSuccess;
  }
  const int error = errno != 0 ? errno : EIO;
  std::fprintf(err, "h4text-cli: could not write %s to standard output.\n%s\n", what.c_str(),
               ReasonLine(SystemReason(error)).c_str());
  return kExitStepFailed;
}

}  // namespace h4
