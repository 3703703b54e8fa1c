#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/atomic_file.h"
#include "common/window_layer.h"

namespace h4 {

// The files a piece of work is made from. A file that one of its outputs (the
// image saved under another name, a patch) would replace is lost with no way
// back, so such a target is refused before anything is written. Empty paths
// name no file.
struct WorkInputs {
  std::string rom;
  std::string table;
  std::vector<std::string> scripts;
};

// What is being written.
enum class OutputKind {
  // The whole image. Writing it over the image's own file is saving it.
  kImage,
  // A patch: it must not replace any input, the image's file included.
  kPatch,
  // A script written out (the companion's decode): it must not replace the
  // image's file or the table.
  kScript,
};

// The input an output would replace.
// kOriginal is a project's original image, which nothing is ever written
// over (the image's writers and the patch writers check it themselves).
enum class ReplacedInput { kRom, kTable, kScript, kOriginal };

// Whether the two paths name the same existing file (links and relative forms
// resolved). False when either is empty or does not exist.
inline bool SameExistingFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// The input that writing `kind` to `target` would replace, or nullopt when
// the target is none of them. The image may go over the image's own file
// (that is Save ROM file), never over the table or a script; a patch or a
// script over none of them. A target that names an open descriptor
// (/dev/stdout, /dev/fd/3) is written into at its place, appended to, not
// replaced: the image through one onto its own file would be added to it,
// so that is refused too.
inline std::optional<ReplacedInput> InputReplacedBy(const std::string& target, OutputKind kind,
                                                    const WorkInputs& inputs) {
  if ((kind != OutputKind::kImage || NamesOpenDescriptor(target)) &&
      SameExistingFile(target, inputs.rom)) {
    return ReplacedInput::kRom;
  }
  if (SameExistingFile(target, inputs.table)) return ReplacedInput::kTable;
  for (const std::string& script : inputs.scripts) {
    if (SameExistingFile(target, script)) return ReplacedInput::kScript;
  }
  return std::nullopt;
}

// The input that the open descriptor `fd` (a standard stream, redirected)
// is, by the file it refers to: whatever is written through it goes into
// that input, at its place, so every input counts, the image's own file
// included. Only a regular file counts: a terminal, a pipe or /dev/null may
// well be both an input and an output. nullopt when it is none of them or
// cannot be examined.
inline std::optional<ReplacedInput> InputBehindDescriptor(int fd, const WorkInputs& inputs) {
  struct stat open {};
  if (fd < 0 || ::fstat(fd, &open) != 0 || !S_ISREG(open.st_mode)) return std::nullopt;
  const auto is = [&](const std::string& path) {
    struct stat named {};
    return !path.empty() && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
  };
  if (is(inputs.rom)) return ReplacedInput::kRom;
  if (is(inputs.table)) return ReplacedInput::kTable;
  for (const std::string& script : inputs.scripts) {
    if (is(script)) return ReplacedInput::kScript;
  }
  return std::nullopt;
}

// The input that saving the image back over its own file (the ROM's path,
// where nothing else is named) would replace: the table or a script given
// as that same file. nullopt when it is none of them.
inline std::optional<ReplacedInput> InputReplacedBySavingRom(const WorkInputs& inputs) {
  if (SameExistingFile(inputs.rom, inputs.table)) return ReplacedInput::kTable;
  for (const std::string& script : inputs.scripts) {
    if (SameExistingFile(inputs.rom, script)) return ReplacedInput::kScript;
  }
  return std::nullopt;
}

// The Log line of a target refused because it is `input`.
inline std::string RefusedTargetLine(const std::string& target, ReplacedInput input) {
  switch (input) {
    case ReplacedInput::kRom:
      return "Error: '" + target + "' is the ROM file in use; it was not replaced.";
    case ReplacedInput::kTable:
      return "Error: '" + target + "' is the TABLE file in use; it was not replaced.";
    case ReplacedInput::kScript:
      return "Error: '" + target + "' is the TEXT file in the view; it was not replaced.";
    case ReplacedInput::kOriginal:
      return "Error: '" + target +
             "' is the project's original ROM file, which is never written; it was not "
             "replaced.";
  }
  return {};
}

// Whether a save to `target` would replace an existing regular file (links
// followed), which the user is asked about first. A device such as
// /dev/stdout, and an open descriptor however it is named (/dev/fd/3 on a
// regular file too), is written into, not replaced, and asks nothing.
inline bool ReplacesExistingFile(const std::string& target) {
  if (NamesOpenDescriptor(target)) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(target, ec) && !ec;
}

// Before a save dialog's answer is written: a target that is an input is
// refused with its Log line; an existing file is replaced only when the user
// answers Yes to "'" + target + "' already exists. Replace it?" (No, Escape or
// closing the box keeps it). Returns whether the write may go on.
[[nodiscard]] inline bool MayWriteTarget(WindowLayer& window, const std::string& target,
                                         OutputKind kind, const WorkInputs& inputs) {
  if (const std::optional<ReplacedInput> input = InputReplacedBy(target, kind, inputs)) {
    window.AppendLog(RefusedTargetLine(target, *input));
    return false;
  }
  if (!ReplacesExistingFile(target)) return true;
  return window.AskYesNo("'" + target + "' already exists. Replace it?", "Replace file...",
                         EscapeAnswers::kCancelled) == YesNoAnswer::kYes;
}

}  // namespace h4
