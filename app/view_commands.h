#pragma once

#include <string>

#include "app/text_view.h"
#include "common/window_layer.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// What Decode Text puts into the view.
enum class DecodeKind {
  kTemplate,  // Decode Text: every string's block empty (DecodeTextCommand)
  kFilled,    // Decode Text, pre-filled: every block holds its string's text
              // (DecodeFilledTextCommand, as the companion's decode --filled)
};

// Decode Text in the window: when the image can be decoded, first offers to
// save changed text (OfferToSaveText); unless that cancels, the view gets the
// decoded script as DecodeTextCommand or DecodeFilledTextCommand gives it,
// the text counts as unchanged and the view holds no file (view.TextPath is
// cleared: the decoded text is no file's content). This is the one command
// that makes the view a view of no file; reopening its file, showing it in
// another encoding and editing it keep view.TextPath. When the image cannot be decoded the
// command logs why, as those do, and asks nothing.
void DecodeTextIntoViewCommand(RomImage& rom, const CharTable& table, WindowLayer& window,
                               TextViewState& view, const ReadTextView& read, DecodeKind kind);

// Open TEXT file: asks for a script file in the shared open dialog (title
// "Select a TEXT file to edit.", scripts or all files; the name typed need
// not exist). Once a file is chosen, offers to save changed text
// (OfferToSaveText; a cancel ends the command), then reads the file whole and
// hands its bytes to the view unchanged, so that Save TEXT DATA to a file
// writes them back as they were (line ends as CR LF). Logs "Success: TEXT
// data loaded from '" + path + "'."; the text counts as unchanged and
// view.TextPath becomes the file's path. A file that cannot be read logs
// "Error: Could not open TEXT file '" + path + "'." and the system's reason,
// and leaves the view and its state as they were. Needs no image.
void OpenTextFileCommand(const RomImage& rom, const CharTable& table, WindowLayer& window,
                         TextViewState& view, const ReadTextView& read);

// Open TEXT file of a file already chosen (a file dropped on the window):
// the command above from its question about changed text on.
void OpenTextFile(const RomImage& rom, const CharTable& table, WindowLayer& window,
                  TextViewState& view, const ReadTextView& read, const std::string& path);

// Open TEXT file of a file whose bytes the caller read (a file a page was
// handed), named `name` (view.TextPath) in every line: OpenTextFile from
// its question about changed text on.
void OpenTextBytes(const RomImage& rom, const CharTable& table, WindowLayer& window,
                   TextViewState& view, const ReadTextView& read, const std::string& name,
                   const std::string& bytes);

}  // namespace h4
