#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4::test {

using Bytes = std::vector<std::uint8_t>;

// An image of `size` bytes that begins with the iNES signature, as a
// cartridge file does; every other byte a position-dependent pattern, so that
// a byte read from the wrong place shows. When the image holds the text
// region, the region is filled with zeros instead: every byte of it is then a
// string of length 0, and a test sets the strings it needs at the front.
Bytes PatternImage(std::size_t size);

// Stores `value` low byte first in pointer slot `n` of the pointer list.
void SetPointer(Bytes& image, int n, std::uint16_t value);
// Sets all eleven pointers.
void SetPointers(Bytes& image, const std::vector<std::uint16_t>& values);
// Copies `bytes` into the text bank from CPU address `address` on.
void PutBankBytes(Bytes& image, std::uint16_t address, const Bytes& bytes);
// File offset of the bank byte seen at CPU address `address`.
std::size_t BankFileOffset(std::uint16_t address);

// A loaded image holding `data` (LoadedRomImage, as Open ROM file leaves
// it), except that CpuView and TargetMarks hold leftovers of earlier work (a
// fixed filler byte), not zeros: code that relies on finding zeros there
// shows.
RomImage LoadedImage(Bytes data);

// A character table with the given entries and nothing else.
CharTable TableOf(const std::vector<std::pair<std::uint8_t, std::string>>& entries);

// A sample text bank: pointers 0xB06D, 0xB074, 0xB0A0, 0xB0C3, 0xB100, 0xB180,
// 0xB200, 0xB300, 0xB400, 0xB500, 0xB6A2; the region begins with the bytes
// 03 0A 0B 40 02 24 0A 01 0B and holds strings of length 0 after them.
Bytes SampleBankImage();
// Its table: A for 0x0A, B for 0x0B, ing for 0x24.
CharTable SampleBankTable();
// The same table as the text of a table file, CR LF line ends.
std::string SampleBankTableFile();
// The template expected for the sample bank image, with the given
// decoded texts of its first three strings.
std::string SampleBankTemplate(std::string_view first, std::string_view second,
                               std::string_view third);
// The template with and without the table.
std::string SampleBankTemplateWithTable();
std::string SampleBankTemplateWithoutTable();

// Where two texts first differ, with the bytes around it in hex; empty when
// they are equal.
std::string FirstDifference(std::string_view actual, std::string_view expected);

}  // namespace h4::test
