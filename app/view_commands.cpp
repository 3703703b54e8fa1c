#include "app/view_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "common/unique_file.h"
#include "decode/decode_command.h"
#include "translation/filled_decode_command.h"

namespace h4 {

namespace {

// The whole content of the file at `path`; nullopt with the system's error
// code in `error` when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path, int& error) {
  errno = 0;
  const UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = errno;
    return std::nullopt;
  }
  std::string bytes;
  char buffer[64 * 1024];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, got);
  if (std::ferror(file.get()) != 0) {
    error = errno != 0 ? errno : EIO;
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

void DecodeTextIntoViewCommand(RomImage& rom, const CharTable& table, WindowLayer& window,
                               const std::string& StartDir, TextViewState& view,
                               const ReadTextView& read, DecodeKind kind) {
  if (!ReadyToDecode(rom, window)) return;
  if (!OfferToSaveText(rom, table, window, StartDir, view, read)) return;
  const std::optional<std::string> script = kind == DecodeKind::kTemplate
                                                ? DecodeTextCommand(rom, table, window)
                                                : DecodeFilledTextCommand(rom, table, window);
  if (!script) return;
  window.ReplaceText(*script);
  // The decoded script is no file's content: the view holds no file now.
  view.TextModified = false;
  view.TextPath.clear();
}

void OpenTextFileCommand(const RomImage& rom, const CharTable& table, WindowLayer& window,
                         const std::string& StartDir, TextViewState& view,
                         const ReadTextView& read) {
  const std::optional<std::string> chosen = window.AskOpenFile({
      .title = "Select a TEXT file to edit.",
      .filter = "Script Text file(s)|*.txt|All files|*.*",
      .initialDir = StartDir,
      .fileName = std::string(),
  });
  if (!chosen) return;
  OpenTextFile(rom, table, window, StartDir, view, read, *chosen);
}

void OpenTextFile(const RomImage& rom, const CharTable& table, WindowLayer& window,
                  const std::string& StartDir, TextViewState& view, const ReadTextView& read,
                  const std::string& path) {
  if (!OfferToSaveText(rom, table, window, StartDir, view, read)) return;

  int error = 0;
  const std::optional<std::string> bytes = ReadWholeFile(path, error);
  if (!bytes) {
    window.AppendLog("Error: Could not open TEXT file '" + path + "'.");
    window.AppendLog("       " + std::string(std::strerror(error)) + ".");
    return;
  }
  window.ReplaceText(*bytes);
  view.TextModified = false;
  view.TextPath = path;
  window.AppendLog("Success: TEXT data loaded from '" + path + "'.");
}

}  // namespace h4
