#pragma once

#include <optional>
#include <string>

#include "common/window_layer.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// Whether the image can be decoded: it is loaded and holds the whole text
// bank. When it cannot, logs why ("Error: ROM file not loaded." or "Error: ROM
// file too small to hold the text bank.") and changes nothing else.
[[nodiscard]] bool ReadyToDecode(const RomImage& rom, WindowLayer& window);

// Decode Text: the script template of the loaded image (BuildScriptTemplate;
// with a project, of its original, so that the comments keep the original's
// text and pointers whatever the image holds now),
// which the window puts into its text view in one step (DecodeTextInto-
// ViewCommand) and the companion writes out. Logs nothing on success.
// Without a loaded image, or with an image too small to hold the text bank,
// logs why (ReadyToDecode), returns nullopt, and nothing else changes
// (CpuView and TargetMarks keep their content).
[[nodiscard]] std::optional<std::string> DecodeTextCommand(RomImage& rom, const CharTable& table,
                                                           WindowLayer& window);

}  // namespace h4
