#pragma once

#include <string>
#include <vector>

class QMimeData;

namespace h4 {

// What a file dropped on the window is opened as, by its name's ending
// (whatever its case): .nes as the cartridge image, .tbl as the table,
// anything else as text into the view.
enum class DroppedKind { kRom, kTable, kText };

DroppedKind KindOfDroppedFile(const std::string& path);

// The local files of a drag, in their order, as file system paths. Empty
// when the drag carries no local file (text, a web address...), which the
// window then leaves to the widget under it.
std::vector<std::string> DroppedFiles(const QMimeData* data);

}  // namespace h4
