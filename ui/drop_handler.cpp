#include "ui/drop_handler.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "app/dropped_file.h"

namespace h4 {

DroppedKind KindOfDroppedFile(const std::string& path) {
  switch (KindOfDroppedFileName(path)) {
    case DroppedFileKind::kRom:
      return DroppedKind::kRom;
    case DroppedFileKind::kTable:
      return DroppedKind::kTable;
    case DroppedFileKind::kText:
      break;
  }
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
