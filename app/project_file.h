#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace h4 {

// The extension of a project file.
inline constexpr char kProjectExtension[] = ".h4project";

// A translation project (NAME.h4project): which image the translation
// starts from and never writes, which files make it, and where the
// translated image goes. Every path is full here; in the file each is
// relative to the project file's folder (or absolute).
struct Project {
  // The project file itself.
  std::string path;
  // The original image (`base`) and the SHA-1 of its bytes without the
  // 16-byte header (`base-sha1`, 40 lower-case hexadecimal digits; empty
  // when the file gives none).
  std::string base;
  std::string baseSha1;
  // The character table (`table`; empty when none is named).
  std::string table;
  // The scripts, in the order they are inserted (`script`, one line each).
  std::vector<std::string> scripts;
  // The image to write (`output`), never the base.
  std::string output;
  // Optional: the preview profile and the glossary, kept and handed on.
  std::string profile;
  std::string glossary;
  // Keys this program does not know, with their values as written, kept in
  // order so that a project written back keeps them.
  std::vector<std::pair<std::string, std::string>> otherKeys;

  friend bool operator==(const Project&, const Project&) = default;
};

// A project read, or why not.
struct ProjectRead {
  std::optional<Project> project;
  // "Error: FILE:LINE: what is wrong" (without a line, "Error: FILE: ..."),
  // one a fault; the project is nullopt when there is any.
  std::vector<std::string> errorLines;
  // "Warning: FILE:LINE: ..." for a key this program does not know (kept).
  std::vector<std::string> warningLines;
};

// Reads the project `text` of the file at `path` (full): UTF-8 (a byte order
// mark at the start is skipped), lines ended by LF or CR LF, each empty, a
// comment (its first character that is not a blank is '#'), or
// "key = value" (blanks around both trimmed). Keys: base, base-sha1, table,
// output, profile, glossary once each, script any number of times. base and
// output are required; output may not be base; base-sha1, when given, is 40
// hexadecimal digits.
ProjectRead ReadProjectText(std::string_view text, const std::string& path);

// Reads the project file at `path` (made full first); a file that cannot
// be read is an error line with the system's reason.
ProjectRead ReadProjectFile(const std::string& path);

// The text of `project` as a project file: a comment, then one key a line in
// the order of the struct, paths relative to the project file's folder where
// they lie under it (else full); LF line ends. ReadProjectText of it gives
// the project back.
std::string ProjectText(const Project& project);

}  // namespace h4
