#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4::fuzz {

// Makes `rom` hold `image` as Open ROM file leaves a loaded image: RomData a
// copy of it, CpuView of kCpuViewSize bytes, TargetMarks as large as the
// image, RomModified clear. CpuView and TargetMarks are filled with `junk`,
// so that a routine which relies on them being cleared for it shows up. The
// buffers of an image already in `rom` are reused: keep one RomImage across
// runs to spare the allocator.
void LoadRom(RomImage& rom, std::span<const std::uint8_t> image, std::uint8_t junk = 0xA5);

// Reads a file of the source tree (a test fixture) whole; breaks an
// invariant when it cannot.
std::string ReadSourceFile(const std::string& relativePath);

// The tables that `bytes` give as a table file (TablePath stays empty).
CharTable LoadTable(std::span<const std::uint8_t> bytes);

// The table of the demo kit (examples/demo.tbl: single characters, a few
// multi-character entries, bracketed names), loaded once.
const CharTable& DemoTable();
// A real DTE table (tests/data/nes-dte.tbl: two-character entries with
// blanks at either end), loaded once.
const CharTable& DteTable();

}  // namespace h4::fuzz
