#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/project_file.h"
#include "common/window_layer.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

class Session;

// The Warning line of an original whose SHA-1 without header is not the
// project's base-sha1, naming both; empty when they agree or the project
// gives none.
std::string BaseMismatchLine(const Project& project, std::span<const std::uint8_t> base);

// The Log line of a project just opened: "Project '" + path + "' opened: the
// translation goes to '" + output + "'."
std::string ProjectOpenedLine(const Project& project);

// Makes `bytes`, read from project.base, the image's original
// (RomBuffers::Original): from now on progress, patches and decoded comments
// count from it, and no write goes over it. Needs a loaded image.
void SetOriginal(RomImage& rom, const Project& project, std::vector<std::uint8_t> bytes);

// Once the image of `project` is loaded (the output, or the original when
// there is no output yet): the image becomes the file at `outputPath` (its
// RomPath, where Save ROM file writes the translation, never over the
// original), `original` (the base's bytes) becomes its original
// (SetOriginal), and BaseMismatchLine goes to the Log when it has one.
// Needs a loaded image.
void AdoptProjectImage(RomImage& rom, WindowLayer& window, const Project& project,
                       const std::string& outputPath, std::vector<std::uint8_t> original);

// Open project...: reads the project file at `path` (its faults are Error
// lines naming file and line, and nothing changes), reads the original
// (base) and warns (BaseMismatchLine) when it is not the base-sha1's; then,
// after offering to save unsaved changes as Open ROM file does, loads the
// output image when it exists, else the original, and in either case makes
// the output the image's file (RomPath), so that Save ROM file writes the
// translation there and never over the original; loads the table when the
// project names one. The project becomes the session's. Logs "Project '" +
// path + "' opened: the translation goes to '" + output + "'." Returns 0
// when the project is open, -1 otherwise.
[[nodiscard]] int OpenProject(Session& session, WindowLayer& window, const std::string& path);

// New project...: from the open image (its file becomes the original and is
// never written again) and the open table and view file: asks where the
// project file goes ("Save the project as...") and then where the
// translated image goes ("Save the translated NES file as...", which may not
// be the original), writes the project file and makes the output the image's
// file, keeping the image's unsaved changes. Needs a loaded image
// (kNoRomFileLoaded); a cancelled dialog does nothing.
void NewProjectCommand(Session& session, WindowLayer& window);

// New project... with both files chosen. Returns 0 when the project was
// written and is the session's, -1 otherwise (the reason logged).
[[nodiscard]] int NewProject(Session& session, WindowLayer& window, const std::string& projectPath,
                             const std::string& outputPath);

// Open project...: asks for a project file and opens it.
void OpenProjectCommand(Session& session, WindowLayer& window);

}  // namespace h4
