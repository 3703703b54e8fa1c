#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/view_bytes.h"
#include "common/window_layer.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// Reads the text view's content; the commands call it only when they need it.
using ReadTextView = std::function<TextViewBytes()>;

// What the window knows about the text in its view, besides the text itself.
struct TextViewState {
  // The text changed since the view was last filled (Decode Text, Decode
  // Text, pre-filled, Open TEXT file) or saved (Save TEXT DATA to a file).
  // The window sets it at every change of the text; the commands that fill
  // or save the view clear it.
  bool TextModified = false;
  // Full path of the file last opened into the view or saved from it; empty
  // until then. Save TEXT DATA to a file offers this name.
  std::string TextPath;
};

// The file whose content the view holds: the view's file while the text is
// unchanged since it was opened or saved; empty when the text has changes
// the file does not hold, or the view holds no file. Recovered work keeps
// this as the view's file: recovered changes are no file's content.
std::string FileOfViewText(const TextViewState& view);

// The name Insert the view's text gives the view's text (InsertViewText-
// Command's `name`): the view's file while the text is that file's content,
// unchanged since it was opened or saved; empty, for "(text view)", when the
// text has changes the file does not hold or the view holds no file.
std::string InsertedViewName(const TextViewState& view);

// Whether an insertion's report of the file `path` is about the view: the
// view's own text inserted as it stands (kTextViewName), or the file the
// view holds, however its path is spelt.
bool ReportIsOfView(const std::string& path, const TextViewState& view);

// Before changed text is replaced or dropped: when view.TextModified is set,
// asks "TEXT data modified. Save it to a file?" (Yes, No; Escape cancels).
// Yes runs Save TEXT DATA to a file. Returns true when the action may go on:
// the text is unchanged, was saved, or the user answered No. Returns false
// when the user cancelled the question or the save dialog, or the save
// failed (its own Log line says why).
[[nodiscard]] bool OfferToSaveText(const RomImage& rom, const CharTable& table, WindowLayer& window,
                                   const std::string& StartDir, TextViewState& view,
                                   const ReadTextView& read);

}  // namespace h4
