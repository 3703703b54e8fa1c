// The module's interface to the page's projects, image information, patch
// checksums and the strings' notes (web/src/project.js, web/src/strings.js):
// functions of the module that take a Session's handle(). Bytes that name
// files cross as Uint8Array, as the Log's lines do.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <optional>
#include <string>

#include "patch/export_patch.h"
#include "web/web_project.h"

namespace h4 {

namespace {

using emscripten::val;

val ToUint8Array(const std::string& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return val::global("Uint8Array").new_(val(emscripten::typed_memory_view(bytes.size(), data)));
}

// The text Image information shows; null (the Log says why) without an
// image.
val ImageInformation(int handle) {
  const std::optional<std::string> text = PageProject::ImageInformation(WebSessionOf(handle));
  return text ? ToUint8Array(*text) : val::null();
}

// The checksums file of the `kind` ("ips" or "bps") patch downloaded as
// `patchName`: { name, bytes }; null when there is no patch.
val PatchChecksums(int handle, const std::string& kind, const std::string& patchName) {
  const std::optional<PageProject::Checksums> checksums = PageProject::PatchChecksums(
      WebSessionOf(handle), kind == "bps" ? PatchFormat::kBps : PatchFormat::kIps, patchName);
  if (!checksums) return val::null();
  val result = val::object();
  result.set("name", checksums->name);
  result.set("bytes", ToUint8Array(checksums->text));
  return result;
}

// The editor's `text` with the notes of string `number` set to `notes`;
// null when it stays as it is.
val WithNotes(int handle, const std::u16string& text, int number, const std::string& notes) {
  const std::optional<std::u16string> noted =
      PageProject::WithNotes(WebSessionOf(handle), text, number, notes);
  return noted ? val(*noted) : val::null();
}

std::string ProjectName(int handle) { return PageProject::ProjectName(WebSessionOf(handle)); }

}  // namespace

EMSCRIPTEN_BINDINGS(h4project) {
  emscripten::function("imageInformation", &ImageInformation);
  emscripten::function("patchChecksums", &PatchChecksums);
  emscripten::function("withNotes", &WithNotes);
  emscripten::function("projectName", &ProjectName);
}

}  // namespace h4
