/*
 * Builds, queries and releases the in-memory cartridge image. The functions that hand out bytes or
 * the original go through IsRomLoaded before they touch the buffers, so an image that has a path
 * but no buffers answers with an empty span, nullopt or null. LoadNumber tests the buffers alone.
 */
#include "rom/rom_image.h"

#include <sys/types.h>

#include <utility>

namespace h4 {

bool IsRomLoaded(const RomImage& rom) { return !rom.RomPath.empty() && rom.Buffers.has_value(); }

std::uint64_t LoadNumber(const RomImage& rom) {
  return rom.Buffers ? rom.Buffers->Loaded.RecordNumber() : 0;
}

std::span<const std::uint8_t> ImageBytes(const RomImage& rom) {
  if (!IsRomLoaded(rom)) return {};
  return rom.Buffers->RomData;
}

std::optional<std::vector<std::uint8_t>> LoadedImageBytes(const RomImage& rom) {
  if (!IsRomLoaded(rom)) return std::nullopt;
  if (rom.Buffers->Original) return rom.Buffers->Original->bytes;
  return BytesAsLoaded(rom);
}

std::optional<std::vector<std::uint8_t>> BytesAsLoaded(const RomImage& rom) {
  if (!IsRomLoaded(rom)) return std::nullopt;
  return rom.Buffers->Loaded.Rebuild(rom.Buffers->RomData);
}

const OriginalImage* OriginalOf(const RomImage& rom) {
  if (!IsRomLoaded(rom) || !rom.Buffers->Original) return nullptr;
  return &*rom.Buffers->Original;
}

RomImage LoadedRomImage(std::vector<std::uint8_t> data, std::string path) {
  RomImage rom;
  rom.RomPath = std::move(path);
  rom.RomSize = static_cast<std::int32_t>(data.size());
  RomBuffers& buffers = rom.Buffers.emplace();
  buffers.CpuView = ZeroedBytes(kCpuViewSize);
  buffers.TargetMarks = ZeroedBytes(data.size());
  // The move comes after the last use of data.size(), since a moved-from vector would give RomSize
  // and TargetMarks the wrong length. Record then reads the bytes from RomData.
  buffers.RomData = std::move(data);
  buffers.Loaded.Record(buffers.RomData);
  buffers.LoadedFrom = rom.RomPath;
  return rom;
}

void FreeRomBuffers(RomImage& rom) { rom.Buffers.reset(); }

std::int64_t FileSizeOf(std::FILE* file) {
  const off_t here = ::ftello(file);
  if (here < 0 || ::fseeko(file, 0, SEEK_END) != 0) return -1;
  // A failed ftello yields -1 here, which is returned as it is once the position is restored.
  const off_t size = ::ftello(file);
  if (::fseeko(file, here, SEEK_SET) != 0) return -1;
  return size;
}

}  // namespace h4
