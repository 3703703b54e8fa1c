#pragma once

#include <string>

#include "common/window_layer.h"
#include "rom/rom_image.h"

namespace h4 {

// Image information...: shows which image is open (ImageIdentityLines of the
// image as it stands, named by its file) in a modal message, and, with a
// project, the figures of its original after them. Needs a loaded image
// (kNoRomFileLoaded in the Log). Returns the text shown, empty when none.
std::string ImageInformationCommand(const RomImage& rom, WindowLayer& window);

}  // namespace h4
