#pragma once

#include <string>

#include "common/output_target.h"
#include "common/window_layer.h"
#include "rom/rom_image.h"

namespace h4 {

enum class PatchFormat { kIps, kBps };

// Export IPS patch... / Export BPS patch...: asks for a file and writes to
// it, never half written, a patch that turns the cartridge file as Open ROM
// file loaded it into the image as it is now (saved or not). The image,
// RomPath and RomModified do not change. Needs a loaded image ("Error: No
// ROM file loaded!"); a cancelled dialog does nothing. Logs the file written
// and the "Process completed" line, or why no patch was written. The chosen
// file is checked first by MayWriteTarget against `inputs` (the image's own
// file is always one of them): an input is refused with a Log line, an
// existing file is replaced only after the user said Yes.
void ExportPatchCommand(const RomImage& rom, WindowLayer& window, const std::string& StartDir,
                        PatchFormat format, WorkInputs inputs = {});

}  // namespace h4
