#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/output_target.h"
#include "common/window_layer.h"
#include "rom/rom_image.h"

namespace h4 {

// Open ROM file: asks for a cartridge file and loads it whole, replacing the
// image. The previous image is released once a file has been chosen, after
// offering to save it when it holds unsaved changes (Escape there, or a Yes
// whose save fails, cancels the load, and the image keeps its changes). A
// file that cannot be read whole leaves no image and the modal message
// "Error: Could not open ROM file.", which names no file: two Log lines
// follow it, the full path in quotes and the reason (ReasonLine), seven
// blanks first. A successful load clears RomModified and logs the full path,
// then NoInesSignatureLine when the file does not begin as an iNES file.
void OpenRomFileCommand(RomImage& rom, WindowLayer& window);

// Whether a load records the loaded bytes (RomBuffers::Loaded, a CRC-32 of
// every page of the file), which patches and room reports against the file
// as loaded need. Only a run that makes neither, such as the companion's
// insertion into an image file, leaves them out: its Loaded stays empty, so
// that any later patch fails as with loaded bytes lost.
enum class LoadedRecord { kRecord, kSkip };

// Open ROM file from its second step on, with `path` as the chosen file (a
// file dropped on the window, or the dialog's answer): offers to save
// unsaved changes, then loads `path` as OpenRomFileCommand does.
void OpenRomFile(RomImage& rom, WindowLayer& window, const std::string& path,
                 LoadedRecord record = LoadedRecord::kRecord);

// Open ROM file of a file whose bytes the caller read (a file a page was
// handed): OpenRomFile from its question about unsaved changes on, the
// image named `name` (RomPath) in every line.
void OpenRomBytes(RomImage& rom, WindowLayer& window, const std::string& name,
                  std::span<const std::uint8_t> bytes, LoadedRecord record = LoadedRecord::kRecord);

// The Log line of a loaded file that lacks kInesSignature (a picture, a
// script picked by mistake): it is loaded all the same, and this line
// follows its success line.
std::string NoInesSignatureLine(const std::string& path);

// Save ROM file: asks whether to write the image back to its file (always,
// changed or not) and does so on Yes.
void SaveRomFileCommand(RomImage& rom, WindowLayer& window);

// What came of offering to save the image's changes.
enum class SaveOffer {
  kGoOn,        // nothing to save, saved, or the user answered No
  kSaveFailed,  // the user answered Yes and SaveRomFile failed (and logged why)
  kCancelled,   // the user pressed Escape or closed the question's box
};

// Asks "ROM data modified. Save data back to the ROM file?" when a loaded
// image holds unsaved changes, and saves it through SaveRomFile on Yes. Asks
// nothing when the image is unchanged or not loaded. The question can be
// cancelled; the caller decides what a failed save means for its action.
// Where the window layer saves files itself (SavesFilesItself), Yes hands it
// the image's bytes: saved (RomFileSavedElsewhere's line, under the name it
// was saved as) only once it says so; handed on (a download), kGoOn with no
// such line; its save cancelled, kCancelled; refused, kSaveFailed.
[[nodiscard]] SaveOffer OfferToSaveChanges(RomImage& rom, WindowLayer& window);

// Writes the image back over RomPath, never leaving that file half written.
// Returns 0 when the file was written (after the "ROM data was saved" line
// come the save's warning lines, if any) or when there is no image to write,
// -1 after logging the error line and the system's reason (ReasonLine);
// RomModified is cleared only on success.
[[nodiscard]] int SaveRomFile(RomImage& rom, WindowLayer& window);

// "ROM data was saved to '<file name>'.", the line of a written image.
std::string RomSavedLine(const std::string& path);

// The image written to its file by someone else than this program (a page
// handing it to the browser's save picker): the line WriteRomFile logs
// once it wrote the file, and RomModified cleared. Nothing without an
// image.
void RomFileSavedElsewhere(RomImage& rom, WindowLayer& window, const std::string& name);

// Save ROM file as...: asks for a file (a name without an extension gets
// ".nes") and writes the image there as
// SaveRomFile writes it (never half written); on success that file becomes
// RomPath and RomModified is cleared. On failure RomPath and RomModified stay
// as they were. Logs the "Process completed" line after any write it tried;
// a cancelled dialog does nothing. The chosen file is checked first by
// MayWriteTarget against `inputs` (the table and the script in use): one of
// them is refused with a Log line, an existing file is replaced only after
// the user said Yes.
void SaveRomFileAsCommand(RomImage& rom, WindowLayer& window, const WorkInputs& inputs = {});

// Save ROM file as... with `path` as the chosen file: the command above from
// its check of the file on (no image: kNoRomFileLoaded in the Log, nothing
// written). Returns 0 when the image was written to `path` (which became
// RomPath), -1 otherwise: no image, a refused or declined file, or a failed
// write (logged).
[[nodiscard]] int SaveRomFileAs(RomImage& rom, WindowLayer& window, const std::string& path,
                                const WorkInputs& inputs = {});

// Save ROM file as... of a file whose writing is the caller's (a page hands
// the image to the browser as a file of its own), named `name`: the image's
// bytes to write, after the lines of a successful SaveRomFileAs (the saved
// line, the "Process completed" line); `name` becomes RomPath, which no file
// on disk stands behind, and RomModified is cleared. No image:
// kNoRomFileLoaded in the Log, and nullopt.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> SaveRomBytesAs(RomImage& rom,
                                                                      WindowLayer& window,
                                                                      const std::string& name);

// The Log line of a save, without a project, over the file the image was
// loaded from once it differs from what was loaded: that file now holds the
// translation, so progress and patches count from it from now on, and a
// project keeps the original apart. Given once per file in a run.
std::string NowHoldsTranslationLine(const std::string& path);

// Writes the image, which must have its buffers, to `path` and logs the
// outcome as SaveRomFile does (with NowHoldsTranslationLine after it the
// first time the file the image was loaded from is written with changes).
// A project's original is never written: RefusedTargetLine(kOriginal). Returns 0 and clears
// RomModified on success, -1 after logging why the file could not be written.
[[nodiscard]] int WriteRomFile(RomImage& rom, WindowLayer& window, const std::string& path);

}  // namespace h4
