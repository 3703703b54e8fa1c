#include "app/view_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "common/file_access.h"
#include "decode/decode_command.h"
#include "translation/filled_decode_command.h"

namespace h4 {

void DecodeTextIntoViewCommand(RomImage& rom, const CharTable& table, WindowLayer& window,
                               TextViewState& view, const ReadTextView& read, DecodeKind kind) {
  if (!ReadyToDecode(rom, window)) return;
  if (!OfferToSaveText(rom, table, window, view, read)) return;
  const std::optional<std::string> script = kind == DecodeKind::kTemplate
                                                ? DecodeTextCommand(rom, table, window)
                                                : DecodeFilledTextCommand(rom, table, window);
  if (!script) return;
  window.ReplaceText(*script);
  // The decoded script is no file's content: the view holds no file now.
  view.TextModified = false;
  view.TextPath.clear();
  view.TextFileStamp.reset();
}

void OpenTextFileCommand(const RomImage& rom, const CharTable& table, WindowLayer& window,
                         TextViewState& view, const ReadTextView& read) {
  const std::optional<std::string> chosen = window.AskOpenFile({
      .title = "Select a TEXT file to edit.",
      .filter = "Script Text file(s)|*.txt|All files|*.*",
      .initialDir = window.StartDir(),
      .fileName = std::string(),
  });
  if (!chosen) return;
  OpenTextFile(rom, table, window, view, read, *chosen);
}

namespace {

// The end of Open TEXT file once the script's bytes are at hand: the view
// shows them, unchanged, as the content of `name`.
void ShowTextBytes(WindowLayer& window, TextViewState& view, const std::string& name,
                   const std::string& bytes) {
  window.ReplaceText(bytes);
  view.TextModified = false;
  view.TextPath = name;
  view.TextFileStamp = ContentStampOfBytes(bytes);
  window.AppendLog("Success: TEXT data loaded from '" + name + "'.");
}

}  // namespace

void OpenTextFile(const RomImage& rom, const CharTable& table, WindowLayer& window,
                  TextViewState& view, const ReadTextView& read, const std::string& path) {
  // Read once the question is answered: a Yes may have saved this very file.
  if (!OfferToSaveText(rom, table, window, view, read)) return;
  const WholeFile file = ReadWholeFile(path);
  if (!file.Ok()) {
    window.AppendLog("Error: Could not open TEXT file '" + path + "'.");
    window.AppendLog("       " + std::string(std::strerror(file.error)) + ".");
    return;
  }
  ShowTextBytes(window, view, path, file.bytes);
}

void OpenTextBytes(const RomImage& rom, const CharTable& table, WindowLayer& window,
                   TextViewState& view, const ReadTextView& read, const std::string& name,
                   const std::string& bytes) {
  if (!OfferToSaveText(rom, table, window, view, read)) return;
  ShowTextBytes(window, view, name, bytes);
}

}  // namespace h4
