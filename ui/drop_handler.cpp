/*
 * Picks the local files out of a drag; other addresses are skipped one by one, so a mixed drag
 * still yields its files.
 */
#include "ui/drop_handler.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace h4 {

std::vector<std::string> DroppedFiles(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return paths;
}

}  // namespace h4
