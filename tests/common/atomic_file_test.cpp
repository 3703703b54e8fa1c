#include "common/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

const std::vector<std::uint8_t> kOld = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(ReplaceFileContent, ReplacesWholeFileAndKeepsPermissions) {
  TempDir dir;
  const std::string path = dir.File("game.nes");
  WriteFileBytes(path, kOld);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const std::vector<std::uint8_t> next = {9, 9, 9};

  EXPECT_EQ(ReplaceFileContent(path, next), ReplaceResult::kOk);
  EXPECT_EQ(ReadFileBytes(path), next);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(ReplaceFileContent, FollowsSymbolicLinkToTheRealFile) {
  TempDir dir;
  const std::string real = dir.File("real.nes");
  const std::string link = dir.File("link.nes");
  WriteFileBytes(real, kOld);
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);

  EXPECT_EQ(ReplaceFileContent(link, {{7, 7}}), ReplaceResult::kOk);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(real), (std::vector<std::uint8_t>{7, 7}));
}

TEST(ReplaceFileContent, PathThatCannotBeOpenedForWriting) {
  TempDir dir;
  // A folder cannot be opened for writing, not even by root.
  const std::string folder = dir.File("folder.nes");
  std::filesystem::create_directory(folder);
  EXPECT_EQ(ReplaceFileContent(folder, kOld), ReplaceResult::kCannotOpen);
  EXPECT_EQ(ReplaceFileContent(dir.File("missing/x.nes"), kOld), ReplaceResult::kCannotOpen);
}

// Runs ReplaceFileContent while files may not grow past 4 KiB, so that
// writing `bytes` fails part-way.
ReplaceResult ReplaceWithFileSizeLimit(const std::string& path,
                                       const std::vector<std::uint8_t>& bytes) {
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

std::ptrdiff_t FilesIn(const std::string& folder) {
  return std::distance(std::filesystem::directory_iterator(folder),
                       std::filesystem::directory_iterator());
}

TEST(ReplaceFileContent, WriteFailingPartWayLeavesTheOldFileIntact) {
  TempDir dir;
  const std::string path = dir.File("game.nes");
  WriteFileBytes(path, kOld);

  EXPECT_EQ(ReplaceWithFileSizeLimit(path, std::vector<std::uint8_t>(64 * 1024, 0xAA)),
            ReplaceResult::kWriteFailed);
  EXPECT_EQ(ReadFileBytes(path), kOld);
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

TEST(ReplaceFileContent, WriteFailingToANewFileLeavesNothing) {
  TempDir dir;
  EXPECT_EQ(ReplaceWithFileSizeLimit(dir.File("new.nes"), std::vector<std::uint8_t>(64 * 1024)),
            ReplaceResult::kWriteFailed);
  EXPECT_EQ(FilesIn(dir.path()), 0);
}

TEST(ReplaceFileContent, CreatesAMissingFile) {
  TempDir dir;
  EXPECT_EQ(ReplaceFileContent(dir.File("new.nes"), kOld), ReplaceResult::kOk);
  EXPECT_EQ(ReadFileBytes(dir.File("new.nes")), kOld);
}

}  // namespace
}  // namespace h4
