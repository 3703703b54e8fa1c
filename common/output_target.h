#pragma once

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
enum class ReplacedInput { kRom, kTable, kScript };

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
// script over none of them.
inline std::optional<ReplacedInput> InputReplacedBy(const std::string& target, OutputKind kind,
                                                    const WorkInputs& inputs) {
  if (kind != OutputKind::kImage && SameExistingFile(target, inputs.rom)) {
    return ReplacedInput::kRom;
  }
  if (SameExistingFile(target, inputs.table)) return ReplacedInput::kTable;
  for (const std::string& script : inputs.scripts) {
    if (SameExistingFile(target, script)) return ReplacedInput::kScript;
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
