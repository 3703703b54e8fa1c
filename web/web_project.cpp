#include "web/web_project.h"

#include <filesystem>
#include <span>
#include <utility>
#include <vector>

#include "app/image_information.h"
#include "app/project.h"
#include "app/view_commands.h"
#include "app/view_text.h"
#include "common/program.h"
#include "patch/apply_patch.h"
#include "patch/patch_checksums.h"
#include "rom/rom_commands.h"

namespace h4 {

namespace {

std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

void PageProject::Open(WebSession& session, const std::string& name, const std::string& bytes) {
  WebWindow& window = session.window_;
  const std::vector<int> chosen = std::exchange(session.chosen_, {});
  // The project's paths are relative to its own name: a page has no folders.
  const ProjectRead read = ReadProjectText(bytes, name);
  for (const std::string& line : read.errorLines) window.AppendLog(line);
  if (!read.project) return;
  for (const std::string& line : read.warningLines) window.AppendLog(line);
  const Project& project = *read.project;

  // The given file of each path, by its file name.
  const auto given = [&](const std::string& path) -> const WebSession::KeptFile* {
    const std::string wanted = FileName(path);
    for (const int file : chosen) {
      if (file >= 0 && static_cast<std::size_t>(file) < session.kept_.size() &&
          session.kept_[file].name == wanted) {
        return &session.kept_[file];
      }
    }
    return nullptr;
  };
  std::vector<std::pair<std::string, std::string>> named;
  named.emplace_back("base", project.base);
  if (!project.table.empty()) named.emplace_back("table", project.table);
  for (const std::string& script : project.scripts) named.emplace_back("script", script);
  if (!project.profile.empty()) named.emplace_back("profile", project.profile);
  if (!project.glossary.empty()) named.emplace_back("glossary", project.glossary);
  const WebSession::KeptFile* base = given(project.base);
  for (const auto& [key, path] : named) {
    if (given(path) != nullptr) continue;
    window.AppendLog(std::string(key == "base" ? "Error" : "Warning") + ": The project '" + name +
                     "' names '" + path + "' (" + key + "), which was not given with it.");
  }
  if (base == nullptr) {
    window.AppendLog("       Open or drop the project file together with the files it names.");
    return;
  }

  // As the window opens a project: the output when it is there, else the
  // original; either way the image is the output's from now on.
  const WebSession::KeptFile* output = given(project.output);
  const WebSession::KeptFile& image = output != nullptr ? *output : *base;
  if (!session.OpenRom(image.name, image.bytes, window)) return;
  // The image is named as the output, so that nothing the page hands to
  // the user goes by the original's name.
  const std::string outputName = FileName(project.output);
  AdoptProjectImage(session.session_.RomImage, window, project, outputName,
                    std::vector<std::uint8_t>(base->bytes.begin(), base->bytes.end()));
  session.romName_ = outputName;
  if (const WebSession::KeptFile* table = given(project.table); table != nullptr) {
    session.OpenTable(*table);
  }
  if (const WebSession::KeptFile* profile = given(project.profile); profile != nullptr) {
    static_cast<void>(session.OpenProfile(profile->name, profile->bytes));
  }
  if (const WebSession::KeptFile* glossary = given(project.glossary); glossary != nullptr) {
    std::string error;
    session.glossary_ = ReadGlossaryBytes(glossary->bytes, glossary->name, error);
    if (!error.empty()) window.AppendLog(error);
    if (session.glossary_) session.glossaryBytes_ = glossary->bytes;
  }
  session.project_ = project;
  session.projectFile_ = {name, bytes};
  window.AppendLog(ProjectOpenedLine(project));
  for (const std::string& path : project.scripts) {
    if (const WebSession::KeptFile* script = given(path); script != nullptr) {
      OpenTextBytes(
          session.session_.RomImage, session.session_.CharTable, window, session.session_.TextView,
          [&session] { return session.ViewBytes(); }, script->name, script->bytes);
      break;
    }
  }
}

void PageProject::ApplyPatch(WebSession& session, const std::string& name,
                             const std::string& bytes) {
  static_cast<void>(
      ApplyPatchBytes(session.session_.RomImage, session.window_, name, AsBytes(bytes)));
}

std::optional<std::string> PageProject::ImageInformation(WebSession& session) {
  if (!IsRomLoaded(session.session_.RomImage)) {
    session.window_.AppendLog(kNoRomFileLoaded);
    return std::nullopt;
  }
  // The text the window shows in its message box, for the page to show in
  // its own panel (the image's place is named by the name of its download).
  WebWindow shown{PageHooks{}};
  return ImageInformationCommand(session.session_.RomImage, shown);
}

std::optional<PageProject::Checksums> PageProject::PatchChecksums(WebSession& session,
                                                                  PatchFormat format,
                                                                  const std::string& patchName) {
  // As Export IPS/BPS patch writes it beside the patch.
  std::optional<PatchFiles> files =
      PatchToSave(session.session_.RomImage, session.window_, patchName, format);
  if (!files) return std::nullopt;
  return Checksums{PatchChecksumsPath(patchName), std::move(files->checksums)};
}

std::optional<std::u16string> PageProject::WithNotes(WebSession& session,
                                                     const std::u16string& text, int number,
                                                     const std::string& notes) {
  const std::optional<std::string> script = session.StringsScript(text);
  if (!script) return std::nullopt;
  const std::string noted = session.Strings()->WithNotes(*script, number, notes);
  if (noted == *script) return std::nullopt;
  return ViewTextOfBytes(noted, session.session_.ViewEncoding);
}

std::string PageProject::ProjectName(const WebSession& session) {
  return session.project_ ? session.project_->path : std::string();
}

}  // namespace h4
