#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/window_layer.h"
#include "rom/rom_image.h"

namespace h4 {

// The question asked before a patch that writes into the 16-byte iNES
// header is applied, naming the patch by `name`.
std::string HeaderChangeQuestion(const std::string& name);

// Apply patch... with `patch` as the chosen patch's bytes and `name` as how
// the Log names it: reads it as ReadPatch does against the image as it
// stands, and changes the image only when the whole patch applies and, for
// an IPS patch that changes the header, only after the user said Yes to
// HeaderChangeQuestion (No, Escape or closing the box changes nothing). The
// change is an ordinary unsaved one: RomModified is set when a byte changed,
// and the bytes as loaded are kept (LoadedBytes) so that patches and
// progress still count from the file as loaded. Logs the refusal's lines,
// or "Patch '" + name + "' was applied: N bytes of the ROM data changed."
// and the "Process completed" line. Needs a loaded image
// (kNoRomFileLoaded). Returns 0 when the patch was applied, -1 otherwise.
[[nodiscard]] int ApplyPatchBytes(RomImage& rom, WindowLayer& window, const std::string& name,
                                  std::span<const std::uint8_t> patch);

// The same with the patch read whole from the file `path` (named by its full
// path); a file that cannot be read logs "Error: Could not open PATCH file '"
// + path + "'." and the system's reason.
[[nodiscard]] int ApplyPatchFile(RomImage& rom, WindowLayer& window, const std::string& path);

// Apply patch...: needs a loaded image ("Error: No ROM file loaded!"), asks
// for an IPS or BPS file and applies it (ApplyPatchFile); a cancelled
// dialog does nothing.
void ApplyPatchCommand(RomImage& rom, WindowLayer& window);

}  // namespace h4
