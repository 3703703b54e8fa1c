#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/output_target.h"
#include "common/window_layer.h"
#include "rom/rom_image.h"

namespace h4 {

enum class PatchFormat { kIps, kBps };

// Why no patch was made: the image's changes lie where IPS cannot reach
// (offset 0x1000000 and above, or a size change)...
inline constexpr char kIpsOutOfReach[] =
    "Error: The changes lie beyond what an IPS patch can address.";
// ...or the bytes as loaded cannot be rebuilt (something changed the image
// without keeping them first): two Log lines.
inline constexpr char kLoadedBytesLost[] =
    "Error: The ROM data as it was loaded is no longer known.";
inline constexpr char kLoadedBytesLostHint[] = "       Open the ROM file again to make a patch.";

// A patch from the cartridge file as Open ROM file loaded it (with a
// project, from its original: LoadedImageBytes) to the image as it is now,
// or the Log lines that say why there is none.
struct PatchSinceLoad {
  // Empty when `errorLines` is not.
  std::optional<std::vector<std::uint8_t>> bytes;
  // The image the patch starts from (the file as loaded); empty when there
  // is no patch.
  std::vector<std::uint8_t> source;
  // kNoRomFileLoaded without an image; kLoadedBytesLost and its hint when
  // the loaded bytes are lost; kIpsOutOfReach when IPS cannot hold the
  // changes. Empty when `bytes` holds the patch.
  std::vector<std::string> errorLines;
};

// The patch Export IPS/BPS patch writes, made from the image's LoadedBytes;
// the image does not change. The only way any frontend makes such a patch.
[[nodiscard]] PatchSinceLoad MakePatchSinceLoad(const RomImage& rom, PatchFormat format);

// What a patch starts from when it is not the file as loaded: a project's
// original image, by its file name, and the name of the image the patch
// makes (the project's output), for the checksums file beside the patch.
struct PatchBase {
  std::vector<std::uint8_t> bytes;
  std::string name;
  std::string resultName;
};

// A patch from `base` (not the file as loaded) to the image as it is now;
// `source` is base's bytes.
[[nodiscard]] PatchSinceLoad MakePatchFromBase(const RomImage& rom, const PatchBase& base,
                                               PatchFormat format);

// The name of the image a patch made by ExportPatch starts from: base's, a
// project's original, or the image's own file.
std::string SourceName(const RomImage& rom, const PatchBase* base);

// The file name Export IPS/BPS patch offers for the image loaded from
// `RomPath`: the cartridge file's name, without its folder, its extension
// (from its last dot on) replaced by ".ips" or ".bps"; empty when RomPath
// names no file.
[[nodiscard]] std::string SuggestedPatchName(const std::string& RomPath, PatchFormat format);

// The Log lines of a patch that could not be written to `path` (`saved` is
// not Ok): what failed and the system's reason. Export IPS/BPS patch and the
// companion's --ips and --bps say it in these words.
std::vector<std::string> PatchNotWrittenLines(const std::string& path, const ReplaceResult& saved);

// Export IPS patch... / Export BPS patch...: asks for a file and writes to
// it (the dialog offers SuggestedPatchName, and adds the format's extension
// to a name typed without one), never half written, a patch that turns the
// cartridge file as Open ROM
// file loaded it into the image as it is now (saved or not). The image,
// RomPath and RomModified do not change. Needs a loaded image ("Error: No
// ROM file loaded!"); a cancelled dialog does nothing. Logs the file
// written, the save's warnings (ReplaceResult::WarningLines, as Save ROM
// file logs them) and the "Process completed" line, or why no patch was
// written. The chosen
// file is checked first by MayWriteTarget against `inputs` (the image's own
// file is always one of them): an input is refused with a Log line, an
// existing file is replaced only after the user said Yes.
// Beside the patch goes its checksums file (PatchChecksumsPath,
// PatchChecksumsText), replaced without a question as part of the patch;
// when it cannot be written, "Warning: " lines say so (the patch stands).
// With `base`, the patch starts from base's bytes instead of the file as
// loaded (a project's original).
void ExportPatchCommand(const RomImage& rom, WindowLayer& window, PatchFormat format,
                        WorkInputs inputs = {}, const PatchBase* base = nullptr);

// Export IPS/BPS patch... with `path` as the chosen file: the command above
// from its check of the file on (no image: kNoRomFileLoaded, nothing
// written). Returns 0 when the patch was written to `path`, -1 otherwise
// (the reason logged, or the user declined to replace the file).
[[nodiscard]] int ExportPatch(const RomImage& rom, WindowLayer& window, const std::string& path,
                              PatchFormat format, WorkInputs inputs = {},
                              const PatchBase* base = nullptr);

// A patch as the program hands it out: its bytes and the text of the
// checksums file that goes beside it (PatchChecksumsText).
struct PatchFiles {
  std::vector<std::uint8_t> patch;
  std::string checksums;
};

// Export IPS/BPS patch... of a patch whose writing is the caller's (a page
// hands it to the browser as a download), named `name`: the patch of the
// image (from `base` when given, else from the file as loaded) and its
// checksums text, or nullopt after logging why there is none (the
// errorLines of MakePatchSinceLoad or MakePatchFromBase). Logs nothing else.
// Export IPS/BPS patch... makes the patch it writes through this.
[[nodiscard]] std::optional<PatchFiles> PatchToSave(const RomImage& rom, LogSink& log,
                                                    const std::string& name, PatchFormat format,
                                                    const PatchBase* base = nullptr);

// What came of writing a patch and its checksums file.
struct PatchWriteResult {
  // Whether the patch was written; its checksums file may still have failed.
  bool written = false;
  // When not written, PatchNotWrittenLines; else the save's warning lines
  // (SaveWarningLines), then those of the checksums file: its own save
  // warnings, or two "Warning: " lines saying it could not be written.
  std::vector<std::string> lines;
};

// Writes the patch to `path`, never half written, then its checksums file
// beside it (PatchChecksumsPath), replaced without a question as part of the
// patch. The one way the program writes a patch file (Export IPS/BPS patch,
// the companion's --ips and --bps).
[[nodiscard]] PatchWriteResult WritePatchFiles(const std::string& path, const PatchFiles& files);

}  // namespace h4
