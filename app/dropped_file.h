#pragma once

#include <string>

namespace h4 {

// What a file dropped on the window (or on the page) is opened as, by its
// name's ending, whatever its case: .nes as the cartridge image (Open ROM
// file), .tbl as the table (Open TABLE file), anything else as text into the
// view (Open TEXT file). A script named script.txt is therefore a script,
// never a table.
enum class DroppedFileKind { kRom, kTable, kText };

DroppedFileKind KindOfDroppedFileName(const std::string& name);

}  // namespace h4
