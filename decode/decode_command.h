#pragma once

#include "common/window_layer.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// Whether the image can be decoded: it is loaded and holds the whole text
// bank. When it cannot, logs why ("Error: ROM file not loaded." or "Error: ROM
// file too small to hold the text bank.") and changes nothing else.
[[nodiscard]] bool ReadyToDecode(const RomImage& rom, WindowLayer& window);

// Decode Text: replaces the whole text view, in one step, with the script
// template of the loaded image (BuildScriptTemplate), whatever the view held.
// Logs nothing on success. Without a loaded image, or with an image too small
// to hold the text bank, logs why (ReadyToDecode) and nothing else changes
// (the text view, CpuView and TargetMarks keep their content).
void DecodeTextCommand(RomImage& rom, const CharTable& table, WindowLayer& window);

}  // namespace h4
