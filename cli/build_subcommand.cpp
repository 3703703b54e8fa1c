/*
 * Turns a project file into argument lists for the insert and progress subcommands and runs those
 * in the same process. ReadProjectFor reads the project and refuses one without a table or script;
 * the two list builders then put its paths in operand order. A build is up to three insert runs
 * over the same list, differing only in the output options added at the end. Exit codes of the
 * subcommands are passed on unchanged.
 */
#include "cli/build_subcommand.h"

#include <optional>

#include "app/project.h"
#include "app/project_file.h"
#include "cli/arguments.h"
#include "cli/exit_code.h"
#include "cli/insert_subcommand.h"
#include "cli/paths.h"
#include "cli/progress_subcommand.h"
#include "common/file_access.h"

namespace h4 {

namespace {

// The project at `path`, its faults and warnings written to `err`, its
// original checked against base-sha1.
std::optional<Project> ReadProjectFor(const std::string& path, std::FILE* err) {
  const ProjectRead read = ReadProjectFile(path);
  for (const std::string& line : read.errorLines) std::fprintf(err, "%s\n", line.c_str());
  if (!read.project) return std::nullopt;
  for (const std::string& line : read.warningLines) std::fprintf(err, "%s\n", line.c_str());
  if (read.project->table.empty()) {
    std::fprintf(err, "Error: %s: the project names no table (table = FILE).\n",
                 read.project->path.c_str());
    return std::nullopt;
  }
  if (read.project->scripts.empty()) {
    std::fprintf(err, "Error: %s: the project names no script (script = FILE).\n",
                 read.project->path.c_str());
    return std::nullopt;
  }
  // A base that cannot be read is not reported here: just the hash comparison is skipped, and the
  // path still goes into the argument list for the subcommand to open.
  const WholeFile base = ReadWholeFile(read.project->base);
  if (base.Ok()) {
    const std::string mismatch = BaseMismatchLine(
        *read.project,
        std::span(reinterpret_cast<const std::uint8_t*>(base.bytes.data()), base.bytes.size()));
    // A mismatch is told but does not stop the work; the project is returned all the same.
    if (!mismatch.empty()) std::fprintf(err, "%s\n", mismatch.c_str());
  }
  return read.project;
}

// The arguments of insert for the project: its original, table and scripts.
std::vector<std::string> InsertArguments(const Project& project) {
  std::vector<std::string> args = {project.base, project.table};
  args.insert(args.end(), project.scripts.begin(), project.scripts.end());
  return args;
}

// The same with the project's glossary and preview profile, whose warnings
// a build tells with the insertion's.
std::vector<std::string> BuildArguments(const Project& project) {
  // RunProjectProgress takes the shorter InsertArguments list, so --glossary and --profile are
  // passed to insert alone.
  std::vector<std::string> args = InsertArguments(project);
  if (!project.glossary.empty()) args.insert(args.end(), {"--glossary", project.glossary});
  if (!project.profile.empty()) args.insert(args.end(), {"--profile", project.profile});
  return args;
}

}  // namespace

bool IsProjectFileName(const std::string& operand) { return operand.ends_with(kProjectExtension); }

int RunBuildSubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const ParsedArguments parsed = ParseArguments(args, {"--ips", "--bps"}, {"--dry-run"});
  const auto usage = [&](const std::string& reason) {
    std::fprintf(err, "h4text-cli build: %s\n", reason.c_str());
    return kExitUsage;
  };
  if (!parsed.arguments) return usage(parsed.error);
  const std::vector<std::string>& operands = parsed.arguments->operands;
  if (operands.empty()) return usage("missing PROJECT");
  if (operands.size() > 1) return usage("too many arguments");
  const std::optional<Project> project = ReadProjectFor(FullPath(operands[0]), err);
  if (!project) return kExitStepFailed;
  const std::vector<std::string> insert = BuildArguments(*project);

  // This returns before the output and patch runs, so --ips or --bps given along with --dry-run
  // have no effect.
  if (parsed.arguments->HasFlag("--dry-run")) {
    std::vector<std::string> dry = insert;
    dry.push_back("--dry-run");
    return RunInsertSubcommand(dry, out, err);
  }
  std::vector<std::string> build = insert;
  build.insert(build.end(), {"-o", project->output});
  // The output comes first: if this run fails, its code is returned and no patch is tried.
  if (const int code = RunInsertSubcommand(build, out, err); code != kExitSuccess) return code;
  for (const char* option : {"--ips", "--bps"}) {
    const auto given = parsed.arguments->options.find(option);
    if (given == parsed.arguments->options.end()) continue;
    // A fresh copy of the base list keeps the runs apart: this one has no -o and a single patch
    // option. With both options given, --ips runs before --bps whatever their order on the command
    // line, and a failing --bps run does not undo the earlier ones here.
    std::vector<std::string> patch = insert;
    patch.insert(patch.end(), {option, given->second});
    if (const int code = RunInsertSubcommand(patch, out, err); code != kExitSuccess) return code;
  }
  return kExitSuccess;
}

int RunProjectProgress(const std::string& projectPath, bool list, std::FILE* out, std::FILE* err) {
  const std::optional<Project> project = ReadProjectFor(FullPath(projectPath), err);
  if (!project) return kExitStepFailed;
  std::vector<std::string> args = InsertArguments(*project);
  if (list) args.push_back("--list");
  return RunProgressSubcommand(args, out, err);
}

}  // namespace h4
