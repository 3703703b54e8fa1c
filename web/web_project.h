#pragma once

#include <optional>
#include <string>

#include "patch/export_patch.h"
#include "web/web_session.h"

namespace h4 {

// The page's translation projects, the image's identity, Apply patch and the
// checksums beside a patch: the window's own routines over the page's
// session, with the files the user gave in place of the project's paths.
class PageProject {
 public:
  // A project file's `bytes` (the file `name`) opened with the kept files
  // the session's ChooseFiles named, each matched to a path of the project
  // by its file name (a page has no folders). The Log names every file the
  // project names that was not given; without the original (`base`)
  // nothing opens. Otherwise as the window opens a project: the output
  // image when it was given, else the original, with the original kept as
  // the image's original (progress, patches and decoded comments count from
  // it) and a Warning when it is not the project's base-sha1; the image's
  // downloads go by the output's name, never the original's. Then the
  // table, the preview profile and the glossary when given, and the first
  // script given in the editor.
  static void Open(WebSession& session, const std::string& name, const std::string& bytes);

  // Apply patch with the IPS or BPS file `bytes` (the file `name`), as the
  // window applies one (ApplyPatchBytes): its refusals, the question before
  // a header change, an ordinary unsaved change.
  static void ApplyPatch(WebSession& session, const std::string& name, const std::string& bytes);

  // Image information: the text the window's Help > Image information
  // shows (ImageInformationCommand), for the page to show; nullopt, with
  // the Log's line, without an image.
  static std::optional<std::string> ImageInformation(WebSession& session);

  // The checksums file that goes with the patch Patch(format) makes when it
  // is downloaded as `patchName`: its name (PatchChecksumsPath) and content
  // (PatchToSave's, as Export IPS/BPS patch writes it beside the patch);
  // nullopt, with the Log's lines, when there is no patch.
  struct Checksums {
    std::string name;
    std::string text;
  };
  static std::optional<Checksums> PatchChecksums(WebSession& session, PatchFormat format,
                                                 const std::string& patchName);

  // The editor's `text` with the notes of string `number` set to `notes`
  // (UTF-8, lines joined by line feeds), as the window's strings list keeps
  // them; nullopt when the text stays as it is (the Log says why when it
  // cannot be read).
  static std::optional<std::u16string> WithNotes(WebSession& session, const std::u16string& text,
                                                 int number, const std::string& notes);

  // The open project's file name, empty without one.
  static std::string ProjectName(const WebSession& session);
};

// The page's session of the module's Session whose handle() is `handle`
// (the module's binding defines it).
WebSession& WebSessionOf(int handle);

}  // namespace h4
