/*
 * Finds out whether a save would write over another program's change to the cartridge file, and
 * whether both changes can be kept. FindDiskChange compares stamps first and reads the file only
 * when they differ; the bytes it finds go to OwnChangesOver, whose result tells whether a merge
 * can be offered. Both rest on the stamp and page record that NoteOnDisk renews once file and
 * image agree.
 */
#include "rom/disk_change.h"

#include <sys/stat.h>

#include <algorithm>

#include "common/file_access.h"

namespace h4 {

namespace {

// Device and inode count beside size and time, so a file renamed into this one's place is normally
// told apart even when those two are equal.
FileStamp StampOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
          static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

}  // namespace

std::optional<FileStamp> StampOfFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return StampOf(st);
}

std::optional<FileStamp> StampOfDescriptor(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return StampOf(st);
}

DiskChange FindDiskChange(const RomImage& rom) {
  if (!rom.Buffers || !rom.DiskStamp || !rom.Buffers->Loaded.Recorded()) return {};
  const std::optional<FileStamp> stamp = StampOfFile(rom.RomPath);
  if (!stamp || *stamp == *rom.DiskStamp) return {};
  DiskChange change;
  change.changed = true;
  WholeFile file = ReadWholeFile(rom.RomPath);
  // The change is still reported without its bytes: the caller can ask about it but has nothing to
  // merge.
  if (!file.Ok()) return change;
  std::vector<std::uint8_t> now(file.bytes.begin(), file.bytes.end());
  // Touched or copied over with the same bytes: nothing to lose.
  if (now.size() == rom.Buffers->RomData.size() &&
      PageCrcs(now) == rom.Buffers->Loaded.DiskPageCrcs()) {
    // DiskStamp keeps its old value here, so later calls read the file again until NoteOnDisk
    // runs.
    return {};
  }
  change.now = std::move(now);
  return change;
}

std::optional<std::vector<std::uint8_t>> OwnChangesOver(const RomImage& rom,
                                                        const std::vector<std::uint8_t>& now) {
  if (!rom.Buffers) return std::nullopt;
  const std::vector<std::uint8_t>& image = rom.Buffers->RomData;
  const LoadedBytes& loaded = rom.Buffers->Loaded;
  if (now.size() != image.size()) return std::nullopt;
  const std::vector<std::uint32_t> nowCrcs = PageCrcs(now);
  const std::vector<std::uint32_t>& disk = loaded.DiskPageCrcs();
  std::vector<std::uint8_t> merged = now;
  for (const std::size_t page : loaded.PagesWrittenSinceDisk()) {
    // Two changes to one page conflict even at different bytes. With page 2 written here and page
    // 5 changed on disk, merged takes page 2 from the image and keeps page 5 of now; had page 2
    // changed on disk too, there would be no merge.
    if (page >= nowCrcs.size() || page >= disk.size() || nowCrcs[page] != disk[page]) {
      return std::nullopt;
    }
    const std::size_t at = page * LoadedBytes::kPageSize;
    const std::size_t end = std::min(at + LoadedBytes::kPageSize, image.size());
    std::copy(image.begin() + static_cast<std::ptrdiff_t>(at),
              image.begin() + static_cast<std::ptrdiff_t>(end),
              merged.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return merged;
}

DiskChangeAnswer AskAboutDiskChange(WindowLayer& window, const std::string& path, bool canMerge) {
  const std::string changed =
      "'" + path + "' was changed on disk by another program since it was read.";
  if (canMerge) {
    const std::optional<std::size_t> answer = window.AskChoice(
        changed +
            " Write this program's image over that change, or write only this program's "
            "changes over the file as it is now?",
        "Save ROM data...", {"Write over it", "Write only this program's changes", "Cancel"});
    // An empty answer equals neither number, so it ends as a cancel.
    if (answer == 0u) return DiskChangeAnswer::kWriteOver;
    if (answer == 1u) return DiskChangeAnswer::kWriteOwnChanges;
    return DiskChangeAnswer::kCancel;
  }
  const std::optional<std::size_t> answer = window.AskChoice(
      changed +
          " Its changes and this program's are in the same places. Write this program's image "
          "over that change?",
      "Save ROM data...", {"Write over it", "Cancel"});
  return answer == 0u ? DiskChangeAnswer::kWriteOver : DiskChangeAnswer::kCancel;
}

void NoteOnDisk(RomImage& rom) {
  if (!rom.Buffers) return;
  rom.DiskStamp = StampOfFile(rom.RomPath);
  // RomData must already equal the file: its CRCs become the disk's, and the list of written pages
  // is emptied.
  rom.Buffers->Loaded.MarkOnDisk(rom.Buffers->RomData);
}

}  // namespace h4
