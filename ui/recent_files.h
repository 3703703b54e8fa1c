#pragma once

#include <string>
#include <vector>

namespace h4 {

// The kinds of file the window opens, each through its own command.
enum class RecentKind { kRom, kTable, kText };

struct RecentFile {
  RecentKind kind;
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
  void Add(RecentKind kind, const std::string& path);
  void Remove(const RecentFile& file);
  // The file of `kind` last opened or saved; empty when none.
  std::string Last(RecentKind kind) const;
};

}  // namespace h4
