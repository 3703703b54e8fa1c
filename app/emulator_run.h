#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/window_layer.h"
#include "rom/rom_image.h"

namespace h4 {

// The emulators Run in emulator looks for on PATH, in this order, when the
// user has set none.
inline constexpr std::array<std::string_view, 3> kDefaultEmulators = {"fceux", "nestopia",
                                                                      "mednafen"};

// The program Run in emulator starts: `setting` (the user's choice: a path,
// or a name looked up in `pathVariable`'s folders) when it is not empty,
// else the first of kDefaultEmulators found there. Only a regular file the
// user may execute counts. nullopt when there is none.
std::optional<std::string> FindEmulator(const std::string& setting,
                                        const std::string& pathVariable);

// The emulator's own copy of the image: the file `path`, 0600, alone in the
// private folder `folder` (0700), made under a temporary folder `base` as
// "h4text-run-" and six random characters. Never the user's file.
struct EmulatorCopy {
  std::string folder;
  std::string path;
};

// Writes `bytes` to a new private copy named after `romPath`'s file name
// (the emulator shows it) under `base`. On failure, nullopt and `error` the
// system's error number; nothing is left behind.
std::optional<EmulatorCopy> WriteEmulatorCopy(std::span<const std::uint8_t> bytes,
                                              const std::string& romPath, const std::string& base,
                                              int& error);

// Notes in the copy's folder which process runs it, so that a later start
// can tell a copy still in use from one left behind.
void NoteEmulatorProcess(const EmulatorCopy& copy, long pid);

// Removes the copy and its folder.
void RemoveEmulatorCopy(const EmulatorCopy& copy);

// Removes, under `base`, the copies that no running emulator uses any more:
// those of the user's "h4text-run-" folders whose noted process has ended,
// or that note none (their window ended before the emulator started).
// Folders in `keep` are left alone. Returns how many were removed.
int RemoveLeftEmulatorCopies(const std::string& base, const std::vector<std::string>& keep);

// What Run in emulator starts.
struct EmulatorRun {
  std::string program;
  std::vector<std::string> arguments;
  EmulatorCopy copy;
};

// Run in emulator: writes the image as it stands in memory (unsaved
// insertions included) to a private copy under `base`, for the emulator that
// FindEmulator gives. Says in the Log why it cannot (no image, no emulator
// and how to set one, the copy not written) and returns nullopt then.
std::optional<EmulatorRun> PrepareEmulatorRun(const RomImage& rom, const std::string& setting,
                                              const std::string& pathVariable,
                                              const std::string& base, WindowLayer& window);

// The Log's lines once the emulator started, could not start, and ended.
std::string EmulatorStartedLine(const EmulatorRun& run);
std::string EmulatorNotStartedLine(const EmulatorRun& run);
std::string EmulatorEndedLine(const EmulatorRun& run);
// After Set emulator... chose `program`.
std::string EmulatorSetLine(const std::string& program);

}  // namespace h4
