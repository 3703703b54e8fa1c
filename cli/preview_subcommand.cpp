/*
 * Draws script strings into a PNG picture and tells what does not fit the box. The run checks its
 * command line first, then loads ROM, table and profile, since the encode index and the preview
 * are built from them. Blocks of the scripts become DrawnString entries, which are laid out as a
 * sheet or, with a label, reduced to one page. Warnings are written before the picture is saved,
 * and the PNG is replaced last, so an earlier failure returns without touching it. Profile loading
 * and fit warnings for insert reports are also offered to other callers.
 */
#include "cli/preview_subcommand.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "app/save_text_data.h"
#include "cli/arguments.h"
#include "cli/cli_window.h"
#include "cli/exit_code.h"
#include "cli/paths.h"
#include "cli/png_file.h"
#include "common/atomic_file.h"
#include "common/file_access.h"
#include "common/file_warning.h"
#include "common/output_target.h"
#include "common/reason_line.h"
#include "insert/line_encoder.h"
#include "preview/fit_report.h"
#include "preview/preview_profile.h"
#include "preview/script_preview.h"
#include "preview/text_preview.h"
#include "rom/rom_commands.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

namespace {

void UsageError(std::FILE* err, const std::string& reason) {
  WriteLine(err, "h4text-cli preview: " + reason);
}

// The colour of the sheet between its pages: pixel value 4.
constexpr std::uint32_t kSheetGrey = 0x808080;
constexpr int kGap = 8;

// A string's drawing with the index of its script in the run's list, by which its warnings later
// name the file.
struct DrawnString {
  std::size_t script = 0;
  PreviewDrawing drawing;
};

// Every string's pages, a row each, in one picture of pixel values 0 to 4.
std::vector<std::uint8_t> Sheet(const std::vector<DrawnString>& strings, int pageWidth,
                                int pageHeight, int& width, int& height) {
  // Starts at one, as the row count does below, so that a sheet without strings still has room for
  // one blank page and a valid size.
  std::size_t most = 1;
  for (const DrawnString& s : strings) most = std::max(most, s.drawing.pages.size());
  // One gap before the first page and one after each: with pages 144 pixels wide and at most 2 in
  // a row, 8 + 2 * (144 + 8) = 312.
  width = kGap + static_cast<int>(most) * (pageWidth + kGap);
  height = kGap + static_cast<int>(std::max<std::size_t>(strings.size(), 1)) * (pageHeight + kGap);
  // Everything starts as grey, so gaps and the unused end of shorter rows need no drawing of their
  // own.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, 4);
  for (std::size_t row = 0; row < strings.size(); ++row) {
    const std::vector<PreviewPage>& pages = strings[row].drawing.pages;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      const int left = kGap + static_cast<int>(p) * (pageWidth + kGap);
      const int top = kGap + static_cast<int>(row) * (pageHeight + kGap);
      for (int y = 0; y < pageHeight; ++y) {
        // Copies one pixel line of the page. This relies on each page holding pageWidth *
        // pageHeight pixels, line after line.
        std::copy_n(pages[p].pixels.begin() + y * pageWidth, pageWidth,
                    pixels.begin() + (top + y) * width + left);
      }
    }
  }
  return pixels;
}

}  // namespace

std::optional<PreviewProfile> LoadPreviewProfile(const std::string& path, std::FILE* err) {
  // The full path is only for reading; messages keep the path as the user typed it.
  const WholeFile file = ReadWholeFile(FullPath(path));
  if (!file.Ok()) {
    WriteLine(err, "h4text-cli: could not read the profile " + path + ".");
    WriteLine(err, ReasonLine(SystemReason(file.error)));
    return std::nullopt;
  }
  PreviewProfileRead read = ReadPreviewProfile(file.bytes, path);
  for (const std::string& error : read.errors) WriteLine(err, error);
  return std::move(read.profile);
}

void AddFitWarningsOfSources(std::vector<InsertFileReport>& reports,
                             const std::vector<ScriptSource>& sources, const TextPreview& preview,
                             const EncodeIndex& index) {
  // Reports and sources belong together by position, and the loop ends with the shorter list. Text
  // a source already holds is used before its file is read, and a file that cannot be read adds no
  // warnings.
  for (std::size_t i = 0; i < reports.size() && i < sources.size(); ++i) {
    if (!reports[i].opened) continue;
    if (sources[i].text) {
      AddFitWarnings(reports[i], preview, *sources[i].text, index);
    } else if (const WholeFile script = ReadWholeFile(sources[i].path); script.Ok()) {
      AddFitWarnings(reports[i], preview, script.bytes, index);
    }
  }
}

int RunPreviewSubcommand(const std::vector<std::string>& args, std::FILE* /*out*/, std::FILE* err) {
  const ParsedArguments parsed = ParseArguments(args, {"--profile", "-o", "--label"});
  // Must precede every write to `err`, the usage errors below included, or the message itself
  // would land in an input.
  if (LogGoesIntoAnInput(err, args, parsed)) return kExitUsageUnsaid;
  if (!parsed.arguments) {
    UsageError(err, parsed.error);
    return kExitUsage;
  }
  const std::vector<std::string>& operands = parsed.arguments->operands;
  static constexpr const char* kMissing[] = {"missing ROM", "missing TABLE", "missing SCRIPT"};
  if (operands.size() < 3) {
    // The count of operands given picks the first one missing: with 1, the ROM is there and
    // "missing TABLE" is told. The check above keeps the index within the array.
    UsageError(err, kMissing[operands.size()]);
    return kExitUsage;
  }
  const auto& options = parsed.arguments->options;
  const auto profileOption = options.find("--profile");
  const auto output = options.find("-o");
  if (profileOption == options.end()) {
    UsageError(err, "missing --profile FILE");
    return kExitUsage;
  }
  if (output == options.end()) {
    UsageError(err, "missing -o PNG");
    return kExitUsage;
  }
  const std::string& profilePath = profileOption->second;
  const std::string& pngPath = output->second;
  const auto labelOption = options.find("--label");
  const std::vector<std::string> scripts(operands.begin() + 2, operands.end());
  // WorkInputs has no place for a profile, so a second call passes it in the ROM's place.
  if (InputReplacedBy(pngPath, OutputKind::kPatch, WorkInputs{operands[0], operands[1], scripts}) ||
      InputReplacedBy(pngPath, OutputKind::kPatch, WorkInputs{profilePath, std::string(), {}})) {
    UsageError(err, "PNG must not be the ROM, TABLE, a SCRIPT or the profile");
    return kExitUsage;
  }

  CliWindow window(err);
  RomImage rom;
  CharTable table;
  OpenRomFile(rom, window, FullPath(operands[0]), LoadedRecord::kSkip);
  // The load's outcome is read from the image itself; the reason has gone to the window, which
  // writes to `err`.
  if (!IsRomLoaded(rom)) return kExitStepFailed;
  if (LoadTableFileFrom(table, window, FullPath(operands[1])) != 0) return kExitStepFailed;
  const EncodeIndex index(table);

  const std::optional<PreviewProfile> profile = LoadPreviewProfile(profilePath, err);
  if (!profile) return kExitStepFailed;
  const TextPreview preview(*profile, table, ImageBytes(rom));

  std::vector<DrawnString> strings;
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    const WholeFile script = ReadWholeFile(FullPath(scripts[i]));
    if (!script.Ok()) {
      WriteLine(err, "h4text-cli: could not read the script " + scripts[i] + ".");
      WriteLine(err, ReasonLine(SystemReason(script.error)));
      return kExitStepFailed;
    }
    for (const PreviewBlock& block : ScriptBlocks(script.bytes)) {
      // With a label, the first match wins. The break below leaves this script's blocks and the
      // one after the loop leaves the scripts, so later scripts are not even read.
      if (labelOption != options.end() && block.label != labelOption->second) continue;
      strings.push_back({i, DrawBlock(preview, block, index)});
      if (labelOption != options.end()) break;
    }
    if (labelOption != options.end() && !strings.empty()) break;
  }
  // Only a label makes an empty result a failure; without one, scripts holding no strings still
  // give a blank sheet.
  if (labelOption != options.end() && strings.empty()) {
    WriteLine(
        err, "h4text-cli preview: no string has the label " + ShownText(labelOption->second) + ".");
    return kExitStepFailed;
  }

  // A tile is 8 pixels each way, so 18 columns make a page 144 pixels wide.
  const int pageWidth = profile->columns * 8;
  const int pageHeight = profile->lines * 8;
  std::vector<std::uint32_t> colours(profile->colours.begin(), profile->colours.end());
  std::optional<std::vector<std::uint8_t>> png;
  if (labelOption != options.end()) {
    // The first page only: what the label's string shows first.
    const PreviewPage& page = strings.front().drawing.pages.front();
    png = IndexedPng(page.width, page.height, page.pixels, colours);
  } else {
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> pixels = Sheet(strings, pageWidth, pageHeight, width, height);
    // Appended after the profile's colours so that grey becomes index 4, the value Sheet fills
    // with; that holds when the profile has four colours.
    colours.push_back(kSheetGrey);
    png = IndexedPng(width, height, pixels, colours);
  }
  // What does not fit, in what was drawn.
  for (const DrawnString& s : strings) {
    for (const FitWarning& warning : s.drawing.warnings) {
      // Pages count from 0 and only the first is in the picture, so warnings about later pages are
      // left out.
      if (labelOption != options.end() && warning.page > 0) continue;
      WriteLine(err, WarningEditorLine(
                         scripts[s.script],
                         FileWarning{warning.place.line, warning.place.column, warning.what}));
    }
  }
  // Tested only now so that the warnings are told even when the picture could not be made.
  if (!png) {
    WriteLine(err, "h4text-cli preview: the picture could not be made.");
    return kExitStepFailed;
  }
  const ReplaceResult saved = ReplaceFileContent(pngPath, *png);
  if (!saved.Ok()) {
    WriteLine(err, "h4text-cli: could not write the picture " + pngPath + ".");
    WriteLine(err, ReasonLine(SystemReason(saved.error)));
    return kExitStepFailed;
  }
  std::fflush(err);
  return kExitSuccess;
}

}  // namespace h4
