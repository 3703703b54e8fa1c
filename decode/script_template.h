#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// True when the image is loaded and its buffers are large enough for
// BuildScriptTemplate: RomData holds the whole text bank (MinimumRomSize
// bytes), CpuView covers the bank's CPU addresses and TargetMarks has an
// entry for every 16-bit CPU address.
bool HoldsTextBank(const RomImage& rom);

// How many entries of TargetMarks the decoder uses: one per 16-bit CPU
// address.
inline constexpr std::size_t kCpuAddresses = 0x10000;

// Builds the script template of the text bank: the directives, one .POINTER
// line per entry of the pointer list, then for every string of the text
// region its label declaration (when a pointer holds its address), two
// comment lines with its address, length and decoded text, and an empty
// .TEXT/.ENDT block. Lines end in CR LF. A code whose DecodeTable entry is
// empty shows as "[$HH]"; table texts are copied byte for byte.
//
// Fills CpuView (indices 0x8000 to 0xBFFF receive the bank) and TargetMarks
// (its entries 0 to 0xFFFF, one per CPU address, cleared, then one mark per
// pointer value; the entries past them, which no CPU address reaches, are
// left as they are, so that decoding costs the same in an image of any
// size); changes nothing else, RomData and RomModified included. The result
// depends only on RomData and the table.
//
// Precondition: HoldsTextBank(rom). When it does not hold, throws
// std::invalid_argument and touches nothing.
std::string BuildScriptTemplate(RomImage& rom, const CharTable& table);

// Appends the body of one string's .TEXT block to `out`: the lines that stand
// between its ".TEXT" and ".ENDT" lines, each ending in CR LF. `codes` are the
// string's character codes, its length byte not included.
using BlockBodyWriter = std::function<void(std::string& out, std::span<const std::uint8_t> codes)>;

// What BuildScriptWithBlocks makes of a string that does not fit before the
// region's end: the insertion never writes the region's last byte
// (.END-TEXT - 1), so a string whose last byte lies there or past it cannot
// be inserted as it stands.
enum class PastEndString {
  kKeep,     // a block like any other (the template's way)
  kLeaveOut  // no block: a comment line says it was left out, so its bytes stay
};

// The comment line that stands for a string left out.
inline constexpr char kLeftOutComment[] =
    "; Left out: this string runs past .END-TEXT; its bytes stay as they are.";

// The layout of BuildScriptTemplate, under the same precondition and with the
// same effects on CpuView and TargetMarks, with each block's body written by
// `writeBody` instead of the template's one empty line. With
// PastEndString::kLeaveOut the string that runs past the region's end keeps
// its label declaration and its two comment lines, and has kLeftOutComment
// (and CR LF) instead of its .TEXT block.
std::string BuildScriptWithBlocks(RomImage& rom, const CharTable& table,
                                  const BlockBodyWriter& writeBody,
                                  PastEndString pastEnd = PastEndString::kKeep);

}  // namespace h4
