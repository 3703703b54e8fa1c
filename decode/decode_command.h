#pragma once

#include "common/window_layer.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// Whether the image can be decoded: a loaded image that holds the text bank.
// When not, logs why, as the decode commands below do, and returns false.
[[nodiscard]] bool ReadyToDecode(const RomImage& rom, WindowLayer& window);

// Decode Text: replaces the whole text view, in one step, with the script
// template of the loaded image (BuildScriptTemplate), whatever the view held.
// Logs nothing on success. Without a loaded image it logs "Error: ROM file not
// loaded."; with an image too small to hold the text bank it logs "Error: ROM
// file too small to hold the text bank."; in both cases nothing else changes
// (the text view, CpuView and TargetMarks keep their content).
void DecodeTextCommand(RomImage& rom, const CharTable& table, WindowLayer& window);

// Decode Text for a translation: as DecodeTextCommand, with the same checks
// and Log lines, but the text view receives the pre-filled script
// (BuildFilledScript), whose blocks already hold the strings' current text.
void DecodeFilledTextCommand(RomImage& rom, const CharTable& table, WindowLayer& window);

}  // namespace h4
