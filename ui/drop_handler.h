#pragma once

#include <string>
#include <vector>

class QMimeData;

namespace h4 {

// What a dropped file is opened as is the core's rule (SortDroppedFile in
// app/dropped_file.h), which the page follows too.

// The local files of a drag, in their order, as file system paths. Empty
// when the drag carries no local file (text, a web address...), which the
// window then leaves to the widget under it.
std::vector<std::string> DroppedFiles(const QMimeData* data);

}  // namespace h4
