/*
 * Finds an emulator, writes the image in memory to a private folder for it, and clears such
 * folders away later. PrepareEmulatorRun joins the first two steps and returns what to start
 * without starting it. The folders on disk are the state that separate runs share: a process
 * number noted beside the copy lets RemoveLeftEmulatorCopies tell a folder in use from a leftover.
 * Until NoteEmulatorProcess has written that number a folder looks left behind, so a caller that
 * sweeps in the meantime must name it in `keep`.
 */
#include "app/emulator_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "common/file_access.h"
#include "common/file_system.h"
#include "common/program.h"
#include "common/reason_line.h"

namespace h4 {

namespace {

// Used both to make the folders and to recognise them in the sweep, so folders made under another
// prefix would not be found again.
constexpr char kFolderPrefix[] = "h4text-run-";
constexpr char kPidFile[] = "emulator.pid";

// The regular-file test is needed because X_OK also succeeds on a folder that may be searched.
// stat follows links, so a link to a program counts.
bool IsRunnable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Adds a slash only where one is missing: "/tmp" and "/tmp/" with "a" both give "/tmp/a", and an
// empty folder gives the bare name.
std::string Join(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

// The copy's name: the image's file name, made safe for any emulator's
// command line; "image.nes" when nothing is left of it.
std::string CopyName(const std::string& romPath) {
  std::string name = std::filesystem::path(romPath).filename().string();
  for (char& c : name) {
    // Compared as unsigned, so that the bytes of a UTF-8 name, negative in a signed char, are not
    // taken for control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == '/' || c == '\\') c = '_';
  }
  // "." and ".." name folders and could not be created as a file; a leading "-" could be read as
  // an option.
  if (name.empty() || name == "." || name == ".." || name.front() == '-') name = "image.nes";
  return name;
}

// Removes the regular files of `folder` (never following a link) and the
// folder itself.
void RemoveFolder(const std::string& folder) {
  // unlinkat without flags removes a link itself, not its target, and fails on a subfolder. In
  // that case the rmdir at the end fails as well and the folder stays.
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
  }
  ::rmdir(folder.c_str());
}

// The process noted in `folder`, or 0 for none.
long NotedProcess(const std::string& folder) {
  const int fd = ::open(Join(folder, kPidFile).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  // The zeroed buffer is one byte longer than the read, so strtol finds a terminator.
  char text[32] = {};
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  // strtol gives 0 for text without a leading number, which reads the same as no note at all.
  return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}

// Signal 0 only tests whether the process exists; EPERM means it does but belongs to someone else.
// The test for a positive number must come first, because kill takes 0 and negative numbers as
// process groups.
bool ProcessRuns(long pid) {
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace

std::optional<std::string> FindEmulator(const std::string& setting,
                                        const std::string& pathVariable) {
  const auto lookUp = [&](std::string_view name) -> std::optional<std::string> {
    // A name with a slash is a path and is tried as it stands, without a search.
    if (name.find('/') != std::string_view::npos) {
      return IsRunnable(std::string(name)) ? std::optional<std::string>(name) : std::nullopt;
    }
    // The bound is inclusive so that an empty last entry is still seen: for "/bin:" the second
    // round starts at 5, the size, and finds an empty folder, which stands for the current one.
    // Without a trailing colon `at` ends at size + 1 and the loop stops.
    for (std::size_t at = 0; at <= pathVariable.size();) {
      std::size_t end = pathVariable.find(':', at);
      if (end == std::string::npos) end = pathVariable.size();
      const std::string folder = pathVariable.substr(at, end - at);
      const std::string path = Join(folder.empty() ? "." : folder, name);
      if (IsRunnable(path)) return path;
      at = end + 1;
    }
    return std::nullopt;
  };
  // A setting that cannot be run gives nullopt rather than one of the defaults, so the user's
  // choice is not silently replaced.
  if (!setting.empty()) return lookUp(setting);
  for (const std::string_view name : kDefaultEmulators) {
    if (std::optional<std::string> found = lookUp(name)) return found;
  }
  return std::nullopt;
}

std::optional<EmulatorCopy> WriteEmulatorCopy(std::span<const std::uint8_t> bytes,
                                              const std::string& romPath, const std::string& base,
                                              int& error) {
  const PrivateFolder made = MakePrivateFolder(base, kFolderPrefix);
  if (made.error != 0) {
    error = made.error;
    return std::nullopt;
  }
  const std::string& folder = made.path;
  EmulatorCopy copy{folder, Join(folder, CopyName(romPath))};
  const int fd =
      ::open(copy.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Taken before RemoveFolder, whose own system calls may change errno.
    error = errno;
    RemoveFolder(folder);
    return std::nullopt;
  }
  const bool written = WriteAllBytes(CurrentFileSystem(), fd, bytes) == 0;
  // Saved before close, which may overwrite errno.
  const int writeError = errno;
  // close stands first in the condition so that it runs even after a failed write. Its own failure
  // counts too, because a file system may report a write error only then.
  if (::close(fd) != 0 || !written) {
    error = written ? errno : writeError;
    RemoveFolder(folder);
    return std::nullopt;
  }
  return copy;
}

void NoteEmulatorProcess(const EmulatorCopy& copy, long pid) {
  const int fd = ::open(Join(copy.folder, kPidFile).c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // Without a note the copy still works, but a later sweep takes its folder for a leftover unless
  // `keep` names it.
  if (fd < 0) return;
  const std::string text = std::to_string(pid) + "\n";
  static_cast<void>(WriteAllBytes(
      CurrentFileSystem(), fd, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
  ::close(fd);
}

void RemoveEmulatorCopy(const EmulatorCopy& copy) { RemoveFolder(copy.folder); }

int RemoveLeftEmulatorCopies(const std::string& base, const std::vector<std::string>& keep) {
  DIR* dir = ::opendir(base.c_str());
  if (dir == nullptr) return 0;
  // The folders are collected first and removed after closedir, so that the listing does not
  // change while it is being read.
  std::vector<std::string> left;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // sizeof counts the terminating zero, so the length must be 12 - 1 + 6 = 17 characters.
    if (!name.starts_with(kFolderPrefix) || name.size() != sizeof kFolderPrefix - 1 + 6) continue;
    const std::string folder = Join(base, name);
    struct stat st {};
    // Only the user's own folders, never through a link.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
      continue;
    }
    // Compared as text, so `keep` must spell a folder just as Join(base, name) does.
    if (std::find(keep.begin(), keep.end(), folder) != keep.end()) continue;
    if (ProcessRuns(NotedProcess(folder))) continue;
    left.push_back(folder);
  }
  ::closedir(dir);
  for (const std::string& folder : left) RemoveFolder(folder);
  return static_cast<int>(left.size());
}

std::optional<EmulatorRun> PrepareEmulatorRun(const RomImage& rom, const std::string& setting,
                                              const std::string& pathVariable,
                                              const std::string& base, WindowLayer& window) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kNoRomFileLoaded);
    return std::nullopt;
  }
  // Looked up before the copy is written, so that a missing emulator leaves no folder behind.
  const std::optional<std::string> program = FindEmulator(setting, pathVariable);
  if (!program) {
    window.AppendLog(
        setting.empty()
            ? "Error: No emulator found: none of fceux, nestopia and mednafen is on PATH. "
              "Choose one with Project > Set emulator..."
            : "Error: The emulator '" + setting +
                  "' cannot be run. Choose another with Project > Set emulator...");
    return std::nullopt;
  }
  int error = 0;
  std::optional<EmulatorCopy> copy = WriteEmulatorCopy(ImageBytes(rom), rom.RomPath, base, error);
  if (!copy) {
    window.AppendLog("Error: Could not write a copy of the image for the emulator in '" + base +
                     "'.");
    window.AppendLog(ReasonLine(SystemReason(error)));
    return std::nullopt;
  }
  // Braced initialisers run from left to right, so the argument takes its path before the move
  // empties `copy`. Reordering the members of EmulatorRun could break this.
  return EmulatorRun{*program, {copy->path}, std::move(*copy)};
}

std::string EmulatorStartedLine(const EmulatorRun& run) {
  return "Running '" + run.copy.path + "' (a copy of the image as it stands) in '" + run.program +
         "'.";
}

std::string EmulatorNotStartedLine(const EmulatorRun& run) {
  return "Error: The emulator '" + run.program + "' could not be started.";
}

std::string EmulatorEndedLine(const EmulatorRun& run) {
  return "The emulator '" + run.program + "' ended; its copy of the image was removed.";
}

std::string EmulatorSetLine(const std::string& program) {
  return "Emulator set: '" + program + "'.";
}

}  // namespace h4
