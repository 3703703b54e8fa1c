#pragma once

namespace h4 {

// The kinds of file the program opens, each through its own command: the
// cartridge image (Open ROM file), the table (Open TABLE file) and a script
// for the view (Open TEXT file). A dropped file is sorted into one of them,
// and the recent files remember each by its kind.
enum class FileKind { kRom, kTable, kText };

}  // namespace h4
