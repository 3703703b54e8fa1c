#pragma once

#include <string>
#include <vector>

#include "app/file_kind.h"

namespace h4 {

struct RecentFile {
  FileKind kind;
  std::string path;

  bool operator==(const RecentFile&) const = default;
};

// The files last opened or saved, kept in the program's settings file
// (QSettings) from one run to the next: the list of recent files, newest
// first, and for each kind the file last opened.
class RecentFiles {
 public:
  static constexpr int kMaxFiles = 8;

  std::vector<RecentFile> List() const;
  // Puts `path` first in the list (once), drops what passes kMaxFiles, and
  // makes it the last file of its kind.
  void Add(FileKind kind, const std::string& path);
  void Remove(const RecentFile& file);
  // The file of `kind` last opened or saved; empty when none.
  std::string Last(FileKind kind) const;

  // The translation projects last opened or made, a list of their own,
  // newest first, at most kMaxFiles.
  std::vector<std::string> Projects() const;
  // Puts the project file `path` first in that list (once).
  void AddProject(const std::string& path);
  void RemoveProject(const std::string& path);
};

}  // namespace h4
