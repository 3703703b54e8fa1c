#include "rom/rom_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string_view>

#include "common/atomic_file.h"
#include "common/file_access.h"
#include "common/program.h"
#include "common/reason_line.h"
#include "common/unique_file.h"
#include "rom/disk_change.h"
#include "rom/save_lines.h"

namespace h4 {

namespace {

// What follows the last directory separator.
std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string NoInesSignatureLine(const std::string& path) {
  return "Warning: '" + path +
         "' does not begin with the iNES signature (\"NES\" and 1A): it may not be a "
         "cartridge image.";
}

namespace {

// The image saved by a frontend that saves files itself: saved only once it
// says so; a save cancelled or refused keeps the image and its changes.
SaveOffer SaveRomItself(RomImage& rom, WindowLayer& window) {
  const std::span<const std::uint8_t> bytes = ImageBytes(rom);
  const OwnSave saved = window.SaveFileItself(
      SavedFileKind::kImage, rom.RomPath,
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  switch (saved.outcome) {
    case OwnSaveOutcome::kSaved:
      RomFileSavedElsewhere(rom, window, saved.name);
      return SaveOffer::kGoOn;
    case OwnSaveOutcome::kHandedOver:
      // The image goes on to be replaced, as after any Yes; its changes are
      // not called saved.
      return SaveOffer::kGoOn;
    case OwnSaveOutcome::kCancelled:
      return SaveOffer::kCancelled;
    case OwnSaveOutcome::kFailed:
      break;
  }
  return SaveOffer::kSaveFailed;
}

}  // namespace

SaveOffer OfferToSaveChanges(RomImage& rom, WindowLayer& window) {
  // Once the buffers are gone there is nothing left to save, whatever
  // RomModified still says (a failed load after declining to save).
  if (!IsRomLoaded(rom) || !rom.RomModified) return SaveOffer::kGoOn;
  switch (window.AskYesNo("ROM data modified. Save data back to the ROM file?",
                          "Save modified ROM data...", EscapeAnswers::kCancelled)) {
    case YesNoAnswer::kYes:
      if (window.SavesFilesItself()) return SaveRomItself(rom, window);
      return SaveRomFile(rom, window) == 0 ? SaveOffer::kGoOn : SaveOffer::kSaveFailed;
    case YesNoAnswer::kNo:
      return SaveOffer::kGoOn;
    case YesNoAnswer::kCancelled:
      break;
  }
  return SaveOffer::kCancelled;
}

namespace {

// Makes the buffers of an image of rom.RomSize bytes. Without the memory for
// them: the fatal message, no image, and the window closes.
bool AllocateRomBuffers(RomImage& rom, WindowLayer& window) {
  try {
    RomBuffers buffers;
    buffers.RomData.resize(static_cast<std::size_t>(rom.RomSize));
    buffers.CpuView = ZeroedBytes(kCpuViewSize);
    buffers.TargetMarks = ZeroedBytes(static_cast<std::size_t>(rom.RomSize));
    rom.Buffers.emplace(std::move(buffers));
  } catch (const std::bad_alloc&) {
    window.ShowMessage("Fatal Error: Could not allocate needed memory for the ROM file.");
    FreeRomBuffers(rom);
    window.CloseMainWindow();
    return false;
  }

  return true;
}

// The end of a load, once RomData holds the file's bytes.
void ImageLoaded(RomImage& rom, WindowLayer& window, LoadedRecord record) {
  const std::vector<std::uint8_t>& data = rom.Buffers->RomData;
  if (record == LoadedRecord::kRecord) rom.Buffers->Loaded.Record(data);
  rom.RomModified = false;

  window.AppendLog("'" + rom.RomPath + "' loaded successfully!");
  // Loaded all the same, as any file always was: the user may know better.
  if (!HasInesSignature(data)) window.AppendLog(NoInesSignatureLine(rom.RomPath));
  window.AppendLog(kProcessCompleted);
}

}  // namespace

void OpenRomFileCommand(RomImage& rom, WindowLayer& window) {
  const std::optional<std::string> chosen = window.AskOpenFile({
      .title = "Open the 'HALCYRA 4' NES file.",
      .filter = "Nes file|*.nes",
      .initialDir = window.StartDir(),
      .fileName = std::string(),
      .defaultSuffix = "nes",
  });
  if (!chosen) return;
  OpenRomFile(rom, window, *chosen);
}

namespace {

// The message of an image that could not be loaded names no file: the Log
// says which, and why.
void CannotOpenRom(const RomImage& rom, WindowLayer& window, const std::string& reason) {
  window.ShowMessage("Error: Could not open ROM file.");
  window.AppendLog("       '" + rom.RomPath + "'");
  window.AppendLog(ReasonLine(reason));
}

// The first steps of every load: a cancelled question, or a Yes whose save
// failed (its Log lines say why), keeps the image and its changes, and
// nothing is loaded (false). Else the image is released and named `name`.
bool StartLoad(RomImage& rom, WindowLayer& window, const std::string& name) {
  if (OfferToSaveChanges(rom, window) != SaveOffer::kGoOn) return false;
  FreeRomBuffers(rom);
  rom.RomPath = name;
  return true;
}

// Writes an image's bytes into its buffer, which has their number: empty
// when it did, else why it could not.
using FillImage = std::function<std::string(std::vector<std::uint8_t>& data)>;

// The rest of every load, of an image of `size` bytes that `fill` writes:
// a size the image cannot hold fails like an unreadable file; so does a
// fill that fails (no image is left).
void FinishLoad(RomImage& rom, WindowLayer& window, std::uint64_t size, const FillImage& fill,
                LoadedRecord record) {
  if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    CannotOpenRom(rom, window, SystemReason(EFBIG));
    return;
  }
  rom.RomSize = static_cast<std::int32_t>(size);
  if (!AllocateRomBuffers(rom, window)) return;
  if (const std::string failed = fill(rom.Buffers->RomData); !failed.empty()) {
    FreeRomBuffers(rom);
    CannotOpenRom(rom, window, failed);
    return;
  }
  rom.Buffers->LoadedFrom = rom.RomPath;
  ImageLoaded(rom, window, record);
}

}  // namespace

void OpenRomFile(RomImage& rom, WindowLayer& window, const std::string& path, LoadedRecord record) {
  if (!StartLoad(rom, window, path)) return;
  errno = 0;
  UniqueFile file(OpenToRead(rom.RomPath));
  if (!file) {
    CannotOpenRom(rom, window, SystemReason(errno));
    return;
  }
  // A folder opens for reading, and then has a size that means nothing.
  if (struct stat st{}; ::fstat(::fileno(file.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
    CannotOpenRom(rom, window, SystemReason(EISDIR));
    return;
  }
  errno = 0;
  const std::int64_t size = FileSizeOf(file.get());
  // A size that cannot be measured fails like an unreadable file.
  if (size < 0) {
    CannotOpenRom(rom, window, SystemReason(errno != 0 ? errno : EFBIG));
    return;
  }
  // Read straight into the image: the file is never held twice.
  FinishLoad(
      rom, window, static_cast<std::uint64_t>(size),
      [&](std::vector<std::uint8_t>& data) -> std::string {
        errno = 0;
        const std::size_t read = std::fread(data.data(), 1, data.size(), file.get());
        const int readError = std::ferror(file.get()) != 0 ? (errno != 0 ? errno : EIO) : 0;
        const std::optional<FileStamp> loadedStamp = StampOfDescriptor(::fileno(file.get()));
        file.reset();
        if (read != data.size()) {
          // Without a read error the file ended early: it shrank since it was measured.
          return readError != 0 ? SystemReason(readError)
                                : "The file ended after " + std::to_string(read) + " of its " +
                                      std::to_string(data.size()) + " bytes";
        }
        rom.DiskStamp = loadedStamp;
        return {};
      },
      record);
}

void OpenRomBytes(RomImage& rom, WindowLayer& window, const std::string& name,
                  std::span<const std::uint8_t> bytes, LoadedRecord record) {
  if (!StartLoad(rom, window, name)) return;
  // No file on disk stands behind these bytes.
  rom.DiskStamp.reset();
  FinishLoad(
      rom, window, bytes.size(),
      [&](std::vector<std::uint8_t>& data) {
        std::copy(bytes.begin(), bytes.end(), data.begin());
        return std::string();
      },
      record);
}

void SaveRomFileCommand(RomImage& rom, WindowLayer& window) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kNoRomFileLoaded);
    return;
  }
  // Escape here is No, as it always was.
  if (window.AskYesNo("Save data back to the ROM file?", "Save ROM data...", EscapeAnswers::kNo) ==
      YesNoAnswer::kYes) {
    // The save logs its own outcome; the command completes either way.
    static_cast<void>(SaveRomFile(rom, window));
  }
  window.AppendLog(kProcessCompleted);
}

int SaveRomFile(RomImage& rom, WindowLayer& window) {
  if (!rom.Buffers || rom.RomPath.empty()) return 0;
  // Another program's change since the file was read is never written over
  // without a word.
  bool ownChangesOnly = false;
  if (DiskChange change = FindDiskChange(rom); change.changed) {
    const std::optional<std::vector<std::uint8_t>> merged =
        change.now ? OwnChangesOver(rom, *change.now) : std::nullopt;
    switch (AskAboutDiskChange(window, rom.RomPath, merged.has_value())) {
      case DiskChangeAnswer::kWriteOver:
        break;
      case DiskChangeAnswer::kWriteOwnChanges: {
        // The image takes the other program's change: it is what the file
        // will hold, and the next save keeps it.
        std::vector<std::uint8_t>& data = rom.Buffers->RomData;
        for (std::size_t at = 0; at < data.size(); at += LoadedBytes::kPageSize) {
          const std::size_t end = std::min(at + LoadedBytes::kPageSize, data.size());
          if (std::equal(data.begin() + static_cast<std::ptrdiff_t>(at),
                         data.begin() + static_cast<std::ptrdiff_t>(end),
                         merged->begin() + static_cast<std::ptrdiff_t>(at))) {
            continue;
          }
          rom.Buffers->Loaded.KeepBefore(data, at, end);
          std::copy(merged->begin() + static_cast<std::ptrdiff_t>(at),
                    merged->begin() + static_cast<std::ptrdiff_t>(end),
                    data.begin() + static_cast<std::ptrdiff_t>(at));
        }
        ownChangesOnly = true;
        break;
      }
      case DiskChangeAnswer::kCancel:
        window.AppendLog("'" + rom.RomPath +
                         "' was not saved: another program changed it since it was read.");
        return -1;
    }
  }
  const int written = WriteRomFile(rom, window, rom.RomPath);
  if (written != 0) return written;
  NoteOnDisk(rom);
  if (ownChangesOnly) {
    window.AppendLog("Only this program's changes were written: the other program's change to '" +
                     rom.RomPath + "' stays.");
  }
  return 0;
}

namespace {

// The end of every save of the image, wherever it went: its line, and the
// image counts as saved.
void ImageSavedTo(RomImage& rom, WindowLayer& window, const std::string& name) {
  window.AppendLog(RomSavedLine(name));
  rom.RomModified = false;
}

// Whether `path` is the project's original, which is never written.
bool IsOriginal(const RomImage& rom, const std::string& path) {
  const OriginalImage* original = OriginalOf(rom);
  return original != nullptr && (path == original->path || SameExistingFile(path, original->path));
}

// After a save to `path`: the first time, without a project, that the file
// the image was loaded from is written with bytes other than those loaded.
void NoteTranslationInLoadedFile(RomImage& rom, WindowLayer& window, const std::string& path) {
  const RomBuffers& buffers = *rom.Buffers;
  if (buffers.Original || buffers.LoadedFrom.empty() || !buffers.Loaded.Recorded()) return;
  if (path != buffers.LoadedFrom && !SameExistingFile(path, buffers.LoadedFrom)) return;
  for (const std::string& told : rom.TranslationNoticed) {
    if (told == path || SameExistingFile(told, path)) return;
  }
  const std::optional<std::vector<std::uint8_t>> loaded = buffers.Loaded.Rebuild(buffers.RomData);
  if (loaded && *loaded == buffers.RomData) return;
  window.AppendLog(NowHoldsTranslationLine(path));
  rom.TranslationNoticed.push_back(path);
}

}  // namespace

void SaveRomFileAsCommand(RomImage& rom, WindowLayer& window, const WorkInputs& inputs) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kNoRomFileLoaded);
    return;
  }
  const std::optional<std::string> chosen = window.AskSaveFile({
      .title = "Save the 'HALCYRA 4' NES file as...",
      .filter = "Nes file|*.nes",
      .initialDir = window.StartDir(),
      .fileName = std::string(),
      .defaultSuffix = "nes",
  });
  if (!chosen) return;
  static_cast<void>(SaveRomFileAs(rom, window, *chosen, inputs));
}

int SaveRomFileAs(RomImage& rom, WindowLayer& window, const std::string& path,
                  const WorkInputs& inputs) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kNoRomFileLoaded);
    return -1;
  }
  if (IsOriginal(rom, path)) {
    window.AppendLog(RefusedTargetLine(path, ReplacedInput::kOriginal));
    window.AppendLog(kProcessCompleted);
    return -1;
  }
  if (!MayWriteTarget(window, path, OutputKind::kImage, inputs)) return -1;
  const int written = WriteRomFile(rom, window, path);
  if (written == 0) {
    rom.RomPath = path;
    NoteOnDisk(rom);
  }
  window.AppendLog(kProcessCompleted);
  return written;
}

int WriteRomFile(RomImage& rom, WindowLayer& window, const std::string& path) {
  // Whatever asked for it (Save ROM file, Save ROM file as..., the close
  // query, the companion), a project's original is never written.
  if (IsOriginal(rom, path)) {
    window.AppendLog(RefusedTargetLine(path, ReplacedInput::kOriginal));
    return -1;
  }
  const ReplaceResult saved = ReplaceFileContent(path, rom.Buffers->RomData);
  switch (saved.status) {
    case ReplaceStatus::kCannotOpen:
      window.AppendLog("Error: Could not open ROM '" + path + "'.");
      window.AppendLog(ReasonLine(saved.Reason()));
      return -1;
    case ReplaceStatus::kWriteFailed:
      window.AppendLog("Error: Could not write ROM '" + path + "'.");
      window.AppendLog(ReasonLine(saved.Reason()));
      return -1;
    case ReplaceStatus::kOk:
      break;
  }
  ImageSavedTo(rom, window, path);
  for (const std::string& line : SaveWarningLines(path, saved)) window.AppendLog(line);
  NoteTranslationInLoadedFile(rom, window, path);
  return 0;
}

std::string NowHoldsTranslationLine(const std::string& path) {
  return "Note: '" + path +
         "' now holds the translation: progress and patches count from this file from now on. "
         "A project (File > New project...) keeps the original apart.";
}

std::string RomSavedLine(const std::string& path) {
  return "ROM data was saved to '" + FileNamePart(path) + "'.";
}

void RomFileSavedElsewhere(RomImage& rom, WindowLayer& window, const std::string& name) {
  if (!IsRomLoaded(rom)) return;
  ImageSavedTo(rom, window, name);
}

std::optional<std::vector<std::uint8_t>> SaveRomBytesAs(RomImage& rom, WindowLayer& window,
                                                        const std::string& name) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kNoRomFileLoaded);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes = rom.Buffers->RomData;
  ImageSavedTo(rom, window, name);
  rom.RomPath = name;
  // No file on disk stands behind the new name.
  rom.DiskStamp.reset();
  window.AppendLog(kProcessCompleted);
  return bytes;
}

}  // namespace h4
