#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/view_bytes.h"
#include "common/window_layer.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// Reads the text view's content; the commands call it only when they need it.
using ReadTextView = std::function<TextViewBytes()>;

// What the window knows about the text in its view, besides the text itself.
// What a file held when the view last read or wrote it: its size and the
// CRC-32 of its bytes, so that a change by another program is told from the
// view's own save (which writes what the stamp says) and from a file only
// touched.
struct ContentStamp {
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  bool operator==(const ContentStamp&) const = default;
};
ContentStamp ContentStampOfBytes(std::string_view bytes);
// The stamp of the file at `path` as it is now; nullopt when it cannot be
// read (gone, renamed away, unreadable).
std::optional<ContentStamp> ContentStampOfFile(const std::string& path);

struct TextViewState {
  // The text changed since the view was last filled (Decode Text, Decode
  // Text, pre-filled, Open TEXT file) or saved (Save TEXT DATA to a file).
  // The window sets it at every change of the text; the commands that fill
  // or save the view clear it.
  bool TextModified = false;
  // Full path of the file last opened into the view or saved from it; empty
  // until then. Save TEXT DATA to a file offers this name.
  std::string TextPath;
  // What TextPath held when the view last read it or wrote it; nullopt
  // when not known (no file, or one not read since).
  std::optional<ContentStamp> TextFileStamp = std::nullopt;
};

// Whether the view's file was changed by another program since the view read
// or wrote it: it holds other bytes than its stamp says, or it is gone. False
// without a view file or a stamp.
bool ViewFileChangedOnDisk(const TextViewState& view);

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
// failed (its own Log line says why). Where the window layer saves files
// itself (SavesFilesItself), Yes hands it the view's bytes instead of the
// save dialog: "Success: TEXT data saved to '<name>'." and the mark cleared
// only once it says the file was saved; handed on (a download), the action
// goes on with no such line; cancelled or refused, false, the mark kept.
//
// Insert TEXT data to ROM of files `chosen` while the view may hold one of
// them: when the view's file is among them and the view holds changes not
// saved to it, asks (caption kInsertViewCaption) with three answers: "Save
// and insert" saves the view to it (SaveTextData, with its question when the
// file changed on disk) and the saved file is inserted; "Insert the file on
// disk" inserts it as it is; "Cancel", or Escape, inserts nothing. Returns
// whether the insertion may go on.
[[nodiscard]] bool OfferToSaveInsertedView(const RomImage& rom, const CharTable& table,
                                           WindowLayer& window, TextViewState& view,
                                           const ReadTextView& read,
                                           const std::vector<std::string>& chosen);
inline constexpr char kInsertViewCaption[] = "Insert TEXT data to ROM...";

[[nodiscard]] bool OfferToSaveText(const RomImage& rom, const CharTable& table, WindowLayer& window,
                                   TextViewState& view, const ReadTextView& read);

}  // namespace h4
