// The window saving a large image when SIGTERM comes from outside: the
// window has threads of its own (Qt's), any of which the system may hand the
// signal to while the saving thread keeps it waiting. The save runs in a
// second run of this test program (the child role below), with the real
// window and its threads, and each step made slow so that the signal comes
// in the middle of it.
#include "interrupted_save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/atomic_file.h"
#include "common/file_system.h"
#include "form_window.h"
#include "support/case_name.h"
#include "support/same_bytes.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

extern char** environ;

namespace h4 {
namespace {

constexpr char kRoleVariable[] = "H4_UI_TEST_INTERRUPTED_SAVE";
constexpr char kRomVariable[] = "H4_UI_TEST_ROM";
constexpr std::size_t kImageSize = 32u << 20;

// The child's exit codes when it did not end by the signal.
constexpr int kSaveReturned = 3;
constexpr int kNoOtherThread = 4;
constexpr int kNotLoaded = 5;

// Each step of a save that the signal is to come in.
enum class SlowStep { kMakingTheNewFile, kWritingTheBytes };

class SlowFileSystem : public FileSystem {
 public:
  explicit SlowFileSystem(SlowStep step) : step_(step) {}
  int Open(const std::string& path, int flags, mode_t mode) override {
    const int fd = FileSystem::Open(path, flags, mode);
    if (step_ == SlowStep::kMakingTheNewFile && (flags & O_CREAT) != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    return fd;
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    if (step_ == SlowStep::kWritingTheBytes) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return FileSystem::Write(fd, data, size);
  }

 private:
  SlowStep step_;
};

int ThreadCount() {
  int count = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    ++count;
  }
  return count;
}

}  // namespace

namespace test {

std::optional<int> RunInterruptedSaveRole() {
  const char* role = std::getenv(kRoleVariable);
  const char* rom = std::getenv(kRomVariable);
  if (role == nullptr || rom == nullptr) return std::nullopt;
  const SlowStep step =
      std::string(role) == "make" ? SlowStep::kMakingTheNewFile : SlowStep::kWritingTheBytes;
  FormWindow window;
  TForm1 form(&window);
  window.qt = &form.QtWindow();
  form.show();
  QTest::qWait(200);
  window.openAnswers.push_back(std::string(rom));
  form.OpenROMfile1->trigger();
  if (!form.TheSession().RomImage.Buffers) return kNotLoaded;
  // The save runs in this thread: the signal must have somewhere else to go.
  if (ThreadCount() < 2) return kNoOtherThread;
  window.yesNoAnswers.push_back(true);
  SlowFileSystem slow(step);
  const ScopedFileSystem scoped(slow);
  form.SaveROMfile1->trigger();
  return kSaveReturned;
}

}  // namespace test

namespace {

using test::TempDir;

struct InterruptCase {
  const char* name;
  const char* role;
  // The new file's size at which the signal is sent.
  std::uintmax_t sentAt;
};

void PrintTo(const InterruptCase& row, std::ostream* out) { *out << row.name; }

class InterruptedWindowSaveTest : public testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptedWindowSaveTest, SigtermLeavesNoNewFileAndTheOldImageWhole) {
  TempDir dir;
  const std::string work = dir.File("work");
  std::filesystem::create_directories(work);
  for (const char* folder : {"home", "state", "config", "data", "runtime"}) {
    std::filesystem::create_directories(dir.File(folder));
  }
  std::filesystem::permissions(dir.File("runtime"), std::filesystem::perms::owner_all);
  const std::string rom = work + "/big.nes";
  const std::vector<std::uint8_t> old = test::RomBytes(kImageSize, 9);
  test::WriteFileBytes(rom, old);

  std::vector<std::string> env = {
      std::string(kRoleVariable) + "=" + GetParam().role,
      std::string(kRomVariable) + "=" + rom,
      "QT_QPA_PLATFORM=offscreen",
      "HOME=" + dir.File("home"),
      "XDG_STATE_HOME=" + dir.File("state"),
      "XDG_CONFIG_HOME=" + dir.File("config"),
      "XDG_DATA_HOME=" + dir.File("data"),
      "XDG_RUNTIME_DIR=" + dir.File("runtime"),
      "ASAN_OPTIONS=detect_leaks=0",
  };
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  char* argv[] = {self.data(), nullptr};
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);

  // The new file, once it reaches the size the case names.
  const auto newFileReached = [&] {
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(work, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      std::error_code sizeError;
      if (it->path().filename().string().starts_with(kTempFilePrefix) &&
          std::filesystem::file_size(it->path(), sizeError) >= GetParam().sentAt && !sizeError) {
        return true;
      }
    }
    return false;
  };
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!newFileReached() && std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(ended) << "the window ended before the signal, exit "
                      << (WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
  ::kill(child, SIGTERM);
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
      << "exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(rom), old)) << "the old image changed";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(work)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>{"big.nes"});
}

INSTANTIATE_TEST_SUITE_P(Steps, InterruptedWindowSaveTest,
                         testing::Values(InterruptCase{"WhileTheNewFileIsMade", "make", 0},
                                         InterruptCase{"WhileTheBytesAreWritten", "write",
                                                       4u << 20}),
                         test::CaseName());

}  // namespace
}  // namespace h4
