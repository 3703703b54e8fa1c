#pragma once

#include "common/window_layer.h"
#include "rom/rom_image.h"

namespace h4 {

// The close query: runs each time the main window is about to close, whatever
// asked for it. Offers to save the image when it holds unsaved changes (Yes
// writes it back through SaveRomFile, whose outcome is only logged), then
// releases the image's buffers. It never refuses the close: the window closes
// after either answer, also when the save failed. Running it again once the
// buffers are released asks nothing.
void CloseQueryCommand(RomImage& rom, WindowLayer& window);

}  // namespace h4
