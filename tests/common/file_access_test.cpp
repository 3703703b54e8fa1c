// The program's one whole-file read: what it gives of each kind of file,
// and of a read that fails part way, for the readers that meet the failure
// after the bytes as a stream's reader would.

#include "common/file_access.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::TempDir;

TEST(ReadWholeFile, GivesEveryByteOrSaysWhichStepFailed) {
  TempDir dir;
  std::string every;
  // Longer than one read, every byte value among it.
  for (int i = 0; i < 3 * 64 * 1024 + 5; ++i) every += static_cast<char>(i * 7);
  test::WriteFileText(dir.File("every"), every);
  test::WriteFileText(dir.File("empty"), "");
  struct Row {
    const char* name;
    std::string path;
    std::string bytes;
    int error;
    bool opened;
  };
  const Row rows[] = {
      {"a regular file", dir.File("every"), every, 0, true},
      {"an empty file", dir.File("empty"), "", 0, true},
      {"no file", dir.File("missing"), "", ENOENT, false},
      {"a folder", dir.path(), "", EISDIR, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const WholeFile file = ReadWholeFile(row.path);
    EXPECT_EQ(file.error, row.error);
    EXPECT_EQ(file.Ok(), row.error == 0);
    EXPECT_EQ(file.opened, row.opened);
    EXPECT_TRUE(file.bytes == row.bytes) << file.bytes.size() << " bytes";
  }
}

// A FIFO whose writer has written a part and goes on (the window's reads
// never wait): the part, then the failed read.
TEST(ReadWholeFile, KeepsWhatAFailedReadCameAfter) {
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "written so far", 14), 14);
  const WholeFile file = ReadWholeFile(fifo);
  ::close(writer);
  EXPECT_TRUE(file.opened);
  EXPECT_EQ(file.error, EAGAIN);
  EXPECT_EQ(file.bytes, "written so far");
}

}  // namespace
}  // namespace h4
