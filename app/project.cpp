/*
 * Opens and creates translation projects, which pair an original image with the output file that
 * saves go to. Both ways end in the same state: RomPath names the output, the image's buffers hold
 * the original's bytes, and session.Project holds the project. Whatever can fail on the project
 * file or the original comes before the image or the session is changed. SetOriginal has to follow
 * loading, because the original is kept in the loaded image's buffers.
 */
#include "app/project.h"

#include <filesystem>

#include "app/session.h"
#include "common/atomic_file.h"
#include "common/file_access.h"
#include "common/hex_digest.h"
#include "common/output_target.h"
#include "common/program.h"
#include "common/reason_line.h"
#include "rom/image_identity.h"
#include "rom/rom_commands.h"
#include "rom/save_lines.h"

namespace h4 {

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The error-code form does not throw; a path that cannot be examined counts as absent.
bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec) && !ec;
}

void LogAll(WindowLayer& window, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) window.AppendLog(line);
}

}  // namespace

std::string BaseMismatchLine(const Project& project, std::span<const std::uint8_t> base) {
  if (project.baseSha1.empty()) return {};
  // The digest leaves the header out, so images that differ only there count as the same.
  const std::string actual = HexDigest(Sha1WithoutHeader(base));
  // This compares hex text, so baseSha1 has to be spelled the way HexDigest writes it.
  if (actual == project.baseSha1) return {};
  return "Warning: The original image '" + project.base + "' has the SHA-1 " + actual +
         " (without its header), not the project's base-sha1 " + project.baseSha1 +
         ": it is not the image the project was made from; progress and patches count from it "
         "all the same.";
}

std::string ProjectOpenedLine(const Project& project) {
  return "Project '" + project.path + "' opened: the translation goes to '" + project.output + "'.";
}

// Replaces any original set before. Without a loaded image there are no buffers to hold one, and
// the call does nothing.
void SetOriginal(RomImage& rom, const Project& project, std::vector<std::uint8_t> bytes) {
  if (!IsRomLoaded(rom)) return;
  rom.Buffers->Original = OriginalImage{project.base, std::move(bytes)};
}

void AdoptProjectImage(RomImage& rom, WindowLayer& window, const Project& project,
                       const std::string& outputPath, std::vector<std::uint8_t> original) {
  if (!IsRomLoaded(rom)) return;
  // Loaded from the original, the image still belongs to the output: Save
  // ROM file writes the translation there.
  rom.RomPath = outputPath;
  // Checked before SetOriginal, because the move there empties `original`.
  if (const std::string mismatch = BaseMismatchLine(project, original); !mismatch.empty()) {
    window.AppendLog(mismatch);
  }
  SetOriginal(rom, project, std::move(original));
}

int OpenProject(Session& session, WindowLayer& window, const std::string& path) {
  const ProjectRead read = ReadProjectFile(path);
  LogAll(window, read.errorLines);
  // The errors are already in the Log here, and neither the image nor the session has been
  // touched.
  if (!read.project) return -1;
  LogAll(window, read.warningLines);
  const Project& project = *read.project;

  const WholeFile base = ReadWholeFile(project.base);
  if (!base.Ok()) {
    window.AppendLog("Error: Could not open ROM '" + project.base + "'.");
    window.AppendLog(ReasonLine(SystemReason(base.error)));
    return -1;
  }
  std::vector<std::uint8_t> original = Bytes(base.bytes);

  // Without an output yet, the image is the original's bytes as just read:
  // no file at the output's name stands behind them (none to watch or to
  // compare with before a save), and the original is read once.
  RomImage& rom = session.RomImage;
  if (Exists(project.output)) {
    OpenRomFile(rom, window, project.output);
  } else {
    // `original` is not moved here because AdoptProjectImage still needs it below.
    OpenRomBytes(rom, window, project.base, original);
  }
  if (!IsRomLoaded(rom)) return -1;
  AdoptProjectImage(rom, window, project, project.output, std::move(original));
  if (!project.table.empty() && LoadTableFileFrom(session.CharTable, window, project.table) != 0) {
    // The image is open all the same; the table can be opened by hand.
  }
  // Set only now, so each return of -1 above leaves the session with the project it had.
  session.Project = project;
  window.AppendLog(ProjectOpenedLine(project));
  return 0;
}

void OpenProjectCommand(Session& session, WindowLayer& window) {
  const std::optional<std::string> path = window.AskOpenFile({
      .title = "Open a translation project.",
      .filter = "Translation project|*.h4project",
      .initialDir = window.StartDir(),
      .fileName = "",
  });
  if (!path) return;
  static_cast<void>(OpenProject(session, window, *path));
}

int NewProject(Session& session, WindowLayer& window, const std::string& projectPath,
               const std::string& outputPath) {
  RomImage& rom = session.RomImage;
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kNoRomFileLoaded);
    return -1;
  }
  // An image that already has an original keeps it for the new project. If a project with base
  // a.nes and output b.nes is open, RomPath is b.nes, yet the new base must be a.nes and not the
  // translation. The string is a copy, so it still names the original after RomPath changes below.
  const std::string basePath = OriginalOf(rom) != nullptr ? OriginalOf(rom)->path : rom.RomPath;
  // The plain comparison also refuses the same spelling when no file exists at that path.
  if (SameExistingFile(outputPath, basePath) || outputPath == basePath) {
    window.AppendLog(RefusedTargetLine(outputPath, ReplacedInput::kOriginal));
    return -1;
  }
  // The original is the file as it is on disk now (the image may hold
  // unsaved changes, which go to the output).
  std::vector<std::uint8_t> original;
  if (const OriginalImage* kept = OriginalOf(rom)) {
    // Copied rather than moved: if the project file cannot be written, the image must still have
    // its original. The file on disk is not needed in this case.
    original = kept->bytes;
  } else {
    const WholeFile base = ReadWholeFile(basePath);
    if (!base.Ok()) {
      window.AppendLog("Error: Could not open ROM '" + basePath + "'.");
      window.AppendLog(ReasonLine(SystemReason(base.error)));
      return -1;
    }
    original = Bytes(base.bytes);
  }
  Project project;
  project.path = projectPath;
  project.base = basePath;
  // Computed from the same bytes that become the original, so BaseMismatchLine stays quiet for as
  // long as the base file keeps its content.
  project.baseSha1 = HexDigest(Sha1WithoutHeader(original));
  project.table = session.CharTable.TablePath;
  if (!session.TextView.TextPath.empty()) project.scripts.push_back(session.TextView.TextPath);
  project.output = outputPath;
  // Nothing in this function asks for a profile or a glossary, so those of the project already
  // open carry over.
  if (session.Project) {
    project.profile = session.Project->profile;
    project.glossary = session.Project->glossary;
  }
  const std::string text = ProjectText(project);
  // Only local values have changed up to here. The project file has to be written before RomPath
  // moves to the output; otherwise a failed write would redirect saves for a project that does not
  // exist.
  const ReplaceResult saved = ReplaceFileContent(projectPath, Bytes(text));
  if (!saved.Ok()) {
    window.AppendLog("Error: Could not write PROJECT file '" + projectPath + "'.");
    window.AppendLog(ReasonLine(saved.Reason()));
    return -1;
  }
  LogAll(window, SaveWarningLines(projectPath, saved));
  SetOriginal(rom, project, std::move(original));
  rom.RomPath = outputPath;
  session.Project = project;
  window.AppendLog("Project '" + projectPath + "' was saved: the original '" + basePath +
                   "' is never written again; the translation goes to '" + outputPath + "'.");
  window.AppendLog(kProcessCompleted);
  return 0;
}

void NewProjectCommand(Session& session, WindowLayer& window) {
  RomImage& rom = session.RomImage;
  // NewProject checks this as well, but testing here spares the user two dialogs that would lead
  // nowhere.
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kNoRomFileLoaded);
    return;
  }
  // The stem supplies both suggested names: for "/roms/game.nes" it is "game", and the output
  // becomes "game-translated.nes", which differs from the open file.
  const std::filesystem::path image(rom.RomPath);
  const std::optional<std::string> projectPath = window.AskSaveFile({
      .title = "Save the project as...",
      .filter = "Translation project|*.h4project",
      .initialDir = window.StartDir(),
      .fileName = image.stem().string() + kProjectExtension,
      .defaultSuffix = "h4project",
  });
  if (!projectPath) return;
  const std::optional<std::string> outputPath = window.AskSaveFile({
      .title = "Save the translated NES file as...",
      .filter = "Nes file|*.nes",
      .initialDir = std::filesystem::path(*projectPath).parent_path().string(),
      .fileName = image.stem().string() + "-translated.nes",
      .defaultSuffix = "nes",
  });
  // Cancelling the second dialog leaves no project file, since the first one only chose a path and
  // NewProject does the writing.
  if (!outputPath) return;
  // The result can be dropped because NewProject logs a reason before each return of -1.
  static_cast<void>(NewProject(session, window, *projectPath, *outputPath));
}

}  // namespace h4
