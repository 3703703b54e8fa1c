#pragma once

#include <string>

#include "app/text_view.h"
#include "common/window_layer.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// The close query: runs each time the main window is about to close, whatever
// asked for it, and answers whether it may close.
//
// When the text view's text changed, it first offers to save the text
// (OfferToSaveText). Then, when the image holds unsaved changes, it asks "ROM
// data modified. Save data back to the ROM file?": Yes writes the image back
// through SaveRomFile, No drops the changes. Escape at either question, a
// cancelled or failed save of the text, or a Yes whose SaveRomFile fails
// (its Log line says why) refuses the close: the window stays open with its
// work, the buffers are kept, and the next close asks again. Otherwise it
// releases the image's buffers and returns true; running it again then asks
// nothing about the image.
[[nodiscard]] bool CloseQueryCommand(RomImage& rom, const CharTable& table, WindowLayer& window,
                                     TextViewState& view, const ReadTextView& read);

// The close query of a window without text: the image's part alone.
[[nodiscard]] bool CloseQueryCommand(RomImage& rom, WindowLayer& window);

}  // namespace h4
