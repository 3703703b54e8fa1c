#pragma once

#include <cstdint>
#include <string_view>

#include "common/window_layer.h"
#include "rom/rom_image.h"

namespace h4 {

// Ends an insertion with an error about script line `lineNumber`: appends
// "[" + (lineNumber + 1) + "] Insert Error: " + reason, then the line asking
// to revise the script. Every check that guards a write of the insertion
// reports through here.
void ReportInsertError(LogSink& window, std::int64_t lineNumber, std::string_view reason);

// Whether the next byte fits in the text region. Callers pass WritePos + 1 as
// `position` (computed in 64 bits, so it cannot overflow), which makes
// EndOffset - 2 the last offset that can receive a byte; while EndOffset is
// -1 (no .END-TEXT read yet) every position of the image fails. Returns 0
// when position < EndOffset; otherwise reports that the region is full and
// returns -1, and the caller writes nothing more and ends the command.
[[nodiscard]] int CheckWriteRoom(std::int64_t position, std::int64_t lineNumber,
                                 std::int32_t EndOffset, LogSink& window);

// How many bytes of the image the insertion may write, from offset 0: the
// smaller of RomSize and RomData's size; 0 when the image has no buffers.
std::int64_t WritableImageSize(const RomImage& rom);

// Whether `offset` is a byte of the loaded image: 0 <= offset < RomSize (and
// inside RomData). Run after CheckWriteRoom has allowed a byte, just before
// it is written. Returns 0 when it is; otherwise reports the write outside
// the image and returns -1, and the caller writes nothing and ends the
// command. An image without buffers holds no byte at all.
[[nodiscard]] int CheckWriteInImage(std::int64_t offset, std::int64_t lineNumber,
                                    const RomImage& rom, LogSink& window);
// The same against an image of `imageSize` writable bytes (WritableImageSize).
[[nodiscard]] int CheckWriteInImage(std::int64_t offset, std::int64_t lineNumber,
                                    std::int64_t imageSize, LogSink& window);

// The iNES header: the image's first 16 bytes, which describe the cartridge
// to emulators. No script has a reason to write there; a .START-TEXT that
// lost its "$" (".START-TEXT = 2F07D" reads as 2) would.
inline constexpr std::int64_t kInesHeaderSize = 16;

// Whether `offset`, already known to lie inside the image, lies past the
// iNES header. Run right after CheckWriteInImage. Returns 0 when it does;
// otherwise reports the write into the header and returns -1, and the caller
// writes nothing and ends the command.
[[nodiscard]] int CheckWritePastHeader(std::int64_t offset, std::int64_t lineNumber,
                                       LogSink& window);

}  // namespace h4
