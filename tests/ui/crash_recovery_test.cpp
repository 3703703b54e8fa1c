// The window program itself, killed after typing: the next start offers the
// text typed and puts it back. It runs on Qt's offscreen platform with a home
// and a state folder of its own. It is the tests' window program
// (h4text_test_window, never installed), whose drivers type the text and
// answer the question.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/temp_dir.h"

extern char** environ;

namespace h4 {
namespace {

using test::TempDir;

// One run of the program with `extra` added to a clean environment.
class Program {
 public:
  Program(const TempDir& dir, const std::vector<std::string>& extra) {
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
    std::string program = H4_WINDOW_PATH;
    char* argv[] = {program.data(), nullptr};
    started_ = posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) == 0;
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() { Kill(); }

  bool Started() const { return started_; }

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

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CrashRecovery, TextTypedBeforeASigkillIsRecoveredAtTheNextStart) {
  TempDir dir;
  for (const char* folder : {"home", "state", "config", "data", "runtime"}) {
    std::filesystem::create_directories(dir.File(folder));
  }
  std::filesystem::permissions(dir.File("runtime"), std::filesystem::perms::owner_all);
  const std::string folder = dir.File("state/h4text/recovery");

  std::filesystem::path left;
  {
    Program typing(dir, {"H4TEXT_TEST_TYPE=Words typed before the crash"});
    ASSERT_TRUE(typing.Started());
    ASSERT_TRUE(WaitFor([&] { return Copies(folder).size() == 1; }, 30))
        << "no recovery copy in " << folder;
    left = Copies(folder).front();
    typing.Kill();
  }
  ASSERT_EQ(Copies(folder).size(), 1u) << "the copy outlives the killed window";

  const std::string dump = dir.File("dump.txt");
  Program next(dir, {"H4TEXT_TEST_ANSWER=yes", "H4TEXT_TEST_DUMP=" + dump});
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

}  // namespace
}  // namespace h4
