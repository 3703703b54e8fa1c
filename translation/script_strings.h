#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "insert/line_encoder.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// The comment lines a translator keeps above a block's .TEXT line (after the
// address and original lines a decoded script gives it): "; @done" marks
// the string done even where its text is the original's own (a name, "OK"),
// and each "; @note: " line holds one line of a note about the string. They
// are plain comments to the insertion, so they survive any editor and git.
inline constexpr std::string_view kDoneMark = "; @done";
inline constexpr std::string_view kNotePrefix = "; @note: ";

// One .TEXT block of a script, as a spreadsheet row or the strings list
// shows it.
struct ScriptString {
  // Its number, from 1, in the order of the script's .TEXT lines.
  int number = 0;
  // The string's id: the name of the label before it when a pointer names
  // that label and it is the first block after it; otherwise that label's
  // name and the block's place after it ("_Label_0000B06D+1" for the second
  // block after the label); "+N" (N from 0) for a block before any label.
  // Ids stay the same however the text of the blocks changes.
  std::string id;
  // The lines of its .TEXT line and of the line that closed the block (its
  // .ENDT line; 0 when the file ends inside the block), as an editor counts
  // them (line feeds from 1).
  std::int64_t textLine = 0;
  std::int64_t endLine = 0;
  // Its text lines, each as the insertion reads it (trimmed), in order.
  std::vector<std::string> lines;
  // The bytes its text encodes to, as the insertion encodes them (a
  // character without a match gives none). At most kMaxStringBytes + 1 are
  // kept; `byteCount` counts them all.
  std::vector<std::uint8_t> codes;
  std::int64_t byteCount = 0;
  // Where the image's string paired with it lies (the file offset of its
  // length byte) and that string's codes; nullopt when the image has none
  // in its place.
  std::optional<std::int64_t> originalOffset;
  std::vector<std::uint8_t> originalCodes;
  // The notes and the done mark above its .TEXT line, and the first line of
  // those marks (0 when there are none).
  std::vector<std::string> notes;
  bool done = false;
  std::int64_t firstMarkLine = 0;

  // The block's text as one string, its lines joined by line feeds.
  std::string Text() const;
  // Whether the block holds text that encodes to other bytes than the
  // original, or is marked done.
  bool Translated() const;

  friend bool operator==(const ScriptString&, const ScriptString&) = default;
};

// Reads every .TEXT block of `script` (a script's bytes, read exactly as
// the insertion reads them) and pairs each with the string `original` (an
// image's bytes) holds in its place: the strings lie back to back from the
// .START-TEXT in force at the block's .TEXT line up to .END-TEXT - 1, and
// the n-th block after a .START-TEXT stands for the n-th string from there.
// `index` is built from the table the script is written for.
std::vector<ScriptString> ReadScriptStrings(std::span<const std::uint8_t> original,
                                            const EncodeIndex& index, std::string_view script);
// The same, with the original read a byte at a time through `original`
// (the byte at an offset below `originalSize`), for a reader that does not
// hold it whole: only the bytes of the strings paired are read.
using OriginalByte = std::function<std::uint8_t(std::size_t)>;
std::vector<ScriptString> ReadScriptStrings(std::size_t originalSize, const OriginalByte& original,
                                            const EncodeIndex& index, std::string_view script);
// ReadScriptStrings against the loaded image's original (a project's, else
// the bytes its file held when loaded, LoadedImageBytes), read where they
// are kept rather than copied whole, as a list shown while the user types
// needs; against the image as it stands when the loaded bytes of a page read
// are no longer known; against no bytes without an image.
std::vector<ScriptString> ReadLoadedScriptStrings(const RomImage& rom, const EncodeIndex& index,
                                                  std::string_view script);

// The CPU address of the string whose length byte is at file offset
// `offset`, as the decoded script's comments write it ("0000B06D").
std::string StringAddressText(std::int64_t offset);

// The text of `codes` as a translator reads and types it: each code's table
// text where that text reads back as the same code, "[$HH]" otherwise, the
// lines of a pre-filled block joined by line feeds. `index` is built from
// `table`.
std::string StringText(std::span<const std::uint8_t> codes, const CharTable& table,
                       const EncodeIndex& index);

}  // namespace h4
