// The window program itself, killed after typing: the next start offers the
// text typed and puts it back. It runs on Qt's offscreen platform with a home
// and a state folder of its own. It is the tests' window program
// (h4text_test_window, never installed), whose drivers type the text and
// answer the question.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/case_name.h"
#include "support/temp_dir.h"

extern char** environ;

namespace h4 {
namespace {

using test::TempDir;

// The command line that runs the window in a PID namespace of its own, where
// it is process 1 at every start; unshare's child dies with it.
const std::vector<std::string> kInPidNamespace = {"unshare", "--pid", "--fork", "--kill-child",
                                                  "--"};

// One run of the program with `extra` added to a clean environment, run by
// `wrapper` (a command line that ends with the program's) when given.
class Program {
 public:
  Program(const TempDir& dir, const std::vector<std::string>& extra,
          std::vector<std::string> wrapper = {}) {
    std::vector<std::string> env = {
        "QT_QPA_PLATFORM=offscreen",           "HOME=" + dir.File("home"),
        "XDG_STATE_HOME=" + dir.File("state"), "XDG_CONFIG_HOME=" + dir.File("config"),
        "XDG_DATA_HOME=" + dir.File("data"),   "XDG_RUNTIME_DIR=" + dir.File("runtime"),
        "ASAN_OPTIONS=detect_leaks=0",
    };
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    wrapper.push_back(H4_WINDOW_PATH);
    std::vector<char*> argv;
    for (std::string& arg : wrapper) argv.push_back(arg.data());
    argv.push_back(nullptr);
    started_ = posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0;
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() { Kill(); }

  bool Started() const { return started_; }

  // Sends `signal` and waits for the end: the wait status.
  int SignalAndWait(int signal) {
    if (!started_) return -1;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    started_ = false;
    return status;
  }

  // SIGKILL: no close, no destructor, no chance to tidy up.
  void Kill() {
    if (!started_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    started_ = false;
  }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
};

// Waits up to `seconds` for `ready`.
template <typename Ready>
bool WaitFor(Ready ready, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ready();
}

std::vector<std::filesystem::path> Copies(const std::string& folder) {
  std::vector<std::filesystem::path> copies;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() == ".h4recovery") copies.push_back(entry.path());
  }
  return copies;
}

// Whether no process holds the lock of any copy in `folder` (a killed
// window's locks go when the system has ended it).
bool LocksFree(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".lock") continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    if (!free) return false;
  }
  return true;
}

// Whether this system runs a program in a PID namespace of its own (root,
// or user namespaces allowed, and unshare installed).
bool PidNamespacesWork() {
  std::vector<std::string> args = kInPidNamespace;
  for (const char* arg : {"/bin/sh", "-c", "test $$ -eq 1"}) args.push_back(arg);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct StartCase {
  const char* name;
  bool inPidNamespace;
};

void PrintTo(const StartCase& row, std::ostream* out) { *out << row.name; }

class CrashRecovery : public testing::TestWithParam<StartCase> {};

// In a PID namespace the killed window and the next start are both process
// 1: the copy is still the killed window's, found by its lock.
TEST_P(CrashRecovery, TextTypedBeforeASigkillIsRecoveredAtTheNextStart) {
  std::vector<std::string> wrapper;
  if (GetParam().inPidNamespace) {
    if (!PidNamespacesWork()) GTEST_SKIP() << "no PID namespace here (unshare --pid)";
    wrapper = kInPidNamespace;
  }
  TempDir dir;
  for (const char* folder : {"home", "state", "config", "data", "runtime"}) {
    std::filesystem::create_directories(dir.File(folder));
  }
  std::filesystem::permissions(dir.File("runtime"), std::filesystem::perms::owner_all);
  const std::string folder = dir.File("state/h4text/recovery");

  std::filesystem::path left;
  {
    Program typing(dir, {"H4TEXT_TEST_TYPE=Words typed before the crash"}, wrapper);
    ASSERT_TRUE(typing.Started());
    ASSERT_TRUE(WaitFor([&] { return Copies(folder).size() == 1; }, 30))
        << "no recovery copy in " << folder;
    left = Copies(folder).front();
    typing.Kill();
  }
  ASSERT_EQ(Copies(folder).size(), 1u) << "the copy outlives the killed window";
  ASSERT_TRUE(WaitFor([&] { return LocksFree(folder); }, 30)) << "the killed window lives on";

  const std::string dump = dir.File("dump.txt");
  Program next(dir, {"H4TEXT_TEST_ANSWER=yes", "H4TEXT_TEST_DUMP=" + dump}, wrapper);
  ASSERT_TRUE(next.Started());
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(dump); }, 30)) << "no dump";
  const std::string shown = ReadAll(dump);
  EXPECT_EQ(shown,
            "Words typed before the crash\n--- Log ---\n"
            "Recovered the unsaved text of the text view.\n");
  // The work is the new window's now: the killed window's copy is gone and
  // the new one keeps its own.
  EXPECT_FALSE(std::filesystem::exists(left));
  const std::vector<std::filesystem::path> now = Copies(folder);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_NE(now.front(), left);
  next.Kill();
}

// SIGTERM, SIGHUP and SIGINT end the window as they would, but first write
// the recovery copy of what was typed the moment before (its timer had not
// come yet): the next start offers it.
TEST(EndSignal, TextTypedJustBeforeIsRecoveredAtTheNextStart) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    for (const char* folder : {"home", "state", "config", "data", "runtime"}) {
      std::filesystem::create_directories(dir.File(folder));
    }
    std::filesystem::permissions(dir.File("runtime"), std::filesystem::perms::owner_all);
    const std::string folder = dir.File("state/h4text/recovery");
    const std::string typed = dir.File("typed.txt");
    {
      Program typing(dir,
                     {"H4TEXT_TEST_TYPE=Words typed just before", "H4TEXT_TEST_DUMP=" + typed});
      ASSERT_TRUE(typing.Started());
      ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(typed); }, 30)) << "nothing typed";
      const int status = typing.SignalAndWait(signal);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
          << "ended as the signal would, not " << status;
    }
    ASSERT_EQ(Copies(folder).size(), 1u) << "no recovery copy in " << folder;

    const std::string dump = dir.File("dump.txt");
    Program next(dir, {"H4TEXT_TEST_ANSWER=yes", "H4TEXT_TEST_DUMP=" + dump});
    ASSERT_TRUE(next.Started());
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(dump); }, 30)) << "no dump";
    EXPECT_EQ(ReadAll(dump),
              "Words typed just before\n--- Log ---\n"
              "Recovered the unsaved text of the text view.\n");
    next.Kill();
  }
}

// The fresh folders the window made in the home folder.
std::vector<std::filesystem::path> FreshFolders(const std::string& home) {
  std::vector<std::filesystem::path> folders;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(home, ec)) {
    if (entry.path().filename().string().rfind(".h4text-recovery-", 0) == 0) {
      folders.push_back(entry.path());
    }
  }
  return folders;
}

// A state folder anyone may write: the copies go to a fresh folder only the
// user may enter, the next start finds them there, and the Log says why.
TEST(CrashRecoveryPlace, AStateFolderOthersMayWriteIsLeftForAFreshPrivateOne) {
  TempDir dir;
  for (const char* folder : {"home", "state", "config", "data", "runtime"}) {
    std::filesystem::create_directories(dir.File(folder));
  }
  std::filesystem::permissions(dir.File("runtime"), std::filesystem::perms::owner_all);
  std::filesystem::permissions(dir.File("home"), std::filesystem::perms::owner_all);
  std::filesystem::permissions(dir.File("state"), std::filesystem::perms::all);
  {
    Program typing(dir, {"H4TEXT_TEST_TYPE=Words kept apart"});
    ASSERT_TRUE(typing.Started());
    ASSERT_TRUE(WaitFor(
        [&] {
          const auto fresh = FreshFolders(dir.File("home"));
          return fresh.size() == 1 && Copies(fresh.front()).size() == 1;
        },
        30))
        << "no recovery copy in a fresh folder of " << dir.File("home");
    typing.Kill();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("state/h4text/recovery")));
  const std::filesystem::path left = FreshFolders(dir.File("home")).front();
  ASSERT_TRUE(WaitFor([&] { return LocksFree(left); }, 30));

  const std::string dump = dir.File("dump.txt");
  Program next(dir, {"H4TEXT_TEST_ANSWER=yes", "H4TEXT_TEST_DUMP=" + dump});
  ASSERT_TRUE(next.Started());
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(dump); }, 30)) << "no dump";
  const std::vector<std::filesystem::path> fresh = FreshFolders(dir.File("home"));
  ASSERT_EQ(fresh.size(), 1u) << "the folder the work came from went with its copy";
  EXPECT_NE(fresh.front(), left);
  EXPECT_EQ(std::filesystem::status(fresh.front()).permissions(),
            std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadAll(dump),
            "Words kept apart\n--- Log ---\n"
            "Warning: The recovery copies are not kept in '" +
                dir.File("state/h4text/recovery") + "': others may write '" + dir.File("state") +
                "'.\n"
                "Recovered the unsaved text of the text view.\n"
                "The recovery copies go to '" +
                fresh.front().string() + "' instead, a new folder only you may enter.\n");
  next.Kill();
}

INSTANTIATE_TEST_SUITE_P(Starts, CrashRecovery,
                         testing::Values(StartCase{"OwnProcessId", false},
                                         StartCase{"PidNamespace", true}),
                         test::CaseName());

}  // namespace
}  // namespace h4
