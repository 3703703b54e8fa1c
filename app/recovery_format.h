#pragma once

// The file of a recovery copy: the unsaved work it holds and its format.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rom/rom_image.h"
#include "table/table_encoding.h"

namespace h4 {

// One run of bytes the user changed in the image: at Offset, the loaded
// bytes Before (what the file held) and the bytes After that replace them,
// of the same length. Inside a run a byte may be unchanged (Before and After
// agree there): short gaps go with the run around them. An empty Before
// means the loaded bytes were not known; After then is the image from
// Offset on as it stood.
struct ImageChange {
  std::uint64_t Offset = 0;
  std::vector<std::uint8_t> Before;
  std::vector<std::uint8_t> After;

  bool operator==(const ImageChange&) const = default;
};

// The unsaved changes of an image, against the file as it was loaded.
struct ImageChanges {
  // The file's size when it was loaded.
  std::uint64_t RomSize = 0;
  // In ascending order of Offset, never overlapping.
  std::vector<ImageChange> Changes;

  bool operator==(const ImageChanges&) const = default;
};

// The runs in which `now` differs from `loaded` (of the same size).
ImageChanges ChangesBetween(std::span<const std::uint8_t> loaded,
                            std::span<const std::uint8_t> now);

// The changes of a loaded image since its file was read. When the loaded
// bytes are lost (LoadedBytes::Rebuild fails), one change holds the whole
// image with its Before unknown.
ImageChanges ChangesSinceLoad(const RomBuffers& buffers);
// The same for a loaded image; no changes when none is loaded.
ImageChanges ChangesSinceLoad(const RomImage& rom);
// ChangesSinceLoad read from the pages kept since the load alone (the only
// ones a writer that keeps a page before it changes it can have changed),
// with no copy or check sum of the rest: what the window keeps at a pause
// in typing costs what was changed, not the image's size. The same changes
// as ChangesSinceLoad while every write kept its page first.
ImageChanges ChangesInKeptPages(const RomBuffers& buffers);
// The same for a loaded image; no changes when none is loaded.
ImageChanges ChangesInKeptPages(const RomImage& rom);

// Unsaved work as the window keeps it for after a crash: the view's text, and
// the image's changes while it holds unsaved changes, with the names of the
// files they belong to. It lives in the user's state folder, never beside
// the user's files.
struct RecoveryCopy {
  // When the copy was written, in seconds since 1970 (UTC).
  std::int64_t SavedAt = 0;
  // The files the work belongs to; empty when there was none.
  std::string RomPath;
  std::string TablePath;
  std::string TextPath;
  // How the view showed the text's bytes.
  TextEncoding Encoding = TextEncoding::kLatin1;
  // Whether the text differed from its file (or from what filled the view).
  bool TextModified = false;
  // The view's text exactly as it stood, lines separated by '\n'. It may hold
  // characters no encoding can save yet: they are work too.
  std::u16string Text;
  // The image's unsaved changes, while it had some.
  std::optional<ImageChanges> RomChanges;
  // Where the work's files are no paths of this machine (a page's picked
  // files, named as the user picked them): the image's bytes as its file
  // held them when loaded, and the table's; nullopt where RomPath and
  // TablePath are read again. Never in a copy's file.
  std::optional<std::string> RomFile;
  std::optional<std::string> TableFile;
  // A page's open project, likewise: the project file's name and bytes, the
  // glossary given with it, and the original's bytes where the image was
  // not loaded from them (RomFile is then the output's). Never in a copy's
  // file.
  std::string ProjectPath;
  std::optional<std::string> ProjectFile;
  std::optional<std::string> GlossaryFile;
  std::optional<std::string> OriginalFile;
};

// The file format of a copy: a first line naming the format, then one field
// per line, each text field by its length in bytes so that any byte is kept
// (the text as UTF-16LE), the text before the image's changes, and a last
// line with the CRC-32 of all before it. ParseRecoveryCopy takes exactly
// what FormatRecoveryCopy gives and refuses anything else (a copy cut short,
// changed, of another version) with nullopt.
std::string FormatRecoveryCopy(const RecoveryCopy& copy);
std::optional<RecoveryCopy> ParseRecoveryCopy(std::string_view bytes);

// What can be read of a copy that ParseRecoveryCopy refuses.
struct RecoveryCopyPart {
  // What is wrong with it, as a Log line ends: "it is cut short after 120
  // bytes", "its check sum does not match its content", ...
  std::string Fault;
  // The fields read up to the fault; RomChanges is never set, as a part of
  // the image's changes is no work to put back.
  RecoveryCopy Copy;
  // Whether the text field was read whole (Copy.Text holds it).
  bool HasText = false;
};
RecoveryCopyPart ReadRecoveryCopyPart(std::string_view bytes);

}  // namespace h4
