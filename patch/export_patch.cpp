#include "patch/export_patch.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "common/atomic_file.h"
#include "common/program.h"
#include "common/reason_line.h"
#include "patch/bps_patch.h"
#include "patch/ips_patch.h"

namespace h4 {

void ExportPatchCommand(const RomImage& rom, WindowLayer& window, const std::string& StartDir,
                        PatchFormat format, WorkInputs inputs) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog("Error: No ROM file loaded!");
    return;
  }
  const bool ips = format == PatchFormat::kIps;
  const std::optional<std::string> path = window.AskSaveFile({
      .title = ips ? "Save the IPS patch as..." : "Save the BPS patch as...",
      .filter = ips ? "IPS patch|*.ips" : "BPS patch|*.bps",
      .initialDir = StartDir,
      .fileName = std::string(),
  });
  if (!path) return;
  inputs.rom = rom.RomPath;
  if (!MayWriteTarget(window, *path, OutputKind::kPatch, inputs)) return;

  const std::vector<std::uint8_t>& now = rom.Buffers->RomData;
  const std::optional<std::vector<std::uint8_t>> loaded = rom.Buffers->Loaded.Rebuild(now);
  if (!loaded) {
    window.AppendLog("Error: The ROM data as it was loaded is no longer known.");
    window.AppendLog("       Open the ROM file again to make a patch.");
    return;
  }
  const std::optional<std::vector<std::uint8_t>> patch =
      ips ? MakeIpsPatch(*loaded, now) : std::optional(MakeBpsPatch(*loaded, now));
  if (!patch) {
    window.AppendLog("Error: The changes lie beyond what an IPS patch can address.");
    return;
  }
  const ReplaceResult saved = ReplaceFileContent(*path, *patch);
  switch (saved.status) {
    case ReplaceStatus::kCannotOpen:
      window.AppendLog("Error: Could not open PATCH file '" + *path + "'.");
      window.AppendLog(ReasonLine(saved.Reason()));
      return;
    case ReplaceStatus::kWriteFailed:
      window.AppendLog("Error: Could not write PATCH file '" + *path + "'.");
      window.AppendLog(ReasonLine(saved.Reason()));
      return;
    case ReplaceStatus::kOk:
      break;
  }
  window.AppendLog(std::string(ips ? "IPS" : "BPS") + " patch was saved to '" + *path + "'.");
  window.AppendLog(kProcessCompleted);
}

}  // namespace h4
