// Run in emulator's core: which program runs, the private copy of the image
// it gets (never the user's file), and the copies removed once no emulator
// uses them.

#include "app/emulator_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"

namespace h4 {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// An executable file at `path`.
void MakeProgram(const std::string& path) {
  // The callers name folders that may not exist yet, such as bin or mine. create_directories makes
  // the missing ones and accepts those already there, so several programs can share a folder.
  fs::create_directories(fs::path(path).parent_path());
  test::WriteFileText(path, "#!/bin/sh\n");
  // This replaces the whole mode with 0700. The execute bit is what sets these programs apart from
  // the plain file a/fceux written further down.
  fs::permissions(path, fs::perms::owner_all);
}

// lstat does not follow a symbolic link, so a link in place of the file would show its own mode.
// The mask drops the file type bits, so a folder and a file both compare as plain octal modes. If
// the call fails, the zeroed struct gives 0 and the path is printed.
unsigned Mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The defaults are added in rising order of preference, mednafen, nestopia, fceux, so each new
// file alone must change the answer. Making them in another order would no longer show which name
// wins.
TEST(FindEmulator, TakesTheSettingOrTheFirstDefaultOnPath) {
  TempDir dir;
  const std::string a = dir.File("a");
  const std::string b = dir.File("b");
  const std::string path = a + ":" + b;
  EXPECT_EQ(FindEmulator("", path), std::nullopt);
  MakeProgram(b + "/mednafen");
  EXPECT_EQ(FindEmulator("", path), b + "/mednafen");
  MakeProgram(b + "/nestopia");
  EXPECT_EQ(FindEmulator("", path), b + "/nestopia") << "nestopia comes before mednafen";
  MakeProgram(b + "/fceux");
  EXPECT_EQ(FindEmulator("", path), b + "/fceux");
  // A file that cannot be run is no emulator; an earlier folder wins.
  fs::create_directories(a);
  // The search has to pass over this file and go on to b, not stop at the first matching name.
  test::WriteFileText(a + "/fceux", "");
  EXPECT_EQ(FindEmulator("", path), b + "/fceux");
  fs::remove(a + "/fceux");
  MakeProgram(a + "/fceux");
  EXPECT_EQ(FindEmulator("", path), a + "/fceux");

  // The user's setting: a path, or a name on PATH; nothing else then.
  MakeProgram(dir.File("mine/emu"));
  EXPECT_EQ(FindEmulator(dir.File("mine/emu"), path), dir.File("mine/emu"));
  // fceux stands in both folders and would win with an empty setting, so this answer can only come
  // from the setting.
  EXPECT_EQ(FindEmulator("nestopia", path), b + "/nestopia");
  // A setting that cannot be used does not fall back to the defaults, although all three can be
  // found on this path.
  EXPECT_EQ(FindEmulator(dir.File("mine/none"), path), std::nullopt);
  EXPECT_EQ(FindEmulator(dir.File("mine"), path), std::nullopt) << "a folder";
}

TEST(EmulatorCopy, IsPrivateHoldsTheBytesAndGoesWithItsFolder) {
  TempDir dir;
  const std::vector<std::uint8_t> bytes = {'N', 'E', 'S', 0x1A, 1, 2, 3};
  int error = 0;
  const std::optional<EmulatorCopy> copy =
      WriteEmulatorCopy(bytes, "/home/me/My Game.nes", dir.path(), error);
  ASSERT_TRUE(copy) << error;
  EXPECT_EQ(fs::path(copy->folder).parent_path(), fs::path(dir.path()));
  EXPECT_TRUE(fs::path(copy->folder).filename().string().starts_with("h4text-run-"));
  // Only the last part of the given path is kept, so the copy bears the image's name without its
  // original folder.
  EXPECT_EQ(copy->path, copy->folder + "/My Game.nes");
  EXPECT_EQ(Mode(copy->folder), 0700u);
  EXPECT_EQ(Mode(copy->path), 0600u);
  EXPECT_EQ(test::ReadFileBytes(copy->path), bytes);

  RemoveEmulatorCopy(*copy);
  EXPECT_FALSE(fs::exists(copy->folder));

  // A name an emulator could take for an option is not used.
  const std::optional<EmulatorCopy> odd = WriteEmulatorCopy(bytes, "-x.nes", dir.path(), error);
  ASSERT_TRUE(odd);
  EXPECT_EQ(fs::path(odd->path).filename(), "image.nes");

  // No folder to write in: nothing is made, and the reason is given.
  EXPECT_FALSE(WriteEmulatorCopy(bytes, "a.nes", dir.File("none"), error));
  // The error argument carries an errno value; the base folder does not exist, hence ENOENT.
  EXPECT_EQ(error, ENOENT);
}

TEST(EmulatorCopy, LeftCopiesGoUnlessAnEmulatorStillRunsThem) {
  TempDir dir;
  const std::vector<std::uint8_t> bytes = {1};
  int error = 0;
  const EmulatorCopy running = *WriteEmulatorCopy(bytes, "a.nes", dir.path(), error);
  // The test's own process is certain to be alive, so this copy counts as in use.
  NoteEmulatorProcess(running, ::getpid());
  const EmulatorCopy ended = *WriteEmulatorCopy(bytes, "b.nes", dir.path(), error);
  // A process number no process has (above the kernel's limit).
  NoteEmulatorProcess(ended, 1L << 30);
  // This copy and the next both have no process noted; only the list passed to the clean-up keeps
  // the second one.
  const EmulatorCopy unnoted = *WriteEmulatorCopy(bytes, "c.nes", dir.path(), error);
  const EmulatorCopy kept = *WriteEmulatorCopy(bytes, "d.nes", dir.path(), error);
  fs::create_directories(dir.File("h4text-other"));
  fs::create_directories(dir.File("elsewhere"));
  // The link's name has the prefix of a copy's folder, but it leads elsewhere. The clean-up must
  // not follow it and delete the folder behind it.
  fs::create_directory_symlink(dir.File("elsewhere"), dir.File("h4text-run-linked"));

  // The two removed are ended and unnoted. The running copy stays for its live process, kept for
  // its place in the list, and the link is not counted.
  EXPECT_EQ(RemoveLeftEmulatorCopies(dir.path(), {kept.folder}), 2);
  EXPECT_TRUE(fs::exists(running.path));
  EXPECT_FALSE(fs::exists(ended.folder));
  EXPECT_FALSE(fs::exists(unnoted.folder));
  EXPECT_TRUE(fs::exists(kept.path));
  EXPECT_TRUE(fs::exists(dir.File("h4text-other")));
  EXPECT_TRUE(fs::exists(dir.File("elsewhere")));
}

TEST(PrepareEmulatorRun, CopiesTheImageAsItStandsOrSaysWhyNot) {
  TempDir dir;
  test::ScriptedWindow window;
  RomImage rom;
  EXPECT_FALSE(PrepareEmulatorRun(rom, "", "", dir.path(), window));
  ASSERT_EQ(window.log.Lines(), std::vector<std::string>{"Error: No ROM file loaded!"});

  rom = test::LoadedImage(test::PatternImage(0x40010));
  // The test writes no file at this path, so the bytes compared below can only come from the image
  // in memory, including the changed one.
  rom.RomPath = dir.File("game.nes");
  rom.Buffers->RomData[0x2F07D] = 0x42;  // an insertion not saved
  window.log.Clear();
  // The bin folder is still empty of programs here, which is why nestopia is made only after both
  // refusals have been checked.
  EXPECT_FALSE(PrepareEmulatorRun(rom, "", dir.File("bin"), dir.path(), window));
  EXPECT_EQ(window.log.Lines(),
            std::vector<std::string>{
                "Error: No emulator found: none of fceux, nestopia and mednafen is on PATH. "
                "Choose one with Project > Set emulator..."});
  window.log.Clear();
  // With a setting given, the message names that setting and not the three defaults.
  EXPECT_FALSE(PrepareEmulatorRun(rom, dir.File("gone"), "", dir.path(), window));
  EXPECT_EQ(window.log.Lines(),
            std::vector<std::string>{"Error: The emulator '" + dir.File("gone") +
                                     "' cannot be run. Choose another with Project > Set "
                                     "emulator..."});

  MakeProgram(dir.File("bin/nestopia"));
  window.log.Clear();
  const std::optional<EmulatorRun> run =
      PrepareEmulatorRun(rom, "", dir.File("bin"), dir.path(), window);
  ASSERT_TRUE(run);
  EXPECT_TRUE(window.log.Empty());
  EXPECT_EQ(run->program, dir.File("bin/nestopia"));
  // The copy's path is the sole argument, which is why a file name starting with a dash must not
  // reach it.
  EXPECT_EQ(run->arguments, std::vector<std::string>{run->copy.path});
  EXPECT_NE(run->copy.path, rom.RomPath);
  EXPECT_EQ(test::ReadFileBytes(run->copy.path), rom.Buffers->RomData);
  EXPECT_EQ(EmulatorStartedLine(*run), "Running '" + run->copy.path +
                                           "' (a copy of the image as it stands) in '" +
                                           dir.File("bin/nestopia") + "'.");

  // A base folder that cannot take the copy.
  window.log.Clear();
  EXPECT_FALSE(PrepareEmulatorRun(rom, "", dir.File("bin"), dir.File("none"), window));
  // The second line is only counted; its wording is not pinned here.
  ASSERT_EQ(window.log.Size(), 2u);
  EXPECT_EQ(
      window.log.Lines()[0],
      "Error: Could not write a copy of the image for the emulator in '" + dir.File("none") + "'.");
}

}  // namespace
}  // namespace h4
