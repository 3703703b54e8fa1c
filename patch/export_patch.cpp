/*
 * Makes an IPS or BPS patch from a starting image to the current one and writes it with a
 * checksums file beside it. The starting image is the caller's base if there is one, otherwise the
 * bytes as loaded. ExportPatch checks the target, has PatchToSave build patch and checksums in
 * memory, and only then lets WritePatchFiles touch the disk. Failures travel up as Log lines in
 * the results until a function holding the log appends them.
 */
#include "patch/export_patch.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "common/atomic_file.h"
#include "common/program.h"
#include "common/reason_line.h"
#include "patch/bps_patch.h"
#include "patch/ips_patch.h"
#include "patch/patch_checksums.h"
#include "rom/save_lines.h"

namespace h4 {

namespace {

// Copies `source` into the result so that the checksums are later taken from the very bytes the
// patch starts from. Only the IPS branch can fail, when MakeIpsPatch returns nothing.
PatchSinceLoad MakePatch(const std::vector<std::uint8_t>& source,
                         const std::vector<std::uint8_t>& now, PatchFormat format) {
  if (format == PatchFormat::kBps) return {MakeBpsPatch(source, now), source, {}};
  std::optional<std::vector<std::uint8_t>> ips = MakeIpsPatch(source, now);
  if (!ips) return {std::nullopt, {}, {kIpsOutOfReach}};
  return {std::move(ips), source, {}};
}

}  // namespace

// A given base wins over the project's original, and that over RomPath. This must name the same
// image whose bytes the patch was made from, since the name goes into the checksums text.
std::string SourceName(const RomImage& rom, const PatchBase* base) {
  if (base != nullptr) return base->name;
  if (const OriginalImage* original = OriginalOf(rom)) return original->path;
  return rom.RomPath;
}

PatchSinceLoad MakePatchSinceLoad(const RomImage& rom, PatchFormat format) {
  if (!IsRomLoaded(rom)) return {std::nullopt, {}, {kNoRomFileLoaded}};
  const std::vector<std::uint8_t>& now = rom.Buffers->RomData;
  // With a project, from its original.
  const std::optional<std::vector<std::uint8_t>> loaded = LoadedImageBytes(rom);
  if (!loaded) return {std::nullopt, {}, {kLoadedBytesLost, kLoadedBytesLostHint}};
  return MakePatch(*loaded, now, format);
}

PatchSinceLoad MakePatchFromBase(const RomImage& rom, const PatchBase& base, PatchFormat format) {
  if (!IsRomLoaded(rom)) return {std::nullopt, {}, {kNoRomFileLoaded}};
  return MakePatch(base.bytes, rom.Buffers->RomData, format);
}

std::optional<PatchFiles> PatchToSave(const RomImage& rom, LogSink& log, const std::string& name,
                                      PatchFormat format, const PatchBase* base) {
  // `base` picks the starting image here and its name in SourceName below, so both calls need the
  // same pointer.
  PatchSinceLoad patch =
      base != nullptr ? MakePatchFromBase(rom, *base, format) : MakePatchSinceLoad(rom, format);
  if (!patch.bytes) {
    for (const std::string& line : patch.errorLines) log.AppendLog(line);
    return std::nullopt;
  }
  const std::string sourceName = SourceName(rom, base);
  // Without a base, or with one whose resultName is empty, the name is worked out from the patch's
  // and the source's names.
  const std::string resultName = base != nullptr && !base->resultName.empty()
                                     ? base->resultName
                                     : PatchResultName(name, sourceName);
  // Only the patch bytes are moved out; patch.source stays intact for the checksums.
  return PatchFiles{std::move(*patch.bytes), PatchChecksumsText(name, patch.source, sourceName,
                                                                ImageBytes(rom), resultName)};
}

// The patch goes first: if it fails, no checksums file is written for a patch that isn't there.
// Once it is written, a checksums failure only adds warning lines and `written` stays true.
PatchWriteResult WritePatchFiles(const std::string& path, const PatchFiles& files) {
  const ReplaceResult saved = ReplaceFileContent(path, files.patch);
  if (!saved.Ok()) return {false, PatchNotWrittenLines(path, saved)};
  PatchWriteResult result{true, SaveWarningLines(path, saved)};
  const std::string checksumsPath = PatchChecksumsPath(path);
  const ReplaceResult checksums = ReplaceFileContent(
      checksumsPath, std::span(reinterpret_cast<const std::uint8_t*>(files.checksums.data()),
                               files.checksums.size()));
  std::vector<std::string> more =
      checksums.Ok() ? SaveWarningLines(checksumsPath, checksums)
                     : std::vector<std::string>{
                           "Warning: The checksums of the patch could not be written to '" +
                               checksumsPath + "'.",
                           ReasonLine(checksums.Reason())};
  result.lines.insert(result.lines.end(), more.begin(), more.end());
  return result;
}

// Only the last extension is replaced: "roms/game.v2.nes" gives "game.v2.ips" for IPS. A path that
// ends in a separator has no file name and gives an empty string.
std::string SuggestedPatchName(const std::string& RomPath, PatchFormat format) {
  const std::filesystem::path name = std::filesystem::path(RomPath).filename();
  if (name.empty()) return {};
  // stem() keeps a name that is all extension (".nes") whole.
  return name.stem().string() + (format == PatchFormat::kIps ? ".ips" : ".bps");
}

void ExportPatchCommand(const RomImage& rom, WindowLayer& window, PatchFormat format,
                        WorkInputs inputs, const PatchBase* base) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kNoRomFileLoaded);
    return;
  }
  const bool ips = format == PatchFormat::kIps;
  const std::optional<std::string> path = window.AskSaveFile({
      .title = ips ? "Save the IPS patch as..." : "Save the BPS patch as...",
      .filter = ips ? "IPS patch|*.ips" : "BPS patch|*.bps",
      .initialDir = window.StartDir(),
      .fileName = SuggestedPatchName(rom.RomPath, format),
      .defaultSuffix = ips ? "ips" : "bps",
  });
  if (!path) return;
  // The result can be dropped because ExportPatch has already logged the outcome.
  static_cast<void>(ExportPatch(rom, window, *path, format, std::move(inputs), base));
}

int ExportPatch(const RomImage& rom, WindowLayer& window, const std::string& path,
                PatchFormat format, WorkInputs inputs, const PatchBase* base) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kNoRomFileLoaded);
    return -1;
  }
  // Overwrites whatever the caller put there, so the image's own file is always among the inputs
  // MayWriteTarget checks.
  inputs.rom = rom.RomPath;
  // A project's original is refused outright, before MayWriteTarget could ask about replacing it.
  if (const OriginalImage* original = OriginalOf(rom);
      original != nullptr && SameExistingFile(path, original->path)) {
    window.AppendLog(RefusedTargetLine(path, ReplacedInput::kOriginal));
    return -1;
  }
  if (!MayWriteTarget(window, path, OutputKind::kPatch, inputs)) return -1;

  // Built completely before anything is written, so a patch that cannot be made leaves an existing
  // file at `path` untouched.
  const std::optional<PatchFiles> files = PatchToSave(rom, window, path, format, base);
  if (!files) return -1;
  const PatchWriteResult written = WritePatchFiles(path, *files);
  if (!written.written) {
    for (const std::string& line : written.lines) window.AppendLog(line);
    return -1;
  }
  window.AppendLog(std::string(format == PatchFormat::kIps ? "IPS" : "BPS") +
                   " patch was saved to '" + path + "'.");
  // These are warnings about a patch that was written, so they follow the success line and the
  // result is still 0.
  for (const std::string& line : written.lines) window.AppendLog(line);
  window.AppendLog(kProcessCompleted);
  return 0;
}

// A kOk status yields no lines.
std::vector<std::string> PatchNotWrittenLines(const std::string& path, const ReplaceResult& saved) {
  switch (saved.status) {
    case ReplaceStatus::kCannotOpen:
      return {"Error: Could not open PATCH file '" + path + "'.", ReasonLine(saved.Reason())};
    case ReplaceStatus::kWriteFailed:
      return {"Error: Could not write PATCH file '" + path + "'.", ReasonLine(saved.Reason())};
    case ReplaceStatus::kOk:
      break;
  }
  return {};
}

}  // namespace h4
