#pragma once

#include <string>

#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// True when the image is loaded and its buffers are large enough for
// BuildScriptTemplate: RomData holds the whole text bank (MinimumRomSize
// bytes), CpuView covers the bank's CPU addresses and TargetMarks has an
// entry for every 16-bit CPU address.
bool HoldsTextBank(const RomImage& rom);

// Builds the script template of the text bank: the directives, one .POINTER
// line per entry of the pointer list, then for every string of the text
// region its label declaration (when a pointer holds its address), two
// comment lines with its address, length and decoded text, and an empty
// .TEXT/.ENDT block. Lines end in CR LF. A code whose DecodeTable entry is
// empty shows as "[$HH]"; table texts are copied byte for byte.
//
// Fills CpuView (indices 0x8000 to 0xBFFF receive the bank) and TargetMarks
// (every entry cleared, then one mark per pointer value); changes nothing
// else, RomData and RomModified included. The result depends only on RomData
// and the table.
//
// Precondition: HoldsTextBank(rom). When it does not hold, throws
// std::invalid_argument and touches nothing.
std::string BuildScriptTemplate(RomImage& rom, const CharTable& table);

}  // namespace h4
