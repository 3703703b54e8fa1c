#include "ui/drop_handler.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <cctype>

namespace h4 {

namespace {

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

}  // namespace

DroppedKind KindOfDroppedFile(const std::string& path) {
  if (EndsWithNoCase(path, ".nes")) return DroppedKind::kRom;
  if (EndsWithNoCase(path, ".tbl")) return DroppedKind::kTable;
  return DroppedKind::kText;
}

std::vector<std::string> DroppedFiles(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return paths;
}

}  // namespace h4
