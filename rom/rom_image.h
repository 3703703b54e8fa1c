#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/zeroed_bytes.h"
#include "rom/loaded_bytes.h"

namespace h4 {

// Which file lies at a path, and as it was when looked at: another program
// that writes the file changes its time, its size or (saving by rename) its
// identity.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Size of CpuView: indexed by 16-bit CPU address, with room to spare.
inline constexpr std::int32_t kCpuViewSize = 0x20000;

// A project's original image: the file a translation counts from, which is
// never written.
struct OriginalImage {
  // Its full path.
  std::string path;
  // Its bytes as read when the project was opened.
  std::vector<std::uint8_t> bytes;
};

// The buffers of a loaded image. They exist together or not at all.
struct RomBuffers {
  // The whole cartridge file, byte for byte, its 16-byte header included.
  // Every offset the program uses is an index into this buffer.
  std::vector<std::uint8_t> RomData;
  // Work buffer of the decoder, indexed by CPU address (kCpuViewSize bytes).
  // Zero, and costing no memory, until the decoder first uses it.
  ZeroedBytes CpuView;
  // One mark per CPU address, RomSize bytes; the decoder clears and fills it.
  ZeroedBytes TargetMarks;
  // The file's bytes as they were loaded, for patches against them. Whatever
  // writes into RomData calls Loaded.KeepBefore first.
  LoadedBytes Loaded;
  // The file the bytes were loaded from (RomPath at the load).
  std::string LoadedFrom;
  // With a project, its original image, which progress, patches and the
  // decoded comments count from instead of the file as loaded; released with
  // the image (another Open ROM file leaves none).
  std::optional<OriginalImage> Original;
};

// The one in-memory copy of the cartridge file. The image never changes size:
// other code writes into RomData in place and never inserts or removes bytes.
struct RomImage {
  // Full path of the file last chosen in the Open ROM file dialog. May hold a
  // path while Buffers is empty (after a failed open or after the close
  // query released the buffers); the image then counts as not loaded.
  std::string RomPath;
  // Size of the file as last measured by Open ROM file; kept when the
  // buffers are released.
  std::int32_t RomSize = 0;
  // Absent at start and after FreeRomBuffers.
  std::optional<RomBuffers> Buffers;
  // Set whenever the insertion writes into RomData; cleared by a load and by
  // a successful SaveRomFile.
  bool RomModified = false;
  // The file at RomPath as the program last read or wrote it (which file,
  // its size and time), for Save ROM file to notice another program's
  // change; nullopt when not known.
  std::optional<FileStamp> DiskStamp;
  // The files already told, this run, that they now hold the translation
  // (NowHoldsTranslationLine): the line is given once per file.
  std::vector<std::string> TranslationNoticed;
};

// True when RomPath is not empty and the buffers are present. Every command
// that needs the image tests this first.
bool IsRomLoaded(const RomImage& rom);

// The image's bytes as they stand (RomData), for reading; empty without an
// image. A frontend reads the image through this, never through Buffers.
std::span<const std::uint8_t> ImageBytes(const RomImage& rom);

// Which load the image's bytes come from: every load of the run records a
// number of its own (LoadedBytes::RecordNumber), so that a frontend can tell
// whether a command loaded an image, the same bytes again included; 0
// without an image or a record.
std::uint64_t LoadNumber(const RomImage& rom);

// The bytes the translation counts from: a project's original image when
// there is one (RomBuffers::Original), else the bytes the image's file held
// when it was loaded (LoadedBytes::Rebuild over RomData); nullopt without an
// image, or when they are no longer known. Progress, room reports and
// patches compare the image with these.
std::optional<std::vector<std::uint8_t>> LoadedImageBytes(const RomImage& rom);

// The bytes the image's file held when it was loaded, a project's original
// or not (a project's output given back is loaded from its own bytes);
// nullopt without an image, or when they are no longer known.
std::optional<std::vector<std::uint8_t>> BytesAsLoaded(const RomImage& rom);

// The project's original image, or null without one.
const OriginalImage* OriginalOf(const RomImage& rom);

// The image Open ROM file leaves after reading the file `path` whole and
// finding `data` in it: RomData holds `data`, CpuView and TargetMarks their
// sizes in zeros, Loaded has recorded `data`, RomSize is its size, and
// RomModified is clear. For images made in memory (tests, benchmarks, fuzz
// targets, a page's upload); `data` must be a size Open ROM file loads (at
// most INT32_MAX bytes) and `path` not empty. Throws std::bad_alloc when
// memory runs short.
RomImage LoadedRomImage(std::vector<std::uint8_t> data, std::string path);

// The four bytes an iNES cartridge file begins with: "NES" and 0x1A.
inline constexpr std::uint8_t kInesSignature[] = {'N', 'E', 'S', 0x1A};

// Whether `bytes` (a file from its start) begin with kInesSignature.
inline bool HasInesSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= sizeof kInesSignature &&
         std::equal(std::begin(kInesSignature), std::end(kInesSignature), bytes.begin());
}

// Releases RomData, CpuView and TargetMarks. Leaves RomSize, RomPath and
// RomModified alone.
void FreeRomBuffers(RomImage& rom);

// Length in bytes of an open stream, leaving its position where it was.
// Returns -1 when the stream cannot be measured.
std::int64_t FileSizeOf(std::FILE* file);

}  // namespace h4
