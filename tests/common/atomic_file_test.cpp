#include "common/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <thread>

#include "common/file_system.h"
#include "common/reason_line.h"
#include "support/case_name.h"
#include "support/failing_file_system.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::FailingFileSystem;
using test::FsCall;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;
using Bytes = std::vector<std::uint8_t>;

const Bytes kOld = {1, 2, 3, 4, 5, 6, 7, 8};

Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + seed);
  return bytes;
}

// The names in `folder`, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(ReplaceFileContent, ReplacesWholeFileAndKeepsPermissions) {
  TempDir dir;
  const std::string path = dir.File("game.nes");
  WriteFileBytes(path, kOld);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const Bytes next = {9, 9, 9};

  EXPECT_TRUE(ReplaceFileContent(path, next).Ok());
  EXPECT_EQ(ReadFileBytes(path), next);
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
  const uid_t owner = root ? 4242 : ::geteuid();
  const gid_t group = root ? 4343 : StatOf(path).st_gid;
  ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
  ASSERT_EQ(::chmod(path.c_str(), 06755), 0);

  ASSERT_TRUE(ReplaceFileContent(path, {{7}}).Ok());
  const struct stat st = StatOf(path);
  EXPECT_EQ(st.st_mode & 07777, 06755u);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
}

TEST(ReplaceFileContent, OwnerThatCannotBeKeptDropsSetUserIdAndSetGroupId) {
  TempDir dir;
  const std::string path = dir.File("tool");
  WriteFileBytes(path, kOld);
  ASSERT_EQ(::chmod(path.c_str(), 06751), 0);
  struct Case {
    int refusals;
    mode_t mode;
  };
  for (const Case c : {Case{1, 02751}, Case{2, 00751}}) {
    SCOPED_TRACE(c.refusals);
    // The first refusal is of owner and group, the second of the group alone.
    class Refusing : public FileSystem {
     public:
      explicit Refusing(int refusals) : refusals_(refusals) {}
      int Fchown(int fd, uid_t owner, gid_t group) override {
        if (refusals_-- > 0) {
          errno = EPERM;
          return -1;
        }
        return FileSystem::Fchown(fd, owner, group);
      }

     private:
      int refusals_;
    } refusing(c.refusals);
    ASSERT_EQ(::chmod(path.c_str(), 06751), 0);
    const ScopedFileSystem scoped(refusing);
    ASSERT_TRUE(ReplaceFileContent(path, {{7}}).Ok());
    EXPECT_EQ(StatOf(path).st_mode & 07777, c.mode);
  }
}

TEST(ReplaceFileContent, FollowsSymbolicLinkToTheRealFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("real"));
  const std::string real = dir.File("real/real.nes");
  const std::string link = dir.File("link.nes");
  WriteFileBytes(real, kOld);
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
  EXPECT_EQ(NamesIn(dir.File("real")), (std::vector<std::string>{"new.nes", "real.nes"}));
}

TEST(ReplaceFileContent, HardLinkedNamesKeepTheOldContent) {
  TempDir dir;
  const std::string saved = dir.File("game.nes");
  const std::string other = dir.File("backup.nes");
  WriteFileBytes(saved, kOld);
  ASSERT_EQ(::link(saved.c_str(), other.c_str()), 0);

  ASSERT_TRUE(ReplaceFileContent(saved, {{7}}).Ok());
  EXPECT_EQ(ReadFileBytes(saved), (Bytes{7}));
  EXPECT_EQ(ReadFileBytes(other), kOld);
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
  for (const Case& c : {Case{folder, EISDIR}, Case{dir.File("missing/x.nes"), ENOENT},
                        Case{dir.File("game.nes/x.nes"), ENOTDIR}}) {
    SCOPED_TRACE(c.path);
    WriteFileBytes(dir.File("game.nes"), kOld);
    const ReplaceResult result = ReplaceFileContent(c.path, kOld);
    EXPECT_EQ(result.status, ReplaceStatus::kCannotOpen);
    EXPECT_EQ(result.Reason(), SystemReason(c.error));
  }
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
  EXPECT_EQ(ReasonLine(result.Reason()), "       Permission denied.");
  EXPECT_TRUE(fs.tempNames.empty());
  EXPECT_EQ(ReadFileBytes(path), kOld);
}

// A save failing at one call: what the caller is told and what is left.
struct FailurePoint {
  const char* name;
  FsCall call;
  int occurrence;
  int error;
  // Failures after the rename: the new content is already in place.
  bool afterRename;
};

void PrintTo(const FailurePoint& c, std::ostream* os) {
  *os << c.name << " (call #" << c.occurrence << " fails with errno " << c.error
      << (c.afterRename ? ", after the rename)" : ")");
}

class FailurePointTest : public testing::TestWithParam<FailurePoint> {
 protected:
  // Large enough for several writes.
  const Bytes next_ = Pattern((3 << 20) + 5, 0x40);
};

TEST_P(FailurePointTest, LeavesTheTargetAsItWasAndSaysWhy) {
  const FailurePoint& p = GetParam();
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "existing file" : "new file");
    TempDir dir;
    const std::string path = dir.File("game.nes");
    if (existed) {
      WriteFileBytes(path, kOld);
      ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    }
    const ino_t inode = existed ? StatOf(path).st_ino : 0;

    FailingFileSystem fs(p.call, p.error, p.occurrence);
    ReplaceResult result;
    {
      const ScopedFileSystem scoped(fs);
      result = ReplaceFileContent(path, next_);
    }
    if (!existed && (p.call == FsCall::kFchown || p.call == FsCall::kFchmod)) {
      // A new file keeps the mode it was made with: nothing to fail there.
      EXPECT_FALSE(fs.failed);
      EXPECT_TRUE(result.Ok());
      continue;
    }
    ASSERT_TRUE(fs.failed) << "the save never reached the failing call";
    const ReplaceStatus expected = !existed && p.call == FsCall::kMakeTemp
                                       ? ReplaceStatus::kCannotOpen
                                       : ReplaceStatus::kWriteFailed;
    EXPECT_EQ(result.status, expected);
    EXPECT_EQ(result.Reason(), SystemReason(p.error));

    if (p.afterRename) {
      EXPECT_EQ(ReadFileBytes(path), next_) << "the new content is complete";
      EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"game.nes"});
    } else if (existed) {
      EXPECT_TRUE(ReadFileBytes(path) == kOld) << "the old file changed";
      EXPECT_EQ(StatOf(path).st_ino, inode);
      EXPECT_EQ(StatOf(path).st_mode & 07777, 0604u);
      EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"game.nes"});
    } else {
      EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a file was left behind";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FailurePointTest,
    testing::Values(FailurePoint{"MakingTheNewFileNoInodes", FsCall::kMakeTemp, 1, ENOSPC, false},
                    FailurePoint{"MakingTheNewFileFolderReadOnly", FsCall::kMakeTemp, 1, EACCES,
                                 false},
                    FailurePoint{"MakingTheNewFileQuota", FsCall::kMakeTemp, 1, EDQUOT, false},
                    FailurePoint{"FirstWrite", FsCall::kWrite, 1, ENOSPC, false},
                    FailurePoint{"ThirdWrite", FsCall::kWrite, 3, ENOSPC, false},
                    FailurePoint{"LastWrite", FsCall::kWrite, 4, EIO, false},
                    FailurePoint{"SettingTheMode", FsCall::kFchmod, 1, EPERM, false},
                    FailurePoint{"Flush", FsCall::kFsync, 1, EIO, false},
                    FailurePoint{"CloseReportsALateError", FsCall::kClose, 1, EDQUOT, false},
                    FailurePoint{"Rename", FsCall::kRename, 1, EBUSY, false},
                    FailurePoint{"OpeningTheFolder", FsCall::kOpenFolder, 1, EACCES, true},
                    FailurePoint{"FlushingTheFolder", FsCall::kFsyncFolder, 1, EIO, true}),
    test::CaseName());

TEST(ReplaceFileContent, ShortAndInterruptedWritesStillWriteEverything) {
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
      if (!renamed_) Check();
      return FileSystem::Fsync(fd);
    }
    int Rename(const std::string& from, const std::string& to) override {
      Check();
      if (failRename_) {
        WriteFileBytes(path_, {0xAB});
        errno = EIO;
        return -1;
      }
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
    const Bytes next = Pattern(3 << 20, 1);
    {
      Watching fs(path, before, false);
      const ScopedFileSystem scoped(fs);
      EXPECT_TRUE(ReplaceFileContent(path, next).Ok());
    }
    EXPECT_TRUE(ReadFileBytes(path) == next);

    if (!existed) std::filesystem::remove(path);
    const std::optional<Bytes> again = existed ? std::optional<Bytes>(next) : std::nullopt;
    Watching fs(path, again, true);
    const ScopedFileSystem scoped(fs);
    EXPECT_EQ(ReplaceFileContent(path, kOld).status, ReplaceStatus::kWriteFailed);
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
  EXPECT_NE(StatOf(path).st_ino, inode) << "written in place, not replaced";
  ASSERT_EQ(fs.tempNames.size(), 1u);
  const std::string temp = std::filesystem::path(fs.tempNames[0]).filename().string();
  EXPECT_TRUE(temp.starts_with(kTempFilePrefix)) << temp;
  EXPECT_EQ(temp.size(), std::strlen(kTempFilePrefix) + 6) << temp;
  EXPECT_EQ(std::filesystem::path(fs.tempNames[0]).parent_path(), dir.path());
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{name});
}

TEST(ReplaceFileContent, FolderThatCannotTakeANewFileRefusesTheSave) {
  // /proc/self/comm is a file the process may write, in a folder where no
  // file can be made, even by root. Written in place it would rename the
  // process.
  const std::string comm = "/proc/self/comm";
  const Bytes before = ReadFileBytes(comm);
  ASSERT_FALSE(before.empty());
  const ReplaceResult result = ReplaceFileContent(comm, {{'x', '\n'}});
  EXPECT_EQ(result.status, ReplaceStatus::kWriteFailed);
  EXPECT_NE(result.error, 0);
  EXPECT_EQ(ReadFileBytes(comm), before);

  if (::geteuid() == 0) return;  // root may write into any folder
  TempDir dir;
  const std::string folder = dir.File("locked");
  std::filesystem::create_directory(folder);
  WriteFileBytes(folder + "/game.nes", kOld);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  const ReplaceResult locked = ReplaceFileContent(folder + "/game.nes", {{7}});
  EXPECT_EQ(locked.status, ReplaceStatus::kWriteFailed);
  EXPECT_EQ(locked.Reason(), SystemReason(EACCES));
  EXPECT_EQ(ReadFileBytes(folder + "/game.nes"), kOld);
}

// Runs ReplaceFileContent while files may not grow past 4 KiB, so that
// writing `bytes` fails part-way.
ReplaceResult ReplaceWithFileSizeLimit(const std::string& path, const Bytes& bytes) {
  struct rlimit saved {};
  EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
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
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ReplaceFileContent, CreatesAMissingFileWithTheModeAPlainCreateGives) {
  TempDir dir;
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
  if (fd < 0) return 0;
  std::size_t size = 0;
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

  std::atomic<bool> started = false;
  std::atomic<bool> done = false;
  int reads = 0;
  int torn = 0;
  std::thread reader([&] {
    Bytes seen(old.size() + 1);
    const auto same = [&](const Bytes& content, std::size_t size) {
      return size == content.size() && std::memcmp(seen.data(), content.data(), size) == 0;
    };
    // At least one read after the save, so the new content is seen too.
    for (bool last = false; !last;) {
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
  if (child == 0) {
    // Killed in the middle of writing the new file.
    class Killing : public FileSystem {
     public:
      ssize_t Write(int fd, const void* data, std::size_t size) override {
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
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  EXPECT_EQ(ReadFileBytes(path), kOld);
  const std::vector<std::string> names = NamesIn(dir.path());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[0].starts_with(kTempFilePrefix)) << names[0];
  EXPECT_EQ(names[1], name);
}

// Files that are not regular files get the bytes as a stream and stay what
// they are.
TEST(ReplaceFileContentStream, CharacterDeviceStaysADevice) {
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
  const Bytes next = Pattern((1 << 20) + 3, 9);

  for (const std::string& path : {fifo, link}) {
    SCOPED_TRACE(path);
    Bytes received;
    std::thread reader([&] { received = ReadFileBytes(fifo); });
    const ReplaceResult result = ReplaceFileContent(path, next);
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
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  const Bytes next = Pattern(300'000, 4);

  Bytes received;
  std::thread reader([&] {
    const int connection = ::accept(listener, nullptr, nullptr);
    if (connection < 0) return;
    std::uint8_t buffer[4096];
    for (ssize_t n; (n = ::read(connection, buffer, sizeof(buffer))) > 0;) {
      received.insert(received.end(), buffer, buffer + n);
    }
    ::close(connection);
  });
  const ReplaceResult result = ReplaceFileContent(path, next);
  if (!result.Ok()) ::shutdown(listener, SHUT_RDWR);
  reader.join();
  ::close(listener);

  EXPECT_TRUE(result.Ok()) << result.Reason();
  EXPECT_TRUE(received == next) << received.size() << " bytes received";
  EXPECT_TRUE(S_ISSOCK(StatOf(path).st_mode));
}

}  // namespace
}  // namespace h4
