// A stream another program is still writing reaches a program whose reads
// never wait through its stream copier, whole and from a regular file; a
// stream nothing writes to still opens as ended, without the copier.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "common/file_access.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

// Copies as a window's copier would, without an event loop: reads until 0,
// waiting a little whenever nothing is there yet.
int CopyAll(int fd, std::FILE* into) {
  char piece[512];
  for (;;) {
    const ssize_t got = ::read(fd, piece, sizeof piece);
    if (got == 0) return 0;
    if (got < 0 && errno == EAGAIN) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if (got < 0) return errno;
    std::fwrite(piece, 1, static_cast<std::size_t>(got), into);
  }
}

struct CopierCase {
  const char* name;
  // Whether a writer holds the FIFO open and writes `bytes` (else nothing
  // writes to it).
  bool writer;
  // What the copier answers after copying (0, or an errno value).
  int answer;
  // What the open gives: the bytes read through it, or the errno value.
  std::string read;
  int error;
  bool copierCalled;
};

TEST(StreamCopier, AStreamBeingWrittenIsCopiedWholeAndOneNothingWritesReadsAsEnded) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7);
  const CopierCase cases[] = {
      {"BeingWritten", true, 0, bytes, 0, true},
      {"Cancelled", true, ECANCELED, "", ECANCELED, true},
      {"NothingWrites", false, 0, "", 0, false},
  };
  for (const CopierCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string fifo = dir.File("stream");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    bool called = false;
    std::string calledWith;
    SetStreamCopier([&](int fd, const std::string& path, std::FILE* into) {
      called = true;
      calledWith = path;
      const int copied = CopyAll(fd, into);
      return copied != 0 ? copied : c.answer;
    });
    int fd = -1;
    std::thread writer;
    if (c.writer) {
      fd = ::open(fifo.c_str(), O_RDWR);
      ASSERT_GE(fd, 0);
      writer = std::thread([&] {
        for (std::size_t at = 0; at < bytes.size(); at += 1000) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          if (::write(fd, bytes.data() + at, 1000) != 1000) break;
        }
        ::close(fd);
      });
    }
    errno = 0;
    const UniqueFile file(OpenToRead(fifo));
    const int error = errno;
    if (writer.joinable()) writer.join();
    SetStreamCopier(nullptr);

    EXPECT_EQ(called, c.copierCalled);
    if (called) {
      EXPECT_EQ(calledWith, fifo);
    }
    if (c.error != 0) {
      EXPECT_EQ(file, nullptr);
      EXPECT_EQ(error, c.error);
      continue;
    }
    ASSERT_NE(file, nullptr) << std::strerror(error);
    struct stat st {};
    ASSERT_EQ(::fstat(::fileno(file.get()), &st), 0);
    EXPECT_EQ(S_ISREG(st.st_mode), c.copierCalled) << "a copy is read from a regular file";
    std::string read;
    char piece[4096];
    std::size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, file.get())) > 0) read.append(piece, got);
    EXPECT_TRUE(read == c.read) << read.size() << " bytes read";
  }
}

}  // namespace
}  // namespace h4
