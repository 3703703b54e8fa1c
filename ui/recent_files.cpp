/*
 * Keeps recent files and recent projects as two lists in QSettings, plus the last path of each
 * kind of file. No list stays in memory between calls: each change reads the stored list, edits it
 * and writes it back whole. Paths are bytes outside and QString inside the settings. QSettings
 * finds its place by the application's organization and name, so these must be set before the
 * first call.
 */
#include "ui/recent_files.h"

#include <QFile>
#include <QSettings>
#include <QStringList>

namespace h4 {

namespace {

constexpr char kListKey[] = "RecentFiles/List";
constexpr char kProjectsKey[] = "RecentProjects/List";

void StoreProjects(const std::vector<std::string>& paths) {
  QStringList entries;
  for (const std::string& path : paths) entries << QFile::decodeName(path.c_str());
  QSettings().setValue(QString::fromLatin1(kProjectsKey), entries);
}

QString KindName(FileKind kind) {
  switch (kind) {
    case FileKind::kRom:
      return QStringLiteral("rom");
    case FileKind::kTable:
      return QStringLiteral("table");
    case FileKind::kText:
      return QStringLiteral("text");
  }
  // A kind without a name gives an entry such as ":/a/b", which List skips because its colon is at
  // 0.
  return {};
}

QString LastKey(FileKind kind) { return QStringLiteral("LastFiles/") + KindName(kind); }

// One entry of the list: "kind:path".
QString Entry(const RecentFile& file) {
  return KindName(file.kind) + u':' + QFile::decodeName(file.path.c_str());
}

}  // namespace

std::vector<RecentFile> RecentFiles::List() const {
  std::vector<RecentFile> files;
  for (const QString& entry : QSettings().value(QString::fromLatin1(kListKey)).toStringList()) {
    // The first colon ends the kind, so the path may hold colons itself: "rom:/a:b.nes" splits
    // into "rom" and "/a:b.nes". An entry without a colon (-1) or without a kind (0) is skipped.
    const qsizetype colon = entry.indexOf(u':');
    if (colon <= 0) continue;
    const QString kind = entry.left(colon);
    const std::string path = QFile::encodeName(entry.mid(colon + 1)).toStdString();
    if (path.empty()) continue;
    for (FileKind known : {FileKind::kRom, FileKind::kTable, FileKind::kText}) {
      if (kind == KindName(known)) files.push_back({known, path});
    }
  }
  return files;
}

void RecentFiles::Add(FileKind kind, const std::string& path) {
  if (path.empty()) return;
  std::vector<RecentFile> files = List();
  const RecentFile added{kind, path};
  // Equality covers kind and path, so the same path under another kind keeps its own entry.
  std::erase(files, added);
  files.insert(files.begin(), added);
  if (files.size() > kMaxFiles) files.resize(kMaxFiles);
  QStringList entries;
  for (const RecentFile& file : files) entries << Entry(file);
  QSettings settings;
  settings.setValue(QString::fromLatin1(kListKey), entries);
  // Stored under its own key, so neither Remove nor newer files of other kinds change what Last
  // answers.
  settings.setValue(LastKey(kind), QFile::decodeName(path.c_str()));
}

void RecentFiles::Remove(const RecentFile& file) {
  std::vector<RecentFile> files = List();
  std::erase(files, file);
  QStringList entries;
  for (const RecentFile& kept : files) entries << Entry(kept);
  QSettings().setValue(QString::fromLatin1(kListKey), entries);
}

std::string RecentFiles::Last(FileKind kind) const {
  return QFile::encodeName(QSettings().value(LastKey(kind)).toString()).toStdString();
}

std::vector<std::string> RecentFiles::Projects() const {
  std::vector<std::string> paths;
  for (const QString& entry : QSettings().value(QString::fromLatin1(kProjectsKey)).toStringList()) {
    std::string path = QFile::encodeName(entry).toStdString();
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

void RecentFiles::AddProject(const std::string& path) {
  if (path.empty()) return;
  std::vector<std::string> paths = Projects();
  // Paths compare byte for byte: two spellings of one file stay two entries.
  std::erase(paths, path);
  paths.insert(paths.begin(), path);
  if (paths.size() > kMaxFiles) paths.resize(kMaxFiles);
  StoreProjects(paths);
}

void RecentFiles::RemoveProject(const std::string& path) {
  std::vector<std::string> paths = Projects();
  std::erase(paths, path);
  StoreProjects(paths);
}

}  // namespace h4
