/*
 * Turns a patch's bytes into an in-place change of the loaded ROM image. The command asks for a
 * path, the file step reads it whole, and the byte step builds the patched image apart from
 * RomData and copies over just the bytes that differ. Every refusal comes before that copy, so a
 * refused patch leaves the image as it was.
 */
#include "patch/apply_patch.h"

#include "common/file_access.h"
#include "common/program.h"
#include "common/reason_line.h"
#include "patch/patch_reader.h"

namespace h4 {

std::string HeaderChangeQuestion(const std::string& name) {
  return "The patch '" + name +
         "' changes the 16-byte iNES header of the ROM data (bytes 0 to 15, which tell the "
         "cartridge's sizes and mapper). Apply it all the same?";
}

int ApplyPatchBytes(RomImage& rom, WindowLayer& window, const std::string& name,
                    std::span<const std::uint8_t> patch) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kNoRomFileLoaded);
    return -1;
  }
  std::vector<std::uint8_t>& data = rom.Buffers->RomData;
  PatchedImage patched = ReadPatch(data, patch, name);
  if (!patched.bytes) {
    for (const std::string& line : patched.errorLines) window.AppendLog(line);
    return -1;
  }
  // The question is asked only when the header changes; any answer but kYes, a cancelled box
  // included, ends here.
  if (patched.changesHeader && window.AskYesNo(HeaderChangeQuestion(name), "Apply patch...",
                                               EscapeAnswers::kCancelled) != YesNoAnswer::kYes) {
    window.AppendLog("The patch '" + name + "' was not applied; nothing was changed.");
    return -1;
  }
  const std::vector<std::uint8_t>& result = *patched.bytes;
  std::size_t changed = 0;
  for (std::size_t at = 0; at < data.size(); ++at) {
    // Equal bytes are skipped, so a patch that writes three bytes, one already holding its new
    // value, counts 2.
    if (data[at] == result[at]) continue;
    // Each page keeps its bytes as loaded before its first byte changes.
    rom.Buffers->Loaded.KeepBefore(data, at, at + 1);
    data[at] = result[at];
    ++changed;
  }
  // Set but never cleared here: with nothing changed, earlier unsaved edits still count.
  if (changed > 0) rom.RomModified = true;
  window.AppendLog("Patch '" + name + "' was applied: " + std::to_string(changed) +
                   (changed == 1 ? " byte" : " bytes") + " of the ROM data changed.");
  window.AppendLog(kProcessCompleted);
  return 0;
}

int ApplyPatchFile(RomImage& rom, WindowLayer& window, const std::string& path) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kNoRomFileLoaded);
    return -1;
  }
  const WholeFile patch = ReadWholeFile(path);
  if (!patch.Ok()) {
    window.AppendLog("Error: Could not open PATCH file '" + path + "'.");
    window.AppendLog(ReasonLine(SystemReason(patch.error)));
    return -1;
  }
  // The span only views patch.bytes, so `patch` has to live until this call returns.
  return ApplyPatchBytes(
      rom, window, path,
      std::span(reinterpret_cast<const std::uint8_t*>(patch.bytes.data()), patch.bytes.size()));
}

void ApplyPatchCommand(RomImage& rom, WindowLayer& window) {
  // ApplyPatchFile checks this too; checking here spares the user a pointless dialog.
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kNoRomFileLoaded);
    return;
  }
  const std::optional<std::string> path = window.AskOpenFile({
      .title = "Apply a patch to the ROM data...",
      .filter = "IPS or BPS patch|*.ips;*.bps|All files|*.*",
      .initialDir = window.StartDir(),
      .fileName = "",
  });
  if (!path) return;
  static_cast<void>(ApplyPatchFile(rom, window, *path));
}

}  // namespace h4
