#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/window_layer.h"
#include "rom/rom_image.h"

namespace h4 {

// (FileStamp is in rom/rom_image.h.)

// The stamp of the file at `path` (links followed); nullopt when there is
// none to look at.
std::optional<FileStamp> StampOfFile(const std::string& path);
// The stamp of the file open as `fd`.
std::optional<FileStamp> StampOfDescriptor(int fd);

// Whether the cartridge file changed on disk since the program last read or
// wrote it, and how it is now.
struct DiskChange {
  // False when the file is as the program left it (its stamp, or else its
  // bytes, page by page, are the same), when it is gone (a save makes it
  // anew), or when the program keeps no record of it (an image loaded
  // without one).
  bool changed = false;
  // The file's bytes now; nullopt when they could not be read.
  std::optional<std::vector<std::uint8_t>> now;
};
DiskChange FindDiskChange(const RomImage& rom);

// The file as it is now, `now`, with the pages this program wrote since it
// last read or wrote the file put over it: nullopt when the other program
// changed one of those pages too, or the file's size, so the two changes
// cannot both be kept.
std::optional<std::vector<std::uint8_t>> OwnChangesOver(const RomImage& rom,
                                                        const std::vector<std::uint8_t>& now);

// How Save ROM file goes on over a file another program changed.
enum class DiskChangeAnswer { kWriteOver, kWriteOwnChanges, kCancel };

// Asks, naming the file, whether to write the image over the other
// program's change, to write only this program's changes over the file as
// it is now (offered only when `canMerge`), or to cancel (Escape).
DiskChangeAnswer AskAboutDiskChange(WindowLayer& window, const std::string& path, bool canMerge);

// Takes the file as it is now as what the program last read or wrote: after
// a load or a save of `rom` to its own path.
void NoteOnDisk(RomImage& rom);

}  // namespace h4
