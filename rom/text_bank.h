#pragma once

#include <cstdint>

namespace h4 {

// Where the game keeps its miscellaneous text: one 16 KiB bank of PRG-ROM
// holding a list of eleven pointers followed by a run of length-prefixed
// strings. The layout is fixed; nothing of it is read from the image.
//
// File offsets count from the first byte of the cartridge file, its 16-byte
// iNES header included (they index RomData). CPU addresses are the 16-bit
// addresses under which the NES CPU sees the bank (they index CpuView and
// TargetMarks).

// File offset of the bank's first byte: bank 11, at 0x10 + 11 * 0x4000.
inline constexpr std::int32_t TextBankOffset = 0x2C010;
// Length of the bank; its last byte is at file offset 0x3000F.
inline constexpr std::int32_t TextBankSize = 0x4000;
// CPU address of the bank's first byte; the bank covers 0x8000 to 0xBFFF.
inline constexpr std::uint16_t TextBankBase = 0x8000;

// File offset of the pointer list (CPU 0xB057): PointerCount entries of two
// bytes, each the CPU address of a string stored low byte first. The list
// ends exactly where the text region begins.
inline constexpr std::int32_t PointerListOffset = 0x2F067;
inline constexpr int PointerCount = 11;

// The text region, CPU addresses TextStart up to but not including TextEnd
// (file offsets 0x2F07D to 0x2FC4F, 3,027 bytes): strings back to back, each
// a length byte L (0 to 255) followed by L character codes. The last string
// that starts below TextEnd may run past it.
inline constexpr std::uint16_t TextStart = 0xB06D;
inline constexpr std::uint16_t TextEnd = 0xBC40;

// Smallest image that holds the whole bank: TextBankOffset + TextBankSize.
inline constexpr std::int32_t MinimumRomSize = 0x30010;

static_assert(MinimumRomSize == TextBankOffset + TextBankSize);
static_assert(PointerListOffset + 2 * PointerCount == TextStart - TextBankBase + TextBankOffset);

// The CPU address a label takes for a file offset: (offset - 0x4010) AND
// 0xFFFF, computed in 32 bits with only the low 16 bits kept, so an offset
// below 0x4010 wraps around. Inside the text bank this is the bank's own
// mapping (0x2C010 gives 0x8000); in other banks it gives whatever the rule
// gives, which is what the insertion stores in that case.
std::uint16_t FileOffsetToCpu(std::int32_t offset);

}  // namespace h4
