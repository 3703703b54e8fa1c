// The folder of the recovery copies: a copy is offered only when the window
// that wrote it is gone (its lock, never its process id, says so), the
// copies are the user's alone, and a state folder that is not is never
// used.

#include "app/recovery_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "recovery_support.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::ReadAllText;
using test::RecoveryStoreTest;
using Lines = std::vector<std::string>;

// Once it has written, a store holds its copy's lock for as long as it lives, and the lock counts
// between stores of one process too. Three stores can therefore play three windows, and one copy
// goes through its states: held by its writer, left behind, claimed, let go, claimed again,
// deleted.
TEST_F(RecoveryStoreTest, ACopyOfARunningWindowIsNeverOfferedOneLeftBehindIs) {
  // The optional lets the test end this window at a chosen line: reset() runs the destructor,
  // which gives up the lock but leaves the copy in the folder.
  std::optional<RecoveryStore> left(std::in_place, Folder());
  ASSERT_TRUE(left->Write(Copy(10, u"left")).Ok());
  struct stat st {};
  ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "only the user may enter the folder";

  RecoveryStore other(Folder());
  EXPECT_FALSE(other.ClaimLeftCopy().has_value()) << "its window still runs";

  left.reset();  // the window went without closing
  const std::optional<RecoveryCopy> found = other.ClaimLeftCopy();
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->Text == u"left");

  // A claim shuts out other stores just as a running window does, so two windows that start
  // together do not both offer the same work.
  RecoveryStore third(Folder());
  EXPECT_FALSE(third.ClaimLeftCopy().has_value()) << "claimed by the window offering it";
  other.ReleaseClaimed();
  EXPECT_TRUE(third.ClaimLeftCopy().has_value()) << "let go, it is offered again";
  third.DeleteClaimed();
  EXPECT_EQ(CopiesInFolder(), 0u);
  EXPECT_FALSE(RecoveryStore(Folder()).ClaimLeftCopy().has_value());
}

// The copies are written in the order 100, 300, 200. The newest is neither the first nor the last
// one made, so picking 300 has to come from SavedAt.
TEST_F(RecoveryStoreTest, TheNewestLeftCopyIsOfferedAndABrokenOneIsKeptAside) {
  for (auto [when, text] :
       {std::pair{100, u"older"}, std::pair{300, u"newest"}, std::pair{200, u"middle"}}) {
    // The store lives for one turn of the loop. Its end leaves the copy unheld, and the next turn
    // gets a copy of its own instead of rewriting this one.
    RecoveryStore store(Folder());
    ASSERT_TRUE(store.Write(Copy(when, text)).Ok());
  }
  // The content stops inside the saved field and cannot be parsed, but the extension is that of a
  // copy, so the claim below comes across it.
  test::WriteFileText(Folder() + "/window-1-1.h4recovery", "h4text recovery 2\nsaved");
  RecoveryStore store(Folder());
  const std::optional<RecoveryCopy> found = store.ClaimLeftCopy();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->SavedAt, 300);
  store.DeleteClaimed();
  // Four files had the extension of a copy. Deleting the claimed one and renaming the broken one
  // to .broken takes away two: 4 - 2 = 2.
  EXPECT_EQ(CopiesInFolder(), 2u) << "the two older ones stay";
  EXPECT_TRUE(std::filesystem::exists(Folder() + "/window-1-1.broken"))
      << "the broken one is kept aside, out of the next start's way";
}

TEST_F(RecoveryStoreTest, RemoveDropsTheOwnCopyAndAFolderThatCannotBeMadeFails) {
  RecoveryStore store(Folder());
  ASSERT_TRUE(store.Write(Copy(1, u"a")).Ok());
  ASSERT_TRUE(store.Write(Copy(2, u"b")).Ok()) << "rewritten in place of the first";
  EXPECT_EQ(CopiesInFolder(), 1u);
  // Remove drops the copy this store wrote itself, while DeleteClaimed drops one taken over from
  // another window.
  store.Remove();
  EXPECT_EQ(CopiesInFolder(), 0u);

  // A plain file stands where a parent folder is needed, so file/recovery cannot be made. The
  // constructor does not report this; Write does, with a status and the system's own text for the
  // error.
  test::WriteFileText(dir_.File("file"), "x");
  RecoveryStore blocked(dir_.File("file/recovery"));
  const ReplaceResult result = blocked.Write(Copy(1, u"a"));
  EXPECT_EQ(result.status, ReplaceStatus::kCannotOpen);
  EXPECT_EQ(result.Reason(), "Not a directory");
}
// --- Who owns a copy, and its folder ------------------------------------------------

// A window whose process id repeats (a PID namespace, a new boot) meets the
// copy a window of the same id left. Its own copy's name is the one a
// window of this process would have taken; the copy there is offered, and
// written over by nobody.
TEST_F(RecoveryStoreTest, ACopyAtTheNameThisWindowWouldTakeIsOfferedAndNeverWrittenOver) {
  // Nothing has been written yet, so the folder for the planted copy has to be made by hand.
  std::filesystem::create_directories(Folder());
  RecoveryStore store(Folder());
  // Before the first Write this name is a proposal. Write moves to another name when it finds this
  // one taken, so the path has to be asked for again afterwards.
  const std::string name = store.CopyPath();
  test::WriteFileText(name, FormatRecoveryCopy(Copy(50, u"before the crash")));

  ASSERT_TRUE(store.Write(Copy(60, u"this window")).Ok());
  EXPECT_NE(store.CopyPath(), name);
  EXPECT_EQ(ParseRecoveryCopy(ReadAllText(name))->Text, u"before the crash");

  // The store's own copy is the newer one (60 against 50), yet the planted one is returned: a copy
  // held by a living store is not up for claiming, even by that store.
  const std::optional<RecoveryCopy> copy = store.ClaimLeftCopy();
  ASSERT_TRUE(copy.has_value());
  EXPECT_TRUE(copy->Text == u"before the crash");
  EXPECT_EQ(store.ClaimedPath(), name);
  store.DeleteClaimed();
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_EQ(ParseRecoveryCopy(ReadAllText(store.CopyPath()))->Text, u"this window");
}

// Both stores run in one process, so a name made from the process id alone would be the same for
// the two.
TEST_F(RecoveryStoreTest, EachWindowsNameIsItsOwnAndRandom) {
  RecoveryStore a(Folder());
  RecoveryStore b(Folder());
  ASSERT_TRUE(a.Write(Copy(1, u"a")).Ok());
  ASSERT_TRUE(b.Write(Copy(1, u"b")).Ok());
  EXPECT_NE(a.CopyPath(), b.CopyPath());
  const std::string pid = std::to_string(::getpid());
  for (const RecoveryStore* store : {&a, &b}) {
    const std::string name = std::filesystem::path(store->CopyPath()).filename();
    EXPECT_EQ(name.find(pid), std::string::npos) << name;
    // The sum is 7 + 16 + 11 = 34 characters, with 16 for the random part.
    EXPECT_EQ(name.size(), std::string("window-").size() + 16 + std::string(".h4recovery").size());
  }
}

struct ModeCase {
  const char* name;
  int folderMode;  // of a folder that exists already; -1: none
};

// GoogleTest finds this overload by argument-dependent lookup and names the row in its messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const ModeCase& row, std::ostream* out) { *out << row.name; }

// RecoveryStoreTest is a testing::Test already, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class RecoveryModeTest : public RecoveryStoreTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(RecoveryModeTest, CopiesAre0600InA0700FolderWhateverTheUmask) {
  if (GetParam().folderMode >= 0) {
    std::filesystem::create_directories(Folder());
    // chmod sets exactly these bits, whereas a mode given when a folder is made is cut down by the
    // umask.
    ASSERT_EQ(::chmod(Folder().c_str(), static_cast<mode_t>(GetParam().folderMode)), 0);
  }
  // With a umask of 0 the system takes no permission bits away, so the narrow modes below must
  // come from the store itself. The local variable hides the function, hence the `::` on the
  // calls.
  const mode_t umask = ::umask(0);
  RecoveryStore store(Folder());
  const ReplaceResult written = store.Write(Copy(1, u"secret"));
  ::umask(umask);
  // The old umask is back before this line because a failing ASSERT leaves the test at once, and
  // later tests in the process would otherwise run with 0.
  ASSERT_TRUE(written.Ok()) << written.Reason();
  struct stat st {};
  ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // lstat looks at the name itself, so a link would fail S_ISREG. The mask 07777 takes in the
  // setuid, setgid and sticky bits as well.
  for (const std::string& file : {store.CopyPath(), store.CopyPath() + ".lock"}) {
    ASSERT_EQ(::lstat(file.c_str(), &st), 0) << file;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, RecoveryModeTest,
                         testing::Values(ModeCase{"Made", -1}, ModeCase{"Open0755", 0755},
                                         ModeCase{"Open0777", 0777}),
                         test::CaseName());

// Links planted at the names the window's copy and lock will take, at a left
// copy's lock, and at a left copy: none is followed, the file they name is
// neither written nor made.
TEST_F(RecoveryStoreTest, LinksAtACopysOrALocksNameAreNeverFollowed) {
  std::filesystem::create_directories(Folder());
  const std::string notes = dir_.File("notes.txt");
  test::WriteFileText(notes, "mine");
  ASSERT_EQ(::chmod(notes.c_str(), 0600), 0);
  const std::string missing = dir_.File("made.txt");

  RecoveryStore store(Folder());
  // The name is read before Write so that the links can be planted just where the store means to
  // go.
  const std::string copy = store.CopyPath();
  std::filesystem::create_symlink(notes, copy);
  std::filesystem::create_symlink(missing, copy + ".lock");
  std::filesystem::create_symlink(missing, copy + ".tmp");
  // A left copy whose lock is a link.
  const std::string left = Folder() + "/window-left.h4recovery";
  test::WriteFileText(left, FormatRecoveryCopy(Copy(5, u"left")));
  std::filesystem::create_symlink(missing, left + ".lock");

  ASSERT_TRUE(store.Write(Copy(1, u"work")).Ok());
  EXPECT_NE(store.CopyPath(), copy);
  // Three entries now bear a copy's extension: the store's own copy, which is held, the planted
  // link, and window-left, whose lock is a link. None of them may be claimed.
  EXPECT_TRUE(store.ClaimLeftCopies().empty())
      << "a copy whose lock is a link is nobody's to offer";
  {
    RecoveryStore other(Folder());
    ASSERT_TRUE(other.Write(Copy(2, u"more")).Ok());
  }

  EXPECT_EQ(ReadAllText(notes), "mine");
  struct stat st {};
  ASSERT_EQ(::stat(notes.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(missing));
  // is_symlink asks about the link itself, so it holds although the target does not exist. The
  // planted lock link was left in place, not replaced by a real lock.
  EXPECT_TRUE(std::filesystem::is_symlink(copy + ".lock"));
}

// --- A state folder that is not the user's alone -----------------------------------------

struct PlaceCase {
  const char* name;
  // Makes the state folder (`state`) as the case has it; the copies' folder
  // lies in it at h4text/recovery.
  void (*make)(const std::string& state);
  const char* why;  // "@" stands for the state folder; nullptr: it is used
  bool needsRoot;
};

void PrintTo(const PlaceCase& row, std::ostream* out) { *out << row.name; }

class RecoveryPlaceTest : public RecoveryStoreTest, public testing::WithParamInterface<PlaceCase> {
 protected:
  // In order: the folder wanted for the copies, the state folder above it, and the home folder in
  // which a fresh folder is made when the wanted one is refused.
  RecoveryPlace Place() const {
    return {dir_.File("state/h4text/recovery"), dir_.File("state"), dir_.File("home")};
  }
};

TEST_P(RecoveryPlaceTest, ItIsUsedOnlyWhenItIsTheUsersAloneElseAFreshFolderIs) {
  const PlaceCase& c = GetParam();
  if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs another user's folder";
  std::filesystem::create_directories(dir_.File("home"));
  ASSERT_EQ(::chmod(dir_.File("home").c_str(), 0700), 0);
  c.make(dir_.File("state"));

  std::string written;
  {
    // The inner block is the first run of the program. Its end releases the lock, without which
    // the store named `next` could not claim the copy.
    RecoveryStore store(Place());
    ASSERT_TRUE(store.Write(Copy(7, u"typed")).Ok());
    written = store.CopyPath();
    // This stays empty when the wanted folder is used, so the comparison further down also demands
    // that nothing is said in that case.
    Lines expected;
    if (c.why == nullptr) {
      EXPECT_EQ(store.Folder(), Place().Folder);
    } else {
      // rfind with position 0 matches at the start alone, so it serves as a test for a prefix.
      // What follows the prefix is the store's choice.
      EXPECT_EQ(store.Folder().rfind(dir_.File("home/.h4text-recovery-"), 0), 0u) << store.Folder();
      std::string why = c.why;
      why.replace(why.find('@'), 1, dir_.File("state"));
      expected = {
          "Warning: The recovery copies are not kept in '" + Place().Folder + "': " + why + ".",
          "       They go to '" + store.Folder() + "' instead, a new folder only you may enter."};
      struct stat st {};
      ASSERT_EQ(::lstat(store.Folder().c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    EXPECT_EQ(store.TakeFolderLines(), expected);
    EXPECT_TRUE(store.TakeFolderLines().empty()) << "said once";
    EXPECT_EQ(store.CopyPath().rfind(store.Folder() + "/", 0), 0u);
  }
  // The next start finds it where it went, and nothing stays once it is gone.
  RecoveryStore next(Place());
  const std::optional<RecoveryCopy> found = next.ClaimLeftCopy();
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->Text == u"typed");
  EXPECT_EQ(next.ClaimedPath(), written);
  next.DeleteClaimed();
  // Deleting the last copy also removes the fresh folder, so refused starts do not pile up folders
  // in the user's home.
  if (c.why != nullptr) {
    EXPECT_TRUE(std::filesystem::is_empty(dir_.File("home"))) << "the fresh folder went too";
    EXPECT_FALSE(std::filesystem::exists(Place().Folder + "/" +
                                         std::filesystem::path(written).filename().string()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, RecoveryPlaceTest,
    testing::Values(PlaceCase{"TheUsers",
                              [](const std::string& state) {
                                std::filesystem::create_directories(state);
                                ::chmod(state.c_str(), 0755);
                              },
                              nullptr, false},
                    PlaceCase{"Missing", [](const std::string&) {}, nullptr, false},
                    PlaceCase{"OthersMayWrite",
                              [](const std::string& state) {
                                std::filesystem::create_directories(state);
                                ::chmod(state.c_str(), 0777);
                              },
                              "others may write '@'", false},
                    PlaceCase{"InsideOthersMayWrite",
                              [](const std::string& state) {
                                // Here the state folder is not the problem but a folder between it
                                // and the copies. Write permission for the group, 0775, is enough
                                // for a refusal.
                                std::filesystem::create_directories(state + "/h4text");
                                ::chmod((state + "/h4text").c_str(), 0775);
                              },
                              "others may write '@/h4text'", false},
                    PlaceCase{"ALinkInside",
                              [](const std::string& state) {
                                std::filesystem::create_directories(state);
                                std::filesystem::create_directories(state + "-elsewhere");
                                std::filesystem::create_symlink(state + "-elsewhere",
                                                                state + "/h4text");
                              },
                              "'@/h4text' is a symbolic link", false},
                    PlaceCase{"AnotherUsers",
                              [](const std::string& state) {
                                std::filesystem::create_directories(state);
                                ::chmod(state.c_str(), 0755);
                                // Giving a folder to another user takes root, which is why this
                                // row sets needsRoot. ADD_FAILURE records the failure and lets the
                                // test go on.
                                if (::chown(state.c_str(), 4321, 4321) != 0)
                                  ADD_FAILURE() << "chown";
                              },
                              "'@' belongs to another user", true}),
    test::CaseName());

TEST_F(RecoveryStoreTest, WithNowhereElseToGoTheWriteFailsAndTheFolderIsSaid) {
  std::filesystem::create_directories(dir_.File("state"));
  ASSERT_EQ(::chmod(dir_.File("state").c_str(), 0777), 0);
  // The place has no home folder, so there is nowhere to make a fresh one. The warning then has
  // one line, without the one that tells where the copies go.
  RecoveryStore store(RecoveryPlace{dir_.File("state/recovery"), dir_.File("state"), {}});
  const ReplaceResult result = store.Write(Copy(1, u"a"));
  EXPECT_EQ(result.status, ReplaceStatus::kCannotOpen);
  EXPECT_EQ(store.TakeFolderLines(),
            Lines{"Warning: The recovery copies are not kept in '" + dir_.File("state/recovery") +
                  "': others may write '" + dir_.File("state") + "'."});
  // A refused place is left as it was: the copies' folder is not made in it first and given up
  // later.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("state/recovery")));
}
}  // namespace
}  // namespace h4
