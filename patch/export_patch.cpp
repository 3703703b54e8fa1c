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

PatchSinceLoad MakePatch(const std::vector<std::uint8_t>& source,
                         const std::vector<std::uint8_t>& now, PatchFormat format) {
  if (format == PatchFormat::kBps) return {MakeBpsPatch(source, now), source, {}};
  std::optional<std::vector<std::uint8_t>> ips = MakeIpsPatch(source, now);
  if (!ips) return {std::nullopt, {}, {kIpsOutOfReach}};
  return {std::move(ips), source, {}};
}

}  // namespace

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

std::vector<std::string> SavePatchChecksums(const RomImage& rom, const std::string& patchPath,
                                            const PatchSinceLoad& patch,
                                            const std::string& sourceName,
                                            const std::string& resultName) {
  const std::string path = PatchChecksumsPath(patchPath);
  const std::string text =
      PatchChecksumsText(patchPath, patch.source, sourceName, ImageBytes(rom),
                         resultName.empty() ? PatchResultName(patchPath, sourceName) : resultName);
  const ReplaceResult saved = ReplaceFileContent(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (saved.Ok()) return SaveWarningLines(path, saved);
  return {"Warning: The checksums of the patch could not be written to '" + path + "'.",
          ReasonLine(saved.Reason())};
}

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
  static_cast<void>(ExportPatch(rom, window, *path, format, std::move(inputs), base));
}

int ExportPatch(const RomImage& rom, WindowLayer& window, const std::string& path,
                PatchFormat format, WorkInputs inputs, const PatchBase* base) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kNoRomFileLoaded);
    return -1;
  }
  inputs.rom = rom.RomPath;
  if (const OriginalImage* original = OriginalOf(rom);
      original != nullptr && SameExistingFile(path, original->path)) {
    window.AppendLog(RefusedTargetLine(path, ReplacedInput::kOriginal));
    return -1;
  }
  if (!MayWriteTarget(window, path, OutputKind::kPatch, inputs)) return -1;

  const PatchSinceLoad patch =
      base != nullptr ? MakePatchFromBase(rom, *base, format) : MakePatchSinceLoad(rom, format);
  if (!patch.bytes) {
    for (const std::string& line : patch.errorLines) window.AppendLog(line);
    return -1;
  }
  const ReplaceResult saved = ReplaceFileContent(path, *patch.bytes);
  if (!saved.Ok()) {
    for (const std::string& line : PatchNotWrittenLines(path, saved)) window.AppendLog(line);
    return -1;
  }
  window.AppendLog(std::string(format == PatchFormat::kIps ? "IPS" : "BPS") +
                   " patch was saved to '" + path + "'.");
  for (const std::string& line : SaveWarningLines(path, saved)) window.AppendLog(line);
  for (const std::string& line :
       SavePatchChecksums(rom, path, patch, SourceName(rom, base),
                          base != nullptr ? base->resultName : std::string())) {
    window.AppendLog(line);
  }
  window.AppendLog(kProcessCompleted);
  return 0;
}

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
