#include "patch/apply_patch.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/program.h"
#include "common/reason_line.h"
#include "common/unique_file.h"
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
  if (patched.changesHeader &&
      window.AskYesNo(HeaderChangeQuestion(name), "Apply patch...", EscapeAnswers::kCancelled) !=
          YesNoAnswer::kYes) {
    window.AppendLog("The patch '" + name + "' was not applied; nothing was changed.");
    return -1;
  }
  const std::vector<std::uint8_t>& result = *patched.bytes;
  std::size_t changed = 0;
  for (std::size_t at = 0; at < data.size(); ++at) {
    if (data[at] == result[at]) continue;
    // Each page keeps its bytes as loaded before its first byte changes.
    rom.Buffers->Loaded.KeepBefore(data, at, at + 1);
    data[at] = result[at];
    ++changed;
  }
  if (changed > 0) rom.RomModified = true;
  window.AppendLog("Patch '" + name + "' was applied: " + std::to_string(changed) +
                   (changed == 1 ? " byte" : " bytes") + " of the ROM data changed.");
  window.AppendLog(kProcessCompleted);
  return 0;
}

std::optional<std::vector<std::uint8_t>> ReadPatchFile(const std::string& path) {
  errno = 0;
  const UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  if (struct stat st{}; ::fstat(::fileno(file.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  while (true) {
    const std::size_t read = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.insert(bytes.end(), buffer, buffer + read);
    if (read < sizeof buffer) break;
  }
  if (std::ferror(file.get()) != 0) {
    if (errno == 0) errno = EIO;
    return std::nullopt;
  }
  return bytes;
}

int ApplyPatchFile(RomImage& rom, WindowLayer& window, const std::string& path) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kNoRomFileLoaded);
    return -1;
  }
  const std::optional<std::vector<std::uint8_t>> patch = ReadPatchFile(path);
  if (!patch) {
    const int error = errno != 0 ? errno : EIO;
    window.AppendLog("Error: Could not open PATCH file '" + path + "'.");
    window.AppendLog(ReasonLine(SystemReason(error)));
    return -1;
  }
  return ApplyPatchBytes(rom, window, path, *patch);
}

void ApplyPatchCommand(RomImage& rom, WindowLayer& window, const std::string& StartDir) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kNoRomFileLoaded);
    return;
  }
  const std::optional<std::string> path = window.AskOpenFile({
      .title = "Apply a patch to the ROM data...",
      .filter = "IPS or BPS patch|*.ips;*.bps|All files|*.*",
      .initialDir = StartDir,
      .fileName = "",
  });
  if (!path) return;
  static_cast<void>(ApplyPatchFile(rom, window, *path));
}

}  // namespace h4
