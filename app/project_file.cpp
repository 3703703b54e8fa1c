/*
 * Turns the text of a project file into a Project and back. Reading a file makes its path full,
 * loads it whole and hands the bytes to the text reader, which goes line by line, collects faults
 * instead of stopping at the first, and gives a Project only when there was none. Paths are
 * resolved against the project file's folder on the way in and made relative to it, where they lie
 * near, on the way out, so Project.path must be set before a project is written.
 */
#include "app/project_file.h"

#include <algorithm>
#include <filesystem>

#include "common/file_access.h"
#include "common/reason_line.h"

namespace h4 {

namespace {

// Only blanks and tabs are cut, at both ends; text of nothing else gives an empty view. The result
// points into `text` and lives no longer than that does.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// `value` as a full path: relative ones from the project file's folder.
std::string Resolved(std::string_view value, const std::filesystem::path& folder) {
  const std::filesystem::path path(value);
  // The normal form makes equal places equal strings: "rom.bin" and "./rom.bin" in /p both give
  // /p/rom.bin, which the comparison of output with base relies on.
  return (path.is_absolute() ? path : folder / path).lexically_normal().string();
}

bool IsSha1Text(std::string_view text) {
  return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

}  // namespace

ProjectRead ReadProjectText(std::string_view text, const std::string& path) {
  ProjectRead read;
  Project project;
  project.path = path;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const auto error = [&](std::size_t line, const std::string& what) {
    read.errorLines.push_back("Error: " + path + (line > 0 ? ":" + std::to_string(line) : "") +
                              ": " + what);
  };
  std::vector<std::string> seen;
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // Steps past the line end. After a last line without one, `at` becomes size + 1, which ends
    // the loop as well.
    at = end + 1;
    ++number;
    // Trimmed does not take a CR, so it would otherwise stay at the end of the value.
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view content = Trimmed(line);
    if (content.empty() || content.front() == '#') continue;
    // The first '=' divides the line, so a value may hold more of them: "base = a=b.bin" gives the
    // value "a=b.bin".
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
      error(number, "a line of a project is \"key = value\"; this one has no '='.");
      continue;
    }
    const std::string key(Trimmed(content.substr(0, equals)));
    const std::string_view value = Trimmed(content.substr(equals + 1));
    if (key.empty()) {
      error(number, "the line has no key before its '='.");
      continue;
    }
    if (value.empty()) {
      error(number, "'" + key + "' has no value.");
      continue;
    }
    // Holds for unknown keys too. A key whose value was empty has not come into `seen`, so giving
    // it properly later is no second time.
    if (key != "script" && std::find(seen.begin(), seen.end(), key) != seen.end()) {
      error(number, "'" + key + "' is given a second time.");
      continue;
    }
    seen.push_back(key);
    if (key == "base") {
      project.base = Resolved(value, folder);
    } else if (key == "base-sha1") {
      if (!IsSha1Text(value)) {
        error(number, "base-sha1 is not a SHA-1 (40 hexadecimal digits).");
        continue;
      }
      project.baseSha1 = std::string(value);
      // Stored in lower case whatever the file gives: 'A' (65) becomes 65 + 32 = 97, which is 'a'.
      std::transform(project.baseSha1.begin(), project.baseSha1.end(), project.baseSha1.begin(),
                     [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c + 32) : c; });
    } else if (key == "table") {
      project.table = Resolved(value, folder);
    } else if (key == "script") {
      project.scripts.push_back(Resolved(value, folder));
    } else if (key == "output") {
      project.output = Resolved(value, folder);
    } else if (key == "profile") {
      project.profile = Resolved(value, folder);
    } else if (key == "glossary") {
      project.glossary = Resolved(value, folder);
    } else {
      project.otherKeys.emplace_back(key, std::string(value));
      read.warningLines.push_back("Warning: " + path + ":" + std::to_string(number) +
                                  ": this program does not know the key '" + key +
                                  "'; it is kept as it is.");
    }
  }
  if (project.base.empty()) error(0, "the project names no original image (base = FILE).");
  if (project.output.empty()) {
    error(0, "the project names no image to write (output = FILE).");
  } else if (project.output == project.base) {
    error(0, "the image to write (output) is the original (base), which is never written.");
  }
  // One fault is enough to withhold the project; warnings are not.
  if (read.errorLines.empty()) read.project = std::move(project);
  return read;
}

ProjectRead ReadProjectFile(const std::string& path) {
  std::error_code ec;
  const std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
  // When the path cannot be made full it is used as given, for reading and in the messages.
  const std::string& name = ec ? path : full;
  const WholeFile file = ReadWholeFile(name);
  if (!file.Ok()) {
    ProjectRead read;
    read.errorLines = {"Error: Could not open PROJECT file '" + name + "'.",
                       ReasonLine(SystemReason(file.error))};
    return read;
  }
  return ReadProjectText(file.bytes, name);
}

std::string ProjectText(const Project& project) {
  const std::filesystem::path folder = std::filesystem::path(project.path).parent_path();
  const auto relative = [&](const std::string& full) {
    const std::filesystem::path path(full);
    const std::filesystem::path near = path.lexically_relative(folder);
    // Beneath the project's folder, or beside it: relative, so that the
    // project moves with its files (a clone of the repository elsewhere).
    if (!near.empty() && *near.begin() != "..") return near.generic_string();
    // With /h/u/proj as the folder, /h/u/rom/a.bin becomes ../rom/a.bin, three parts, and stays
    // relative; ../rom/x/a.bin would have four, so the full path is written.
    if (!near.empty() && std::distance(near.begin(), near.end()) <= 3) {
      return near.generic_string();
    }
    return path.generic_string();
  };
  std::string text =
      "# Halcyra 4 translation project: the original image is never written; the\n"
      "# translation goes to output. Paths are relative to this file.\n";
  const auto put = [&](const char* key, const std::string& value) {
    if (!value.empty()) text += std::string(key) + " = " + value + "\n";
  };
  put("base", relative(project.base));
  put("base-sha1", project.baseSha1);
  if (!project.table.empty()) put("table", relative(project.table));
  for (const std::string& script : project.scripts) put("script", relative(script));
  put("output", relative(project.output));
  if (!project.profile.empty()) put("profile", relative(project.profile));
  if (!project.glossary.empty()) put("glossary", relative(project.glossary));
  for (const auto& [key, value] : project.otherKeys) put(key.c_str(), value);
  return text;
}

}  // namespace h4
