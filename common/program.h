#pragma once

namespace h4 {

// The program's title: the main window's caption, and the caption of its
// modal messages and of the error box.
inline constexpr char kProgramTitle[] = "Halcyra 4: Miscellaneous Text Utility";

// The last Log line of a command that finished its work (Open ROM file, Save
// ROM file, Insert TEXT data to ROM).
inline constexpr char kProcessCompleted[] =
    "-------------------- Process completed --------------------";

}  // namespace h4
