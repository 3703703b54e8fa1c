#include "common/atomic_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <utility>

#include "common/file_system.h"
#include "common/output_target.h"
#include "common/reason_line.h"
#include "support/case_name.h"
#include "support/failing_file_system.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::FailingFileSystem;
using test::FsCall;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;
using test::WriteFileText;
using Bytes = std::vector<std::uint8_t>;

// Longer than the one to three bytes many tests save over it, so comparing the whole file also
// proves that no old tail survived.
const Bytes kOld = {1, 2, 3, 4, 5, 6, 7, 8};

// What a save warned of, each warning's kind and errno value, in order.
std::vector<std::pair<ReplaceWarningKind, int>> WarningsOf(const ReplaceResult& result) {
  std::vector<std::pair<ReplaceWarningKind, int>> warnings;
  for (const ReplaceWarning& warning : result.warnings) {
    warnings.emplace_back(warning.kind, warning.error);
  }
  return warnings;
}

// Byte i is (i * 13 + seed) mod 256, so Pattern(3, 1) is 1, 14, 27. The sequence repeats after 256
// bytes, and two seeds below 256 that differ give different bytes at every index, which lets a
// test tell old content from new at any position.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + seed);
  return bytes;
}

// The names in `folder`, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
  // The iterator's order is unspecified, hence the sort. Hidden names are listed too, so comparing
  // the result with an exact list also catches a forgotten temporary file.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Follows symbolic links. A failed stat is recorded as a test failure but doesn't stop the caller,
// which then gets an all-zero struct.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(ReplaceFileContent, ReplacesWholeFileAndKeepsPermissions) {
  TempDir dir;
  const std::string path = dir.File("game.nes");
  WriteFileBytes(path, kOld);
  // chmod isn't filtered by the umask, so the starting mode is exactly 0640 wherever the test
  // runs.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const Bytes next = {9, 9, 9};

  EXPECT_TRUE(ReplaceFileContent(path, next).Ok());
  EXPECT_EQ(ReadFileBytes(path), next);
  // The mask drops the file type and keeps the permission, set-ID and sticky bits.
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
  // No temporary file is left behind.
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"game.nes"});
}

TEST(ReplaceFileContent, KeepsSetUserIdSetGroupIdAndOwner) {
  TempDir dir;
  const std::string path = dir.File("tool");
  WriteFileBytes(path, kOld);
  // Where the test may give the file away (as root), the owner must be set
  // before the mode: a change of owner clears set-user-ID and set-group-ID.
  const bool root = ::geteuid() == 0;
  // Root can assign any number, whether or not an account has it. Other users name their present
  // owner and group, which chown accepts, so the rest of the test is the same for both.
  const uid_t owner = root ? 4242 : ::geteuid();
  const gid_t group = root ? 4343 : StatOf(path).st_gid;
  // The setup has the same order to keep: chmod after chown, or the file could lose the 06000 bits
  // before the save under test even starts.
  ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
  ASSERT_EQ(::chmod(path.c_str(), 06755), 0);

  ASSERT_TRUE(ReplaceFileContent(path, {{7}}).Ok());
  const struct stat st = StatOf(path);
  EXPECT_EQ(st.st_mode & 07777, 06755u);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
}

TEST(ReplaceFileContent, OwnerOrGroupThatCannotBeKeptTakesItsOwnBitsAlongAndIsSaid) {
  TempDir dir;
  const std::string path = dir.File("tool");
  struct Case {
    const char* name;
    bool ownerRefused;
    bool groupRefused;
    mode_t mode;
  };
  // Set-user-ID goes with the owner; set-group-ID and the group's rights go
  // with the group: the file's new group never had them.
  const Case cases[] = {
      {"both kept", false, false, 06771},
      {"owner refused", true, false, 02771},
      {"group refused", false, true, 04701},
      {"both refused", true, true, 00701},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Refuses every change of the owner, or of the group, that the case
    // says.
    class Refusing : public FileSystem {
     public:
      Refusing(bool owner, bool group) : owner_(owner), group_(group) {}
      int Fchown(int fd, uid_t owner, gid_t group) override {
        if ((owner_ && owner != static_cast<uid_t>(-1)) ||
            (group_ && group != static_cast<gid_t>(-1))) {
          errno = EPERM;
          return -1;
        }
        return FileSystem::Fchown(fd, owner, group);
      }

     private:
      bool owner_;
      bool group_;
    } refusing(c.ownerRefused, c.groupRefused);
    WriteFileBytes(path, kOld);
    ASSERT_EQ(::chmod(path.c_str(), 06771), 0);
    ReplaceResult result;
    {
      const ScopedFileSystem scoped(refusing);
      result = ReplaceFileContent(path, {{7}});
    }
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(StatOf(path).st_mode & 07777, c.mode);
    // Each one not kept is a warning, with the system's reason (their Log
    // lines: SaveWarningLines).
    std::vector<std::pair<ReplaceWarningKind, int>> expected;
    if (c.ownerRefused) expected.emplace_back(ReplaceWarningKind::kOwnerNotKept, EPERM);
    if (c.groupRefused) expected.emplace_back(ReplaceWarningKind::kGroupNotKept, EPERM);
    EXPECT_EQ(WarningsOf(result), expected);
  }
}

TEST(ReplaceFileContent, FollowsSymbolicLinkToTheRealFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("real"));
  const std::string real = dir.File("real/real.nes");
  const std::string link = dir.File("link.nes");
  WriteFileBytes(real, kOld);
  // The link text is relative and resolves against the folder holding the link, not the working
  // directory. A save that took it relative to the process would miss the file.
  ASSERT_EQ(::symlink("real/real.nes", link.c_str()), 0);
  // A link to a file that is not there yet: the file is made where it points.
  const std::string dangling = dir.File("dangling.nes");
  ASSERT_EQ(::symlink("real/new.nes", dangling.c_str()), 0);

  EXPECT_TRUE(ReplaceFileContent(link, {{7, 7}}).Ok());
  EXPECT_TRUE(ReplaceFileContent(dangling, {{8}}).Ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  EXPECT_EQ(ReadFileBytes(real), (Bytes{7, 7}));
  EXPECT_EQ(ReadFileBytes(dir.File("real/new.nes")), (Bytes{8}));
  // The exact list also shows that no temporary file stayed in the folder the links point into.
  EXPECT_EQ(NamesIn(dir.File("real")), (std::vector<std::string>{"new.nes", "real.nes"}));
}

TEST(ReplaceFileContent, HardLinkedNamesKeepTheOldContent) {
  TempDir dir;
  const std::string saved = dir.File("game.nes");
  const std::string other = dir.File("backup.nes");
  WriteFileBytes(saved, kOld);
  ASSERT_EQ(::link(saved.c_str(), other.c_str()), 0);

  // The rename gives the saved name a new inode, while the other name still refers to the old one.
  // Writing in place would have changed both.
  ASSERT_TRUE(ReplaceFileContent(saved, {{7}}).Ok());
  EXPECT_EQ(ReadFileBytes(saved), (Bytes{7}));
  EXPECT_EQ(ReadFileBytes(other), kOld);
}

// Splitting the names is said, with how many the old file had; a file with
// one name, or none yet, warns of nothing.
TEST(ReplaceFileContent, HardLinksSplitAreAWarningWithTheirCount) {
  for (const int others : {0, 1, 2}) {
    SCOPED_TRACE(others);
    TempDir dir;
    const std::string saved = dir.File("game.nes");
    WriteFileBytes(saved, kOld);
    for (int i = 0; i < others; ++i) {
      ASSERT_EQ(::link(saved.c_str(), dir.File("link" + std::to_string(i)).c_str()), 0);
    }
    const ReplaceResult result = ReplaceFileContent(saved, {{7}});
    ASSERT_TRUE(result.Ok());
    std::vector<std::pair<ReplaceWarningKind, int>> expected;
    if (others > 0) expected.emplace_back(ReplaceWarningKind::kHardLinksSplit, 0);
    EXPECT_EQ(WarningsOf(result), expected);
    if (others > 0) {
      EXPECT_EQ(result.warnings[0].links, static_cast<std::uint64_t>(others + 1));
    }
    // Saved again, the new file has one name.
    EXPECT_TRUE(ReplaceFileContent(saved, {{8}}).warnings.empty());
  }
  TempDir dir;
  EXPECT_TRUE(ReplaceFileContent(dir.File("new.nes"), {{7}}).warnings.empty());
}

TEST(ReplaceFileContent, PathThatCannotBeOpenedForWriting) {
  TempDir dir;
  // A folder cannot be opened for writing, not even by root.
  const std::string folder = dir.File("folder.nes");
  std::filesystem::create_directory(folder);
  struct Case {
    std::string path;
    int error;
  };
  // Three refusals by open itself: the target is a folder, its parent doesn't exist, or a regular
  // file stands where a parent folder should be.
  for (const Case& c : {Case{folder, EISDIR}, Case{dir.File("missing/x.nes"), ENOENT},
                        Case{dir.File("game.nes/x.nes"), ENOTDIR}}) {
    SCOPED_TRACE(c.path);
    // The third case needs game.nes to exist as a regular file, since it is used there as a path
    // component.
    WriteFileBytes(dir.File("game.nes"), kOld);
    const ReplaceResult result = ReplaceFileContent(c.path, kOld);
    EXPECT_EQ(result.status, ReplaceStatus::kCannotOpen);
    EXPECT_EQ(result.Reason(), SystemReason(c.error));
  }
  // None of the failed saves may have added an entry, temporary or otherwise.
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"folder.nes", "game.nes"}));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(ReplaceFileContent, ReadOnlyFileIsRefusedBeforeAnythingIsMade) {
  TempDir dir;
  const std::string path = dir.File("game.nes");
  WriteFileBytes(path, kOld);
  // Root may write to any file; the refusal a read-only file gives a user
  // comes from the same open.
  FailingFileSystem fs(FsCall::kOpenTarget, EACCES);
  const ScopedFileSystem scoped(fs);
  const ReplaceResult result = ReplaceFileContent(path, {{7}});
  EXPECT_EQ(result.status, ReplaceStatus::kCannotOpen);
  // ReasonLine indents the system's text by seven spaces and ends it with a full stop.
  EXPECT_EQ(ReasonLine(result.Reason()), "       Permission denied.");
  // The override records the temporary names it is asked for; none means the save gave up before
  // making a file.
  EXPECT_TRUE(fs.tempNames.empty());
  EXPECT_EQ(ReadFileBytes(path), kOld);
}

// A save failing at one call: what the caller is told and what is left.
struct FailurePoint {
  const char* name;
  FsCall call;
  int occurrence;
  int error;
};

// googletest finds this by argument-dependent lookup and prints it for a failing case in place of
// the struct's raw bytes.
void PrintTo(const FailurePoint& c, std::ostream* os) {
  *os << c.name << " (call #" << c.occurrence << " fails with errno " << c.error << ")";
}

// The attribute every existing file of FailurePointTest carries, so that the
// save has one to copy.
constexpr char kOriginAttribute[] = "user.h4.origin";

class FailurePointTest : public testing::TestWithParam<FailurePoint> {
 protected:
  // Large enough for several writes.
  const Bytes next_ = Pattern((3 << 20) + 5, 0x40);
};

TEST_P(FailurePointTest, LeavesTheTargetAsItWasAndSaysWhy) {
  const FailurePoint& p = GetParam();
  // Each failure is tried with and without an old file, because the two saves make different calls
  // and have different things to leave untouched.
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "existing file" : "new file");
    TempDir dir;
    const std::string path = dir.File("game.nes");
    if (existed) {
      WriteFileBytes(path, kOld);
      // An unusual mode, unlike what a plain create gives under the common umasks, so a file that
      // was silently made anew would show.
      ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
      // Without an attribute to copy, the save would have no reason to read or set one, and those
      // cases would not be reached. The skip leaves the whole test, including the round for a new
      // file.
      if (::setxattr(path.c_str(), kOriginAttribute, "J", 1, 0) != 0) {
        GTEST_SKIP() << "the file system takes no user attributes: " << std::strerror(errno);
      }
    }
    const ino_t inode = existed ? StatOf(path).st_ino : 0;

    FailingFileSystem fs(p.call, p.error, p.occurrence);
    // Declared outside the block so that it outlives the override: the checks below run with the
    // real file system back in force.
    ReplaceResult result;
    {
      const ScopedFileSystem scoped(fs);
      result = ReplaceFileContent(path, next_);
    }
    // Calls the save makes to carry the old file's owner, mode and attributes over to the new one.
    // With no old file they aren't made, so the planned failure never fires and the save must
    // succeed.
    const bool oldFileOnly = p.call == FsCall::kFchown || p.call == FsCall::kFchmod ||
                             p.call == FsCall::kListAttributes || p.call == FsCall::kGetAttribute ||
                             p.call == FsCall::kSetAttribute;
    if (!existed && oldFileOnly) {
      // A new file keeps the mode it was made with, and has no attributes to
      // copy: nothing to fail there.
      EXPECT_FALSE(fs.failed);
      EXPECT_TRUE(result.Ok());
      continue;
    }
    // Keeps a case from passing for the wrong reason: if the save stopped making this call, the
    // file would be unharmed simply because nothing failed.
    ASSERT_TRUE(fs.failed) << "the save never reached the failing call";
    // Making the temporary file is the first thing that can fail for a path that doesn't exist
    // yet, so it is reported as not being able to open it. An existing target has already been
    // opened by then, so the same failure counts as a failed write.
    const ReplaceStatus expected = !existed && p.call == FsCall::kMakeTemp
                                       ? ReplaceStatus::kCannotOpen
                                       : ReplaceStatus::kWriteFailed;
    EXPECT_EQ(result.status, expected);
    EXPECT_EQ(result.Reason(), SystemReason(p.error));

    if (existed) {
      EXPECT_TRUE(ReadFileBytes(path) == kOld) << "the old file changed";
      // The same inode number shows that the original file is still there, not a copy with equal
      // bytes put in its place.
      EXPECT_EQ(StatOf(path).st_ino, inode);
      EXPECT_EQ(StatOf(path).st_mode & 07777, 0604u);
      EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"game.nes"});
    } else {
      EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a file was left behind";
    }
  }
}

// All of these calls come before the new file takes over the name, so each must fail the save.
// Close belongs here because a late error, such as a quota found exceeded, can first appear there.
// The errno values vary so that the reason can be checked to be the system's own. Attribute
// listing is failed at its first and at its second call, as one save lists more than once.
INSTANTIATE_TEST_SUITE_P(
    Calls, FailurePointTest,
    testing::Values(FailurePoint{"MakingTheNewFileNoInodes", FsCall::kMakeTemp, 1, ENOSPC},
                    FailurePoint{"MakingTheNewFileFolderReadOnly", FsCall::kMakeTemp, 1, EACCES},
                    FailurePoint{"MakingTheNewFileQuota", FsCall::kMakeTemp, 1, EDQUOT},
                    FailurePoint{"FirstWrite", FsCall::kWrite, 1, ENOSPC},
                    FailurePoint{"ThirdWrite", FsCall::kWrite, 3, ENOSPC},
                    FailurePoint{"LastWrite", FsCall::kWrite, 4, EIO},
                    FailurePoint{"SettingTheMode", FsCall::kFchmod, 1, EPERM},
                    FailurePoint{"ListingTheAttributes", FsCall::kListAttributes, 1, EIO},
                    FailurePoint{"ListingTheAttributesToCopy", FsCall::kListAttributes, 2, EIO},
                    FailurePoint{"ReadingAnAttribute", FsCall::kGetAttribute, 1, EACCES},
                    FailurePoint{"SettingAnAttribute", FsCall::kSetAttribute, 1, EPERM},
                    FailurePoint{"NoRoomForAnAttribute", FsCall::kSetAttribute, 1, ENOSPC},
                    FailurePoint{"Flush", FsCall::kFsync, 1, EIO},
                    FailurePoint{"CloseReportsALateError", FsCall::kClose, 1, EDQUOT},
                    FailurePoint{"Rename", FsCall::kRename, 1, EBUSY}),
    test::CaseName());

// A failure after the rename: the new content is in place, so the save
// succeeded, with a warning.
class LateFailureTest : public testing::TestWithParam<FailurePoint> {};

TEST_P(LateFailureTest, SavesAndWarns) {
  const FailurePoint& p = GetParam();
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "existing file" : "new file");
    TempDir dir;
    const std::string path = dir.File("game.nes");
    if (existed) WriteFileBytes(path, kOld);
    const Bytes next = Pattern(100'000, 3);
    FailingFileSystem fs(p.call, p.error, p.occurrence);
    ReplaceResult result;
    {
      const ScopedFileSystem scoped(fs);
      result = ReplaceFileContent(path, next);
    }
    ASSERT_TRUE(fs.failed) << "the save never reached the failing call";
    EXPECT_TRUE(result.Ok());
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0].kind, ReplaceWarningKind::kFolderNotFlushed);
    EXPECT_EQ(result.warnings[0].error, p.error);
    EXPECT_TRUE(ReadFileBytes(path) == next) << "the new content is complete";
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"game.nes"});
  }
}

// The two steps that follow the rename: opening the folder and flushing it. At that point the old
// file can't be brought back, so reporting a failed save would mislead the caller.
INSTANTIATE_TEST_SUITE_P(
    Calls, LateFailureTest,
    testing::Values(FailurePoint{"OpeningTheFolder", FsCall::kOpenFolder, 1, EACCES},
                    FailurePoint{"FlushingTheFolder", FsCall::kFsyncFolder, 1, EIO}),
    test::CaseName());

TEST(ReplaceFileContent, ShortAndInterruptedWritesStillWriteEverything) {
  // Every third call is interrupted and the others take at most 1000 bytes. For 100,003 bytes
  // offered in full each time, that makes 101 successful writes, the last of 3 bytes, and 50
  // interruptions: 151 calls. The save passes only if it continues after a short count and repeats
  // a call that failed with EINTR.
  class Grudging : public FileSystem {
   public:
    ssize_t Write(int fd, const void* data, std::size_t size) override {
      if (++calls_ % 3 == 0) {
        errno = EINTR;
        return -1;
      }
      return FileSystem::Write(fd, data, std::min<std::size_t>(size, 1000));
    }

   private:
    int calls_ = 0;
  } fs;
  TempDir dir;
  // Not a multiple of 1000, so the last write is a short remainder.
  const Bytes next = Pattern(100'003, 5);
  const ScopedFileSystem scoped(fs);
  ASSERT_TRUE(ReplaceFileContent(dir.File("game.nes"), next).Ok());
  EXPECT_EQ(ReadFileBytes(dir.File("game.nes")), next);
}

TEST(ReplaceFileContent, NeverTouchesThePathBeforeTheRename) {
  // At every write, flush and the rename itself, the path still holds what
  // it held before the save (or still does not exist); and a file another
  // program put at the path meanwhile survives a failed save.
  class Watching : public FileSystem {
   public:
    Watching(std::string path, std::optional<Bytes> before, bool failRename)
        : path_(std::move(path)), before_(std::move(before)), failRename_(failRename) {}
    ssize_t Write(int fd, const void* data, std::size_t size) override {
      Check();
      return FileSystem::Write(fd, data, size);
    }
    int Fsync(int fd) override {
      // A flush after the rename finds the new content at the path, so the comparison with the old
      // one is made just for earlier flushes.
      if (!renamed_) Check();
      return FileSystem::Fsync(fd);
    }
    int Rename(const std::string& from, const std::string& to) override {
      Check();
      // Plays the other program: its file appears at the path at the last moment, then the rename
      // is reported as failed. A save that cleaned up by removing the target path would delete it.
      if (failRename_) {
        WriteFileBytes(path_, {0xAB});
        errno = EIO;
        return -1;
      }
      // Set before the real call, so later flushes skip the comparison.
      renamed_ = true;
      return FileSystem::Rename(from, to);
    }

   private:
    void Check() {
      if (before_) {
        EXPECT_TRUE(ReadFileBytes(path_) == *before_);
      } else {
        EXPECT_FALSE(std::filesystem::exists(path_));
      }
    }
    std::string path_;
    std::optional<Bytes> before_;
    bool failRename_;
    bool renamed_ = false;
  };

  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed);
    TempDir dir;
    const std::string path = dir.File("game.nes");
    if (existed) WriteFileBytes(path, kOld);
    const std::optional<Bytes> before = existed ? std::optional<Bytes>(kOld) : std::nullopt;
    // 3 MiB, so that the path is looked at during several writes and not just one.
    const Bytes next = Pattern(3 << 20, 1);
    {
      Watching fs(path, before, false);
      const ScopedFileSystem scoped(fs);
      EXPECT_TRUE(ReplaceFileContent(path, next).Ok());
    }
    EXPECT_TRUE(ReadFileBytes(path) == next);

    // The first save created the file. Removing it restores the starting state of the round in
    // which nothing exists; in the other round the file stays and now holds `next`.
    if (!existed) std::filesystem::remove(path);
    const std::optional<Bytes> again = existed ? std::optional<Bytes>(next) : std::nullopt;
    Watching fs(path, again, true);
    const ScopedFileSystem scoped(fs);
    EXPECT_EQ(ReplaceFileContent(path, kOld).status, ReplaceStatus::kWriteFailed);
    // The path holds the other program's byte, neither the old content nor what the failed save
    // was writing.
    EXPECT_EQ(ReadFileBytes(path), (Bytes{0xAB})) << "the other program's file is gone";
  }
}

TEST(ReplaceFileContent, LongFileNameIsSavedByRenameWithAShortHiddenTempName) {
  TempDir dir;
  // 250 bytes: a temporary name that grew with it would be too long.
  const std::string name = std::string(246, 'L') + ".nes";
  const std::string path = dir.File(name);
  WriteFileBytes(path, kOld);
  const ino_t inode = StatOf(path).st_ino;

  FailingFileSystem fs(FsCall::kRename, 0, 0);  // records, never fails
  {
    const ScopedFileSystem scoped(fs);
    ASSERT_TRUE(ReplaceFileContent(path, {{7}}).Ok());
  }
  EXPECT_EQ(ReadFileBytes(path), (Bytes{7}));
  // The new file exists beside the old one before the rename, so the two can't share an inode
  // number. An equal number would mean the old file was written over.
  EXPECT_NE(StatOf(path).st_ino, inode) << "written in place, not replaced";
  ASSERT_EQ(fs.tempNames.size(), 1u);
  const std::string temp = std::filesystem::path(fs.tempNames[0]).filename().string();
  EXPECT_TRUE(temp.starts_with(kTempFilePrefix)) << temp;
  // Prefix plus six characters, the number a mkstemp template leaves to be filled in. The length
  // doesn't depend on the target's name.
  EXPECT_EQ(temp.size(), std::strlen(kTempFilePrefix) + 6) << temp;
  // The temporary file has to be made in the target's own folder: rename can't move a file from
  // one file system to another.
  EXPECT_EQ(std::filesystem::path(fs.tempNames[0]).parent_path(), dir.path());
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{name});
}

TEST(ReplaceFileContent, FolderThatCannotTakeANewFileRefusesTheSave) {
  // /proc/self/comm is a file the process may write, in a folder where no
  // file can be made, even by root. Written in place it would rename the
  // process.
  const std::string comm = "/proc/self/comm";
  const Bytes before = ReadFileBytes(comm);
  // An empty result would make the comparison at the end meaningless, for instance where the file
  // can't be read.
  ASSERT_FALSE(before.empty());
  const ReplaceResult result = ReplaceFileContent(comm, {{'x', '\n'}});
  EXPECT_EQ(result.status, ReplaceStatus::kWriteFailed);
  // Which error comes back is left open; it must merely not be zero.
  EXPECT_NE(result.error, 0);
  EXPECT_EQ(ReadFileBytes(comm), before);

  if (::geteuid() == 0) return;  // root may write into any folder
  TempDir dir;
  const std::string folder = dir.File("locked");
  std::filesystem::create_directory(folder);
  WriteFileBytes(folder + "/game.nes", kOld);
  // Mode 0555 lets the user list and enter the folder but not add a name. The file itself is still
  // writable, so the open succeeds and the failure is one of writing, not of opening.
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  const ReplaceResult locked = ReplaceFileContent(folder + "/game.nes", {{7}});
  EXPECT_EQ(locked.status, ReplaceStatus::kWriteFailed);
  EXPECT_EQ(locked.Reason(), SystemReason(EACCES));
  EXPECT_EQ(ReadFileBytes(folder + "/game.nes"), kOld);
}

// Runs ReplaceFileContent while files may not grow past 4 KiB, so that
// writing `bytes` fails part-way.
ReplaceResult ReplaceWithFileSizeLimit(const std::string& path, const Bytes& bytes) {
  // The limit and the signal disposition belong to the whole process, so both are saved here and
  // put back before returning.
  struct rlimit saved {};
  EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing beyond the limit raises SIGXFSZ, which by default ends the process. Once it is
  // ignored, write returns EFBIG and the save can report it.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Just the soft limit is lowered. With the hard limit untouched, an unprivileged process can
  // raise the soft one back afterwards.
  small.rlim_cur = 4096;
  EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const ReplaceResult result = ReplaceFileContent(path, bytes);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  return result;
}

TEST(ReplaceFileContent, WriteFailingPartWayLeavesTheOldFileIntact) {
  TempDir dir;
  const std::string path = dir.File("game.nes");
  WriteFileBytes(path, kOld);

  // 64 KiB against a limit of 4096 bytes: the start of the content fits, then a write is refused,
  // so the failure comes with a partly filled temporary file on disk.
  const ReplaceResult result = ReplaceWithFileSizeLimit(path, Bytes(64 * 1024, 0xAA));
  EXPECT_EQ(result.status, ReplaceStatus::kWriteFailed);
  EXPECT_EQ(ReasonLine(result.Reason()), "       File too large.");
  EXPECT_EQ(ReadFileBytes(path), kOld);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"game.nes"});
}

TEST(ReplaceFileContent, WriteFailingToANewFileLeavesNothing) {
  TempDir dir;
  EXPECT_EQ(ReplaceWithFileSizeLimit(dir.File("new.nes"), Bytes(64 * 1024)).status,
            ReplaceStatus::kWriteFailed);
  // With no old file to keep, an empty folder is the whole expectation: neither a partial target
  // nor a temporary file.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ReplaceFileContent, CreatesAMissingFileWithTheModeAPlainCreateGives) {
  TempDir dir;
  // A fixed umask makes the outcome predictable: 0666 without 022 is 0644. It applies to the whole
  // process, so the former value is restored at once. A file left with the 0600 that mkstemp gives
  // would fail the check.
  const mode_t mask = ::umask(022);
  EXPECT_TRUE(ReplaceFileContent(dir.File("new.nes"), kOld).Ok());
  ::umask(mask);
  EXPECT_EQ(ReadFileBytes(dir.File("new.nes")), kOld);
  EXPECT_EQ(StatOf(dir.File("new.nes")).st_mode & 07777, 0644u);
}

// Reads the whole file as another program would (open, read to the end)
// into `buffer`, which must be larger than the file; returns its size.
std::size_t ReadWhole(const std::string& path, Bytes& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A path that can't be opened counts as size 0. The caller below compares against two contents
  // that aren't empty, so a moment without a file is counted as a torn read.
  if (fd < 0) return 0;
  std::size_t size = 0;
  // Ends at end of file, on an error or when the buffer is full. One read call may return less
  // than was asked, so the size is summed up.
  for (ssize_t n;
       size < buffer.size() && (n = ::read(fd, buffer.data() + size, buffer.size() - size)) > 0;) {
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return size;
}

TEST(ReplaceFileContent, ReaderAlwaysSeesTheWholeOldOrTheWholeNewFile) {
  TempDir dir;
  const std::string path = dir.File("big.nes");
  // Both contents are 64 MiB, so the size alone can't tell them apart. Seeds 1 and 2 differ at
  // every index, so a mixture of old and new bytes matches neither.
  const Bytes old = Pattern(64 << 20, 1);
  const Bytes next = Pattern(64 << 20, 2);
  WriteFileBytes(path, old);

  // The real file system, each write slowed down a little, so that the
  // reader gets in many reads while the save is under way.
  class Slow : public FileSystem {
   public:
    ssize_t Write(int fd, const void* data, std::size_t size) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return FileSystem::Write(fd, data, size);
    }
  } slow;

  // `started` holds the save back until one read is complete, so the old content is seen at least
  // once. `done` tells the reader that the save has returned.
  std::atomic<bool> started = false;
  std::atomic<bool> done = false;
  // Plain integers, written by the reader thread and read by the test after join, which orders the
  // accesses.
  int reads = 0;
  int torn = 0;
  std::thread reader([&] {
    // One byte larger than either content, so a file that had grown too long would give a
    // different size instead of being cut to a match.
    Bytes seen(old.size() + 1);
    const auto same = [&](const Bytes& content, std::size_t size) {
      return size == content.size() && std::memcmp(seen.data(), content.data(), size) == 0;
    };
    // At least one read after the save, so the new content is seen too.
    for (bool last = false; !last;) {
      // Loaded before the read, not after it. When it is true the save was already over, so the
      // final read begins after it and must see the new file.
      last = done.load();
      const std::size_t size = ReadWhole(path, seen);
      ++reads;
      started = true;
      if (!same(old, size) && !same(next, size)) ++torn;
    }
  });
  while (!started) std::this_thread::yield();
  ReplaceResult result;
  {
    const ScopedFileSystem scoped(slow);
    result = ReplaceFileContent(path, next);
  }
  done = true;
  reader.join();

  EXPECT_TRUE(result.Ok());
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  // The first read comes before the save and the last one after it, so three is the least that
  // leaves one in between.
  EXPECT_GE(reads, 3);
  EXPECT_TRUE(ReadFileBytes(path) == next);
}

TEST(ReplaceFileContent, KilledSaveLeavesTheOldFileAndOneHiddenTempFile) {
  TempDir dir;
  const std::string name = std::string(246, 'K') + ".nes";
  const std::string path = dir.File(name);
  WriteFileBytes(path, kOld);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must never return into the test runner, or two processes would run the remaining
  // tests. It leaves by the signal or by _exit.
  if (child == 0) {
    // Killed in the middle of writing the new file.
    class Killing : public FileSystem {
     public:
      ssize_t Write(int fd, const void* data, std::size_t size) override {
        // The counter is compared before it is increased, so the first write goes through and the
        // second call kills the process. SIGKILL can't be caught, so no cleanup code runs and the
        // temporary file stays.
        if (writes_++ == 1) ::kill(::getpid(), SIGKILL);
        return FileSystem::Write(fd, data, size);
      }

     private:
      int writes_ = 0;
    } fs;
    const ScopedFileSystem scoped(fs);
    (void)ReplaceFileContent(path, Bytes(4 << 20, 0xCC));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Also rules out that the save ended normally, which would have given exit status 0, for example
  // if the content had gone out in one write.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  EXPECT_EQ(ReadFileBytes(path), kOld);
  const std::vector<std::string> names = NamesIn(dir.path());
  ASSERT_EQ(names.size(), 2u);
  // The names are sorted, and the check relies on the temporary prefix coming before the letter K.
  EXPECT_TRUE(names[0].starts_with(kTempFilePrefix)) << names[0];
  EXPECT_EQ(names[1], name);
}

// Files that are not regular files get the bytes as a stream and stay what
// they are.
TEST(ReplaceFileContentStream, CharacterDeviceStaysADevice) {
  // For root, a rename could really put a regular file in the place of /dev/null. Type, device
  // number and mode are compared before and after to show that the node is still the same.
  const struct stat before = StatOf("/dev/null");
  ASSERT_TRUE(S_ISCHR(before.st_mode));
  EXPECT_TRUE(ReplaceFileContent("/dev/null", Pattern(256 << 10, 3)).Ok());
  const struct stat after = StatOf("/dev/null");
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  EXPECT_EQ(after.st_mode, before.st_mode);

  // A device that refuses writes gives its reason and stays too.
  const ReplaceResult full = ReplaceFileContent("/dev/full", {{1}});
  EXPECT_EQ(full.status, ReplaceStatus::kWriteFailed);
  EXPECT_EQ(full.Reason(), SystemReason(ENOSPC));
  EXPECT_TRUE(S_ISCHR(StatOf("/dev/full").st_mode));
}

TEST(ReplaceFileContentStream, FifoReaderReceivesEveryByte) {
  TempDir dir;
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A link to it is followed as for a file.
  const std::string link = dir.File("link");
  ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
  // More than the 64 KiB a pipe usually holds, so the save can't finish until the reader takes
  // bytes out.
  const Bytes next = Pattern((1 << 20) + 3, 9);

  for (const std::string& path : {fifo, link}) {
    SCOPED_TRACE(path);
    Bytes received;
    // Opening one end of a FIFO waits for the other, so the reader needs its own thread and must
    // be started before the save. It sees the end of the data when the save closes its end.
    std::thread reader([&] { received = ReadFileBytes(fifo); });
    const ReplaceResult result = ReplaceFileContent(path, next);
    // The received bytes belong to the reader thread until it is joined; the checks come after
    // this.
    reader.join();
    EXPECT_TRUE(result.Ok());
    EXPECT_TRUE(received == next) << received.size() << " bytes received";
    EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));
  }
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"link", "pipe"}));
}

TEST(ReplaceFileContentStream, SocketListenerReceivesEveryByte) {
  TempDir dir;
  const std::string path = dir.File("sock");
  // A socket's path can't be opened like a file: open fails with ENXIO. The bytes can arrive here
  // just if the save connects to it.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address has a small fixed array for the path. Strictly less leaves room for the
  // terminating zero that the copy includes.
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  // Done before the save starts, so a connection can be queued even if the reader thread hasn't
  // reached accept yet.
  ASSERT_EQ(::listen(listener, 1), 0);
  const Bytes next = Pattern(300'000, 4);

  Bytes received;
  std::thread reader([&] {
    const int connection = ::accept(listener, nullptr, nullptr);
    if (connection < 0) return;
    std::uint8_t buffer[4096];
    // Ends when the other side closes the connection, or on an error; the number of bytes isn't
    // known to the reader.
    for (ssize_t n; (n = ::read(connection, buffer, sizeof(buffer))) > 0;) {
      received.insert(received.end(), buffer, buffer + n);
    }
    ::close(connection);
  });
  const ReplaceResult result = ReplaceFileContent(path, next);
  // If the save failed without connecting, accept would wait for ever and join with it. Shutting
  // the listener down wakes accept with an error.
  if (!result.Ok()) ::shutdown(listener, SHUT_RDWR);
  reader.join();
  ::close(listener);

  EXPECT_TRUE(result.Ok()) << result.Reason();
  EXPECT_TRUE(received == next) << received.size() << " bytes received";
  EXPECT_TRUE(S_ISSOCK(StatOf(path).st_mode));
}

// Every extended attribute of the file at `path` that this process may
// read, by name.
std::map<std::string, std::string> AttributesOf(const std::string& path) {
  std::map<std::string, std::string> attributes;
  // 64 KiB is the most Linux returns for a list of names or for one value, so neither buffer needs
  // a second, larger try.
  std::vector<char> names(64 * 1024);
  const ssize_t size = ::llistxattr(path.c_str(), names.data(), names.size());
  EXPECT_GE(size, 0) << path << ": " << std::strerror(errno);
  // The list is a run of names, each ended by a zero byte. For "user.a" and "user.b" the size is
  // 14 and the offsets are 0, 7 and then 14, which ends the loop. A failed listing gives -1 and
  // the loop isn't entered.
  for (ssize_t at = 0; at < size;) {
    const std::string name(names.data() + at);
    std::vector<char> value(64 * 1024);
    const ssize_t length = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    EXPECT_GE(length, 0) << name;
    // The value is built from its length because it may contain zero bytes. A failed read has been
    // reported above and is stored as empty.
    attributes[name] =
        std::string(value.data(), static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    at += static_cast<ssize_t>(name.size()) + 1;
  }
  return attributes;
}

// 0, or why the file system refused the attribute.
int SetAttribute(const std::string& path, const std::string& name, const std::string& value) {
  // Flags of 0 create the attribute or overwrite an existing one. The errno is taken straight
  // after the call, before anything else can change it.
  return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0 ? 0 : errno;
}

// An access control list as the system stores it in system.posix_acl_access
// (and system.posix_acl_default): a version, then entries sorted by tag and id.
struct AclEntry {
  std::uint16_t tag;
  std::uint16_t permissions;
  std::uint32_t id;
};
// Tags for the owner, a named user, the owning group, the mask and everyone else. The lists below
// give their entries in rising order of these values, as the stored form requires.
constexpr std::uint16_t kAclUserObj = 0x01;
constexpr std::uint16_t kAclUser = 0x02;
constexpr std::uint16_t kAclGroupObj = 0x04;
constexpr std::uint16_t kAclMask = 0x10;
constexpr std::uint16_t kAclOther = 0x20;
// Marks entries that don't name anyone, such as the owner or the mask.
constexpr std::uint32_t kAclNoId = 0xFFFFFFFF;

std::string AclValue(std::initializer_list<AclEntry> entries) {
  // Takes its width from the argument's type, so a 16-bit field adds 2 bytes and a 32-bit one adds
  // 4. Passing a plain int by mistake would shift everything after it.
  const auto append = [](std::string& to, auto number) {
    char bytes[sizeof number];
    std::memcpy(bytes, &number, sizeof number);  // the system's order: little-endian here
    to.append(bytes, sizeof number);
  };
  std::string value;
  // The version word. With 8 bytes for each entry after it, a list of five comes to 4 + 5 * 8 = 44
  // bytes.
  append(value, std::uint32_t{2});
  for (const AclEntry& entry : entries) {
    append(value, entry.tag);
    append(value, entry.permissions);
    append(value, entry.id);
  }
  return value;
}

// File capabilities (security.capability, revision 2): CAP_NET_BIND_SERVICE
// permitted.
std::string CapabilityValue() {
  // The first word carries the revision in its top byte, with the effective flag clear. Then come
  // the permitted and inheritable masks for the low 32 capabilities and the same pair for the high
  // ones. CAP_NET_BIND_SERVICE is number 10, hence 1u << 10. The bytes are taken in host order,
  // which must be little-endian.
  const std::uint32_t words[5] = {0x02000000, 1u << 10, 0, 0, 0};
  return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

TEST(ReplaceFileContentAttributes, KeepsEveryAttributeAndTheAccessControlList) {
  TempDir dir;
  const std::string path = dir.File("game.nes");
  WriteFileBytes(path, kOld);
  const bool root = ::geteuid() == 0;
  // As root the owner changes too, which clears file capabilities: they must
  // be set again after it.
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 4242, 4343), 0);
  }
  // One attribute to set before the save. `rootOnly` rows are left out for other users, who lack
  // the privilege to set them.
  struct Row {
    const char* name;
    std::string value;
    bool rootOnly;
  };
  // The values cover the awkward cases: bytes including a zero, given with an explicit length of 3
  // so that it isn't cut off, and an empty value, which must stay distinct from a missing
  // attribute.
  const Row rows[] = {
      {"user.h4.origin", "Halcyra 4 (J)", false},
      {"user.h4.binary", std::string("\0\x01\xff", 3), false},
      {"user.h4.empty", "", false},
      // The group may only read; a user named in the list may write, so the
      // mask (the mode's group bits) allows writing. Without the list the
      // group could write.
      {"system.posix_acl_access",
       AclValue({{kAclUserObj, 6, kAclNoId},
                 {kAclUser, 6, 4242},
                 {kAclGroupObj, 4, kAclNoId},
                 {kAclMask, 6, kAclNoId},
                 {kAclOther, 0, kAclNoId}}),
       false},
      {"trusted.h4.note", "for root's eyes", true},
      {"security.capability", CapabilityValue(), true},
  };
  for (const Row& row : rows) {
    if (row.rootOnly && !root) continue;
    const int error = SetAttribute(path, row.name, row.value);
    // A file system that lacks one kind of attribute skips the whole test; any other error is a
    // real failure.
    if (error == ENOTSUP) {
      GTEST_SKIP() << "the file system takes no " << row.name << ": " << std::strerror(error);
    }
    ASSERT_EQ(error, 0) << row.name << ": " << std::strerror(error);
  }
  const std::map<std::string, std::string> before = AttributesOf(path);
  // Six rows as root and four otherwise. The count confirms that the setup took effect, so the
  // comparison after the save can't succeed over a shorter list.
  ASSERT_EQ(before.size(), root ? 6u : 4u);
  const mode_t mode = StatOf(path).st_mode & 07777;
  // Setting the list changed the mode: owner 6, mask 6, others 0 give 0660, although the owning
  // group's own entry is just 4.
  ASSERT_EQ(mode, 0660u) << "the list's mask is the mode's group bits";

  const ReplaceResult result = ReplaceFileContent(path, {{7}});
  ASSERT_TRUE(result.Ok()) << result.Reason();
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ(ReadFileBytes(path), (Bytes{7}));
  // Compares names and values together, so an attribute that was lost, altered or added by the
  // save fails here.
  EXPECT_EQ(AttributesOf(path), before);
  EXPECT_EQ(StatOf(path).st_mode & 07777, mode);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"game.nes"});
}

TEST(ReplaceFileContentAttributes, FolderDefaultListDoesNotReachAReplacedFile) {
  TempDir dir;
  const std::string folder = dir.File("shared");
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/game.nes";
  WriteFileBytes(path, kOld);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // Set after the file was made: the folder would give every new file in it
  // a list that lets user 4242 write.
  const int error = SetAttribute(folder, "system.posix_acl_default",
                                 AclValue({{kAclUserObj, 7, kAclNoId},
                                           {kAclUser, 7, 4242},
                                           {kAclGroupObj, 5, kAclNoId},
                                           {kAclMask, 7, kAclNoId},
                                           {kAclOther, 5, kAclNoId}}));
  if (error == ENOTSUP) GTEST_SKIP() << "the file system takes no access control lists";
  ASSERT_EQ(error, 0) << std::strerror(error);

  ASSERT_TRUE(ReplaceFileContent(path, {{7}}).Ok());
  // A leftover list would give user 4242 access that the old file didn't grant.
  EXPECT_EQ(AttributesOf(path).count("system.posix_acl_access"), 0u);
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);

  // A new file gets the folder's list, as any file made there does.
  ASSERT_TRUE(ReplaceFileContent(folder + "/new.nes", {{7}}).Ok());
  EXPECT_EQ(AttributesOf(folder + "/new.nes").count("system.posix_acl_access"), 1u);
}

TEST(ReplaceFileContentAttributes, FileSystemWithoutAttributesHasNoneToCopy) {
  TempDir dir;
  const std::string path = dir.File("game.nes");
  WriteFileBytes(path, kOld);
  // ENOTSUP from listing means there is nothing to copy, so the save goes on. The EIO case of
  // FailurePointTest makes the same call fail the save, so the two errors must be told apart.
  FailingFileSystem fs(FsCall::kListAttributes, ENOTSUP);
  const ScopedFileSystem scoped(fs);
  const ReplaceResult result = ReplaceFileContent(path, {{7}});
  EXPECT_TRUE(fs.failed);
  EXPECT_TRUE(result.Ok()) << result.Reason();
  EXPECT_EQ(ReadFileBytes(path), (Bytes{7}));
}

// The inode flags of the file at `path`; -1 with errno when it has none.
int InodeFlagsOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int flags = 0;
  // A failed open skips the ioctl and counts as -1 too, with the errno of open still in place.
  const int got = fd < 0 ? -1 : ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
  // close may change errno, so it is kept aside and restored for the caller.
  const int error = errno;
  if (fd >= 0) ::close(fd);
  errno = error;
  return got == 0 ? flags : -1;
}

TEST(ReplaceFileContentAttributes, KeepsInodeFlagsOrWarns) {
  TempDir dir;
  const std::string path = dir.File("game.nes");
  WriteFileBytes(path, kOld);
  constexpr int kFlags = FS_NODUMP_FL | FS_NOATIME_FL;
  {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags |= kFlags, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    const int error = errno;
    ::close(fd);
    if (!set) GTEST_SKIP() << "the file system keeps no such flags: " << std::strerror(error);
  }

  const ReplaceResult kept = ReplaceFileContent(path, {{7}});
  ASSERT_TRUE(kept.Ok()) << kept.Reason();
  EXPECT_TRUE(kept.warnings.empty());
  EXPECT_EQ(InodeFlagsOf(path) & kFlags, kFlags);

  // Where the file system refuses them, the file is saved without, and the
  // warning says so.
  FailingFileSystem fs(FsCall::kSetInodeFlags, EOPNOTSUPP);
  ReplaceResult refused;
  {
    const ScopedFileSystem scoped(fs);
    refused = ReplaceFileContent(path, {{8}});
  }
  EXPECT_TRUE(fs.failed);
  ASSERT_TRUE(refused.Ok()) << refused.Reason();
  EXPECT_EQ(ReadFileBytes(path), (Bytes{8}));
  EXPECT_EQ(WarningsOf(refused), (std::vector<std::pair<ReplaceWarningKind, int>>{
                                     {ReplaceWarningKind::kInodeFlagsNotKept, EOPNOTSUPP}}));
}

// Paths that name an open descriptor are written through it, wherever it
// stands, and never replaced.
struct DescriptorPath {
  const char* name;
  // The path, "{fd}" standing for the descriptor's number, "{dir}" for the
  // test's folder, "{pid}" for the process, "{tid}" for the thread and
  // "{helper}" for another thread of the process.
  std::string form;
  // The working folder the path is taken from; empty to stay.
  std::string cwd = {};
};

void PrintTo(const DescriptorPath& row, std::ostream* out) { *out << row.name; }

class DescriptorPathTest : public testing::TestWithParam<DescriptorPath> {
 protected:
  std::string PathFor(int fd) const { return Expand(GetParam().form, fd); }
  std::string Expand(std::string path, int fd) const {
    const auto put = [&](const std::string& key, const std::string& value) {
      for (std::size_t at; (at = path.find(key)) != std::string::npos;)
        path.replace(at, key.size(), value);
    };
    put("{fd}", std::to_string(fd));
    put("{dir}", dir_.path());
    put("{pid}", std::to_string(::getpid()));
    put("{tid}", std::to_string(::gettid()));
    put("{helper}", std::to_string(helperTid_.load()));
    return path;
  }
  // Opens `path` with `flags` as the descriptor the test names, and makes
  // the user's link to that descriptor's name (to-fd). The descriptor is the
  // one open() gives: a number picked by the test could be taken over from
  // something else in the process (a sanitizer's runtime), which would then
  // close it under the test.
  int OpenDescriptor(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return fd;
    const std::string link = dir_.File("to-fd");
    ::unlink(link.c_str());
    if (::symlink(("/dev/fd/" + std::to_string(fd)).c_str(), link.c_str()) != 0) {
      ADD_FAILURE() << "no link to the descriptor";
    }
    return fd;
  }
  void SetUp() override {
    // A link of the user's that leads to the descriptor folder; the one that
    // leads to a descriptor's name is made with the descriptor.
    ASSERT_EQ(::symlink("/dev/fd", dir_.File("fdlink").c_str()), 0);
    helper_ = std::thread([this] {
      helperTid_ = ::gettid();
      std::unique_lock lock(mutex_);
      done_.wait(lock, [this] { return finished_; });
    });
    while (helperTid_.load() == 0) std::this_thread::yield();
    if (!GetParam().cwd.empty()) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(Expand(GetParam().cwd, -1));
    }
  }
  void TearDown() override {
    if (!previous_.empty()) std::filesystem::current_path(previous_);
    {
      const std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    helper_.join();
  }
  // What the test's folder holds besides the files a test makes.
  static std::vector<std::string> With(std::vector<std::string> names) {
    names.insert(names.end(), {"fdlink", "to-fd"});
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;

 private:
  std::thread helper_;
  std::atomic<pid_t> helperTid_{0};
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::filesystem::path previous_;
};

TEST_P(DescriptorPathTest, RegularFileIsWrittenAtTheDescriptorsOffset) {
  const std::string file = dir_.File("all.txt");
  const int fd = OpenDescriptor(file, O_RDWR | O_CREAT | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "HEADER\n", 7), 7);
  const ino_t inode = StatOf(file).st_ino;

  const ReplaceResult result = ReplaceFileContent(PathFor(fd), Pattern(3 << 20, 7));
  EXPECT_TRUE(result.Ok()) << result.Reason();
  ASSERT_EQ(::write(fd, "FOOTER\n", 7), 7);
  ::close(fd);

  Bytes expected = {'H', 'E', 'A', 'D', 'E', 'R', '\n'};
  const Bytes body = Pattern(3 << 20, 7);
  expected.insert(expected.end(), body.begin(), body.end());
  expected.insert(expected.end(), {'F', 'O', 'O', 'T', 'E', 'R', '\n'});
  EXPECT_TRUE(ReadFileBytes(file) == expected);
  EXPECT_EQ(StatOf(file).st_ino, inode) << "the file was replaced";
  EXPECT_EQ(NamesIn(dir_.path()), With({"all.txt"}));
}

TEST_P(DescriptorPathTest, AppendingDescriptorAddsAtTheEnd) {
  const std::string file = dir_.File("log.txt");
  WriteFileText(file, "earlier line\n");
  const int fd = OpenDescriptor(file, O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);

  EXPECT_TRUE(ReplaceFileContent(PathFor(fd), {{'n', 'e', 'w', '\n'}}).Ok());
  ::close(fd);
  EXPECT_EQ(ReadFileBytes(file), (Bytes{'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'l', 'i', 'n', 'e',
                                        '\n', 'n', 'e', 'w', '\n'}));
}

TEST_P(DescriptorPathTest, DeletedFileIsWrittenAndNoNewFileAppears) {
  const std::string file = dir_.File("t");
  const int fd = OpenDescriptor(file, O_RDWR | O_CREAT | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::unlink(file.c_str()), 0);

  EXPECT_TRUE(ReplaceFileContent(PathFor(fd), kOld).Ok());
  Bytes read(kOld.size() + 1);
  EXPECT_EQ(::pread(fd, read.data(), read.size(), 0), static_cast<ssize_t>(kOld.size()));
  read.resize(kOld.size());
  ::close(fd);
  EXPECT_EQ(read, kOld);
  EXPECT_EQ(NamesIn(dir_.path()), With({}));
}

TEST_P(DescriptorPathTest, DescriptorNotOpenForWritingCannotBeOpened) {
  const std::string file = dir_.File("game.nes");
  WriteFileBytes(file, kOld);
  const int fd = OpenDescriptor(file, O_RDONLY);
  ASSERT_GE(fd, 0);
  const ReplaceResult readOnly = ReplaceFileContent(PathFor(fd), {{7}});
  ::close(fd);
  EXPECT_EQ(readOnly.status, ReplaceStatus::kCannotOpen);
  EXPECT_EQ(readOnly.Reason(), SystemReason(EBADF));

  const ReplaceResult closed = ReplaceFileContent(PathFor(fd), {{7}});
  EXPECT_EQ(closed.status, ReplaceStatus::kCannotOpen);
  EXPECT_EQ(closed.Reason(), SystemReason(EBADF));
  EXPECT_EQ(ReadFileBytes(file), kOld);
  EXPECT_EQ(NamesIn(dir_.path()), With({"game.nes"}));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DescriptorPathTest,
    testing::Values(DescriptorPath{"DevFd", "/dev/fd/{fd}"},
                    DescriptorPath{"ProcSelfFd", "/proc/self/fd/{fd}"},
                    DescriptorPath{"ProcThreadSelfFd", "/proc/thread-self/fd/{fd}"},
                    DescriptorPath{"ProcPidFd", "/proc/{pid}/fd/{fd}"},
                    DescriptorPath{"ProcPidTaskTidFd", "/proc/{pid}/task/{tid}/fd/{fd}"},
                    DescriptorPath{"AnotherThreadsFolder", "/proc/{pid}/task/{helper}/fd/{fd}"},
                    DescriptorPath{"AnotherThreadsOwnFolder", "/proc/{helper}/fd/{fd}"},
                    DescriptorPath{"NotNormal", "//dev/./fd/../fd/{fd}"},
                    DescriptorPath{"UsersLink", "{dir}/to-fd"},
                    DescriptorPath{"LinkToTheFolder", "{dir}/fdlink/{fd}"},
                    DescriptorPath{"LinkToTheFolderNotNormal", "{dir}/./fdlink//{fd}"},
                    DescriptorPath{"RelativeFromDev", "fd/{fd}", "/dev"},
                    DescriptorPath{"RelativeFromProcSelf", "fd/{fd}", "/proc/self"},
                    DescriptorPath{"RelativeFromTheFolder", "{fd}", "/dev/fd"},
                    DescriptorPath{"RelativeThroughTheLink", "fdlink/{fd}", "{dir}"}),
    test::CaseName());

// A save dialog's answer that names a descriptor on a regular file is
// written into, not replaced: nobody is asked to replace it.
TEST(ReplaceFileContentDescriptor, DescriptorOnAFileIsNoFileToReplace) {
  TempDir dir;
  const std::string file = dir.File("log.txt");
  WriteFileText(file, "earlier line\n");
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::symlink("/dev/fd", dir.File("fdlink").c_str()), 0);
  for (const std::string& path :
       {"/dev/fd/" + std::to_string(fd), dir.File("fdlink/") + std::to_string(fd)}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(NamesOpenDescriptor(path));
    EXPECT_FALSE(ReplacesExistingFile(path));
    test::ScriptedWindow window;
    EXPECT_TRUE(MayWriteTarget(window, path, OutputKind::kImage, {}));
    EXPECT_TRUE(window.questions.empty());
  }
  EXPECT_FALSE(NamesOpenDescriptor(file));
  EXPECT_TRUE(ReplacesExistingFile(file));
  ::close(fd);
}

TEST(ReplaceFileContentDescriptor, AnotherProcesssDescriptorIsAStreamOrRefused) {
  TempDir dir;
  const std::string file = dir.File("log.txt");
  WriteFileText(file, "earlier line\n");
  const int fileFd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fileFd, 0);
  int pipeFds[2];
  int holdFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ASSERT_EQ(::pipe(holdFds), 0);
  // The child holds both descriptors open until the pipe `hold` closes.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(holdFds[1]);
    char byte;
    static_cast<void>(::read(holdFds[0], &byte, 1));
    ::_exit(0);
  }
  ::close(holdFds[0]);
  const std::string folder = "/proc/" + std::to_string(child) + "/fd/";

  // The pipe is the child's very pipe: the bytes arrive at its reading end.
  const ReplaceResult piped = ReplaceFileContent(folder + std::to_string(pipeFds[1]), kOld);
  EXPECT_TRUE(piped.Ok()) << piped.Reason();
  Bytes got(kOld.size());
  EXPECT_EQ(::read(pipeFds[0], got.data(), got.size()), static_cast<ssize_t>(kOld.size()));
  EXPECT_EQ(got, kOld);

  // A file would be opened anew, not written through the child's
  // descriptor: refused, the file as it was, also once it is deleted.
  const ReplaceResult refused = ReplaceFileContent(folder + std::to_string(fileFd), kOld);
  EXPECT_EQ(refused.status, ReplaceStatus::kCannotOpen);
  EXPECT_EQ(refused.Reason(), SystemReason(EPERM));
  EXPECT_EQ(ReadFileBytes(file),
            (Bytes{'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'l', 'i', 'n', 'e', '\n'}));
  ASSERT_EQ(::unlink(file.c_str()), 0);
  const ReplaceResult deleted = ReplaceFileContent(folder + std::to_string(fileFd), kOld);
  EXPECT_EQ(deleted.status, ReplaceStatus::kCannotOpen);
  EXPECT_EQ(deleted.Reason(), SystemReason(EPERM));
  EXPECT_TRUE(NamesIn(dir.path()).empty()) << NamesIn(dir.path()).front();

  ::close(holdFds[1]);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  for (const int fd : {fileFd, pipeFds[0], pipeFds[1]}) ::close(fd);
}

TEST(ReplaceFileContentDescriptor, StandardOutputIsWrittenAfterWhatTheStreamHolds) {
  TempDir dir;
  const std::string file = dir.File("out.txt");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit status 2 stands for a failed setup, which keeps it apart from 1, a failed save.
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(2);
    // Has no newline, so it stays in stdio's buffer even if the stream is line-buffered. The save
    // must flush the stream first, or "saved;" would come before it in the file.
    std::fputs("buffered;", stdout);
    const bool ok = ReplaceFileContent("/dev/stdout", {{'s', 'a', 'v', 'e', 'd', ';'}}).Ok();
    std::fputs("after", stdout);
    // _exit doesn't flush stdio buffers, so "after" would be lost without this.
    std::fflush(stdout);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const Bytes content = ReadFileBytes(file);
  EXPECT_EQ(std::string(content.begin(), content.end()), "buffered;saved;after");
}

// What a save run in a child process came to.
struct ChildOutcome {
  bool exited = false;
  int exitCode = -1;
  int signal = 0;
  ReplaceStatus status = ReplaceStatus::kOk;
  int error = 0;
  std::vector<ReplaceWarning> warnings;
};

// Runs `save` in a child process (after `prepare`, in the child) and tells
// what came of it: its result when it returned, or the signal that ended it.
ChildOutcome SaveInChild(const std::function<void()>& prepare,
                         const std::function<ReplaceResult()>& save,
                         const std::function<void(pid_t)>& meanwhile = nullptr) {
  // Status, error, the number of warnings, then each warning's kind and error.
  constexpr std::size_t kMostWarnings = 4;
  using Words = std::array<int, 3 + 2 * kMostWarnings>;
  int pipeFds[2];
  EXPECT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  EXPECT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    prepare();
    const ReplaceResult result = save();
    Words words{static_cast<int>(result.status), result.error,
                static_cast<int>(std::min(result.warnings.size(), kMostWarnings))};
    for (std::size_t i = 0; i < result.warnings.size() && i < kMostWarnings; ++i) {
      words[3 + 2 * i] = static_cast<int>(result.warnings[i].kind);
      words[4 + 2 * i] = result.warnings[i].error;
    }
    const bool written = ::write(pipeFds[1], words.data(), sizeof words) == sizeof words;
    ::_exit(written && result.warnings.size() <= kMostWarnings ? 0 : 3);
  }
  ::close(pipeFds[1]);
  if (meanwhile) meanwhile(child);
  Words words{};
  const bool read = ::read(pipeFds[0], words.data(), sizeof words) == sizeof words;
  ::close(pipeFds[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  ChildOutcome outcome;
  outcome.exited = WIFEXITED(status);
  outcome.exitCode = outcome.exited ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (read) {
    outcome.status = static_cast<ReplaceStatus>(words[0]);
    outcome.error = words[1];
    for (int i = 0; i < words[2]; ++i) {
      outcome.warnings.push_back(
          {static_cast<ReplaceWarningKind>(words[3 + 2 * i]), words[4 + 2 * i]});
    }
  }
  return outcome;
}

TEST(ReplaceFileContent, FolderTheUserMayWriteButNotReadGetsTheFileAndAWarning) {
  TempDir dir;
  const std::string folder = dir.File("drop");
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/game.nes";
  WriteFileBytes(path, kOld);
  // Root may read any folder: the save runs as nobody, in a child, in a
  // folder nobody owns.
  const bool root = ::geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  if (root) {
    // Lets the other user pass through the temporary folder to reach the inner one, without being
    // able to list it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  }
  // Write and enter but not read. Files can be made and renamed there, while opening the folder to
  // flush it is refused.
  ASSERT_EQ(::chmod(folder.c_str(), 0333), 0);
  const Bytes next = Pattern(10'000, 2);

  const ChildOutcome outcome = SaveInChild(
      [&] {
        // The order matters: groups first, then the group id, then the user id. Once the user id
        // is no longer root's, the other two could not be changed. A failure exits with 4, so the
        // save never runs as root by accident.
        if (root &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
          ::_exit(4);
        }
      },
      [&] { return ReplaceFileContent(path, next); });
  ASSERT_TRUE(outcome.exited);
  ASSERT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.status, ReplaceStatus::kOk) << SystemReason(outcome.error);
  ASSERT_EQ(outcome.warnings.size(), 1u);
  EXPECT_EQ(outcome.warnings[0].kind, ReplaceWarningKind::kFolderNotFlushed);
  // The reason comes from opening the folder, which needs read permission; the save itself was
  // complete by then.
  EXPECT_EQ(outcome.warnings[0].error, EACCES);

  // Makes the folder readable again, so that a parent that isn't root can list it below.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  EXPECT_TRUE(ReadFileBytes(path) == next);
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"game.nes"});
}

// Users and groups of the tests' own, by number: the file's owner and its
// group, the one who saves it and the saver's own group, a neighbour in the
// saver's group and a member of the file's group.
constexpr uid_t kFileOwner = 2001;
constexpr uid_t kSaver = 2002;
constexpr uid_t kNeighbour = 2003;
constexpr uid_t kGroupMate = 2004;
// A user the file's access control list names.
constexpr uid_t kListed = 2005;
constexpr gid_t kFileGroup = 3000;
constexpr gid_t kSaverGroup = 3100;

// Becomes `uid` with `groups` (the first the primary one), in a child.
void BecomeUser(uid_t uid, const std::vector<gid_t>& groups) {
  if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(groups.front()) != 0 ||
      ::setuid(uid) != 0) {
    ::_exit(4);
  }
}

// Whether `uid` with `groups` may open `path` with `flags`, tried in a child.
bool MayOpenAs(const std::string& path, uid_t uid, const std::vector<gid_t>& groups, int flags) {
  const pid_t child = ::fork();
  if (child == 0) {
    BecomeUser(uid, groups);
    ::_exit(::open(path.c_str(), flags | O_CLOEXEC) >= 0 ? 0 : 1);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1)
      << "the child could not become " << uid;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One file saved by another user than root, and who may open it after.
struct SaveAsUserCase {
  const char* name;
  uid_t owner;
  gid_t group;
  mode_t mode;
  // An access control list that lets the saver read and write, or empty.
  std::string acl;
  std::vector<gid_t> saverGroups;
  uid_t savedOwner;
  gid_t savedGroup;
  mode_t savedMode;
  std::string savedAcl;
  // Whether the member of the file's group may still write it.
  bool groupMateWrites;
  // Whether the user the list names (kListed) may still read and write it.
  bool listedWrites;
  // What the save says it could not keep (each refused with EPERM).
  std::vector<ReplaceWarningKind> warnings;
};

void PrintTo(const SaveAsUserCase& row, std::ostream* out) { *out << row.name; }

class SaveAsUserTest : public testing::TestWithParam<SaveAsUserCase> {};

TEST_P(SaveAsUserTest, NeverLetsTheSaversGroupIn) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run a save as users of the test's own";
  const SaveAsUserCase& c = GetParam();
  TempDir dir;
  const std::string folder = dir.File("shared");
  std::filesystem::create_directory(folder);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
  ASSERT_EQ(::chown(folder.c_str(), kSaver, kSaverGroup), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  const std::string path = folder + "/game.nes";
  WriteFileBytes(path, kOld);
  ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
  ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
  if (!c.acl.empty()) {
    const int error = SetAttribute(path, "system.posix_acl_access", c.acl);
    if (error == ENOTSUP) GTEST_SKIP() << "the file system takes no access control lists";
    ASSERT_EQ(error, 0) << std::strerror(error);
  }
  ASSERT_FALSE(MayOpenAs(path, kNeighbour, {kSaverGroup}, O_RDONLY));
  const Bytes next = Pattern(5000, 9);

  const ChildOutcome outcome = SaveInChild([&] { BecomeUser(kSaver, c.saverGroups); },
                                           [&] { return ReplaceFileContent(path, next); });
  ASSERT_TRUE(outcome.exited);
  ASSERT_EQ(outcome.exitCode, 0);
  ASSERT_EQ(outcome.status, ReplaceStatus::kOk) << SystemReason(outcome.error);
  std::vector<ReplaceWarningKind> warned;
  for (const ReplaceWarning& warning : outcome.warnings) {
    warned.push_back(warning.kind);
    EXPECT_EQ(warning.error, EPERM);
  }
  EXPECT_EQ(warned, c.warnings);

  EXPECT_TRUE(ReadFileBytes(path) == next);
  const struct stat st = StatOf(path);
  EXPECT_EQ(st.st_uid, c.savedOwner);
  EXPECT_EQ(st.st_gid, c.savedGroup);
  EXPECT_EQ(st.st_mode & 07777, c.savedMode) << std::oct << (st.st_mode & 07777);
  const std::map<std::string, std::string> attributes = AttributesOf(path);
  const auto acl = attributes.find("system.posix_acl_access");
  EXPECT_EQ(acl == attributes.end() ? std::string() : acl->second, c.savedAcl);
  EXPECT_FALSE(MayOpenAs(path, kNeighbour, {kSaverGroup}, O_RDONLY)) << "the saver's group reads";
  EXPECT_FALSE(MayOpenAs(path, kNeighbour, {kSaverGroup}, O_WRONLY)) << "the saver's group writes";
  EXPECT_TRUE(MayOpenAs(path, kSaver, c.saverGroups, O_RDWR));
  EXPECT_EQ(MayOpenAs(path, kGroupMate, {kFileGroup}, O_WRONLY), c.groupMateWrites);
  EXPECT_EQ(MayOpenAs(path, kListed, {kListed}, O_RDWR), c.listedWrites);
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"game.nes"});
}

INSTANTIATE_TEST_SUITE_P(Users, SaveAsUserTest,
                         testing::Values(
                             // The saver may write through the list, and is not in the file's
                             // group: the file becomes the saver's, in the saver's group, which
                             // gets no rights through the list's group entry. The users the list
                             // names keep theirs, and the mask (the mode's group bits) that
                             // bounds them.
                             SaveAsUserCase{"ListOfAnotherGroup",
                                            kFileOwner,
                                            kFileGroup,
                                            0660,
                                            AclValue({{kAclUserObj, 6, kAclNoId},
                                                      {kAclUser, 6, kSaver},
                                                      {kAclUser, 6, kListed},
                                                      {kAclGroupObj, 6, kAclNoId},
                                                      {kAclMask, 6, kAclNoId},
                                                      {kAclOther, 0, kAclNoId}}),
                                            {kSaverGroup},
                                            kSaver,
                                            kSaverGroup,
                                            0660,
                                            AclValue({{kAclUserObj, 6, kAclNoId},
                                                      {kAclUser, 6, kSaver},
                                                      {kAclUser, 6, kListed},
                                                      {kAclGroupObj, 0, kAclNoId},
                                                      {kAclMask, 6, kAclNoId},
                                                      {kAclOther, 0, kAclNoId}}),
                                            false,
                                            true,
                                            {ReplaceWarningKind::kOwnerNotKept,
                                             ReplaceWarningKind::kGroupNotKept}},
                             // The owner saves a set-user-ID file of a group the owner is not in:
                             // the owner stays, and so does set-user-ID.
                             SaveAsUserCase{"SetUserIdOwnerOutsideTheGroup",
                                            kSaver,
                                            kFileGroup,
                                            04770,
                                            "",
                                            {kSaverGroup},
                                            kSaver,
                                            kSaverGroup,
                                            04700,
                                            "",
                                            false,
                                            false,
                                            {ReplaceWarningKind::kGroupNotKept}},
                             // A member of the file's group saves it: the group stays, with its
                             // rights and set-group-ID; set-user-ID goes with the owner.
                             SaveAsUserCase{"GroupMemberKeepsTheGroup",
                                            kFileOwner,
                                            kFileGroup,
                                            06660,
                                            "",
                                            {kSaverGroup, kFileGroup},
                                            kSaver,
                                            kFileGroup,
                                            02660,
                                            "",
                                            true,
                                            false,
                                            {ReplaceWarningKind::kOwnerNotKept}}),
                         test::CaseName());

// A save interrupted by a signal the program leaves to its default action.
struct SignalCase {
  const char* name;
  int signal;
};

void PrintTo(const SignalCase& row, std::ostream* out) { *out << row.name; }

class InterruptedSaveTest : public testing::TestWithParam<SignalCase> {};

TEST_P(InterruptedSaveTest, RemovesTheNewFileAndEndsAsTheSignalWould) {
  TempDir dir;
  const std::string path = dir.File("big.nes");
  const Bytes old = Pattern(1 << 20, 1);
  WriteFileBytes(path, old);
  // Each write slowed down, so the signal from outside comes mid-save.
  class Slow : public FileSystem {
   public:
    ssize_t Write(int fd, const void* data, std::size_t size) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return FileSystem::Write(fd, data, size);
    }
  };
  // Tells the parent that the child is well into the save: a temporary file exists and already
  // holds at least 2 MiB of the 64 being written.
  const auto tempFileHasBytes = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      std::error_code ec;
      if (entry.path().filename().string().starts_with(kTempFilePrefix) &&
          std::filesystem::file_size(entry.path(), ec) >= (2u << 20)) {
        return true;
      }
    }
    return false;
  };

  const int signal = GetParam().signal;
  const ChildOutcome outcome = SaveInChild(
      [] {},
      [&] {
        Slow slow;
        const ScopedFileSystem scoped(slow);
        return ReplaceFileContent(path, Pattern(64 << 20, 2));
      },
      [&](pid_t child) {
        // The wait has a limit. After 30 seconds the signal is sent regardless, so a save that
        // never gets that far can't hang the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!tempFileHasBytes() && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::kill(child, signal);
      });
  // The child must really die by the signal, not exit with a code of its own, so that a parent
  // such as a shell sees the interruption. The temporary file must be gone as well, in contrast to
  // the SIGKILL test.
  EXPECT_FALSE(outcome.exited);
  EXPECT_EQ(outcome.signal, signal);
  EXPECT_TRUE(ReadFileBytes(path) == old);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"big.nes"});
}

// Three signals whose default action ends the process and which, unlike SIGKILL, give the program
// a chance to clean up first.
INSTANTIATE_TEST_SUITE_P(Signals, InterruptedSaveTest,
                         testing::Values(SignalCase{"Interrupt", SIGINT},
                                         SignalCase{"Terminate", SIGTERM},
                                         SignalCase{"HangUp", SIGHUP}),
                         test::CaseName());

// The saving thread holds the cleanup signals while it makes the new file;
// a signal sent to the process meanwhile goes to another thread, and must
// still wait until the new file is watched, then remove it.
TEST(ReplaceFileContent, SignalTakenByAnotherThreadWhileTheNewFileIsMadeRemovesIt) {
  TempDir dir;
  const std::string path = dir.File("big.nes");
  const Bytes old = Pattern(1 << 20, 1);
  WriteFileBytes(path, old);
  // Making the new file takes a while once it exists.
  class SlowToMake : public FileSystem {
   public:
    int Open(const std::string& name, int flags, mode_t mode) override {
      const int fd = FileSystem::Open(name, flags, mode);
      if ((flags & O_CREAT) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return fd;
    }
  };
  const auto tempFileExists = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename().string().starts_with(kTempFilePrefix)) return true;
    }
    return false;
  };
  const ChildOutcome outcome = SaveInChild(
      [] {
        // A thread that lets every signal in, as a toolkit's threads do.
        std::thread([] {
          for (;;) ::pause();
        }).detach();
      },
      [&] {
        SlowToMake slow;
        const ScopedFileSystem scoped(slow);
        return ReplaceFileContent(path, Pattern(8 << 20, 2));
      },
      [&](pid_t child) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!tempFileExists() && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::kill(child, SIGTERM);
      });
  EXPECT_FALSE(outcome.exited);
  EXPECT_EQ(outcome.signal, SIGTERM);
  EXPECT_TRUE(ReadFileBytes(path) == old);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"big.nes"});
}

TEST(ReplaceFileContent, SignalTheProgramIgnoresLeavesTheSaveToFinish) {
  TempDir dir;
  const std::string path = dir.File("game.nes");
  WriteFileBytes(path, kOld);
  // Sends the signal from inside the save, so it arrives while a temporary file exists, with no
  // timing involved.
  class HangingUp : public FileSystem {
   public:
    ssize_t Write(int fd, const void* data, std::size_t size) override {
      ::kill(::getpid(), SIGHUP);
      return FileSystem::Write(fd, data, size);
    }
  };
  // The signal is ignored before the save begins, as nohup would arrange it. A save that put its
  // own handler over an ignored signal would end the child here, and `exited` would be false.
  const ChildOutcome outcome = SaveInChild([] { std::signal(SIGHUP, SIG_IGN); },
                                           [&] {
                                             HangingUp fs;
                                             const ScopedFileSystem scoped(fs);
                                             return ReplaceFileContent(path, {{7}});
                                           });
  ASSERT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.status, ReplaceStatus::kOk);
  EXPECT_EQ(ReadFileBytes(path), (Bytes{7}));
}

}  // namespace
}  // namespace h4

namespace h4 {
namespace {

// The name a PO header and a download take from a file's path.
TEST(FileStem, DropsTheFolderAndTheLastExtensionOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"/roms/game.nes", "game"},       {"game.nes", "game"},         {"game", "game"},
      {"/roms/game.de.nes", "game.de"}, {"/roms/.hidden", ".hidden"}, {"dir.d/game", "game"},
  };
  for (const auto& [path, stem] : cases) EXPECT_EQ(FileStem(path), stem) << path;
}

}  // namespace
}  // namespace h4
