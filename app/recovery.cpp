/*
 * Keeps a window's unsaved text and image changes in a file that outlives a crash, and offers them
 * to a later window. Write turns the work into bytes and puts them in the window's own copy while
 * its lock is held. At start, OfferLeftCopy scans the folder for copies whose locks are free,
 * keeps the newest one locked and asks the user; after a Yes the claim stays until the caller ends
 * it, with RestoreRecoveredImage there to put the image back. The locks tell a running window's
 * copy from one left behind, so copies are written and claimed only under them.
 */
#include "app/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <span>

namespace h4 {

namespace {

// ParseRecoveryCopy wants exactly this line first, so changing it makes copies already on disk
// unreadable.
constexpr char kFormatLine[] = "h4text recovery 1\n";
constexpr char kCopySuffix[] = ".h4recovery";
// Comes after the copy's whole name, so a lock file does not end in kCopySuffix and ClaimLeftCopy
// passes over it.
constexpr char kLockSuffix[] = ".lock";

// The value "a.nes" becomes "rom 5\na.nes\n": a reader counts bytes instead of looking for an end,
// so a path may hold a line feed.
void PutField(std::string& out, const char* name, std::string_view value) {
  out += name;
  out += ' ';
  out += std::to_string(value.size());
  out += '\n';
  out += value;
  out += '\n';
}

std::string Utf16Le(const std::u16string& text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// Reads the fields of a copy in their order; any mismatch fails for good.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : rest_(bytes) {}

  // A mismatch clears ok_, after which no call takes anything more, so a copy that went wrong once
  // cannot be read on by chance.
  bool Literal(std::string_view text) {
    if (!ok_ || rest_.substr(0, text.size()) != text) return ok_ = false;
    rest_.remove_prefix(text.size());
    return true;
  }

  // Takes `text` when it comes next; a mismatch is no failure.
  bool Maybe(std::string_view text) {
    if (!ok_ || rest_.substr(0, text.size()) != text) return false;
    rest_.remove_prefix(text.size());
    return true;
  }

  // "name value\n" with a decimal value.
  std::optional<std::int64_t> Number(std::string_view name) {
    if (!Literal(name) || !Literal(" ")) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
    if (error != std::errc() || end == rest_.data()) {
      ok_ = false;
      return std::nullopt;
    }
    rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
    if (!Literal("\n")) return std::nullopt;
    return value;
  }

  // "name length\n" + length bytes + "\n".
  std::optional<std::string_view> Field(std::string_view name) {
    const std::optional<std::int64_t> length = Number(name);
    // The length comes from the file: a negative one is ruled out before the cast to unsigned, and
    // one beyond the bytes left is refused, as in a copy cut short.
    if (!length || *length < 0 || static_cast<std::uint64_t>(*length) > rest_.size()) {
      ok_ = false;
      return std::nullopt;
    }
    const std::string_view value = rest_.substr(0, static_cast<std::size_t>(*length));
    rest_.remove_prefix(value.size());
    if (!Literal("\n")) return std::nullopt;
    return value;
  }

  bool AtEnd() const { return ok_ && rest_.empty(); }

 private:
  std::string_view rest_;
  bool ok_ = true;
};

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

// Opens (making it when missing) and locks `path` without waiting; -1 when
// another holds the lock or the file cannot be opened.
int TryLock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // flock ties the lock to this open file, so two windows of one process exclude each other too.
  // Closing fd gives the lock up.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char buffer[64 * 1024];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return bytes;
}

// Makes `folder` and the folders above it; the last one only the user may
// enter. 0 or the errno value of the step that failed.
int MakeFolder(const std::string& folder) {
  // For "/a/b" this makes "/a" with 0755, then "/a/b" with 0700. Starting at 1 skips the root; a
  // folder that already exists counts as made and keeps its mode.
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), at == folder.size() ? 0700 : 0755) != 0 && errno != EEXIST) {
      return errno;
    }
  }
  return 0;
}

// Numbers the windows of this process, which share a process id, so that their copies get
// different names.
std::atomic<int> windowsInProcess{0};

}  // namespace

std::string FormatRecoveryCopy(const RecoveryCopy& copy) {
  std::string out = kFormatLine;
  out += "saved " + std::to_string(copy.SavedAt) + "\n";
  PutField(out, "rom", copy.RomPath);
  PutField(out, "table", copy.TablePath);
  PutField(out, "textpath", copy.TextPath);
  out += copy.Encoding == TextEncoding::kUtf8 ? "encoding utf8\n" : "encoding latin1\n";
  out += copy.TextModified ? "textmodified 1\n" : "textmodified 0\n";
  PutField(out, "text", Utf16Le(copy.Text));
  if (copy.RomData) {
    PutField(out, "image",
             std::string_view(reinterpret_cast<const char*>(copy.RomData->data()),
                              copy.RomData->size()));
  } else {
    out += "noimage\n";
  }
  out += "end\n";
  return out;
}

std::optional<RecoveryCopy> ParseRecoveryCopy(std::string_view bytes) {
  FieldReader read(bytes);
  RecoveryCopy copy;
  if (!read.Literal(kFormatLine)) return std::nullopt;
  const std::optional<std::int64_t> saved = read.Number("saved");
  if (!saved) return std::nullopt;
  copy.SavedAt = *saved;
  for (auto [name, field] : {std::pair{"rom", &copy.RomPath}, std::pair{"table", &copy.TablePath},
                             std::pair{"textpath", &copy.TextPath}}) {
    const std::optional<std::string_view> value = read.Field(name);
    if (!value) return std::nullopt;
    *field = std::string(*value);
  }
  // Maybe tries the first form without failing the reader; Literal on the second makes anything
  // else an error. Latin-1 is already the default.
  if (read.Maybe("encoding utf8\n")) {
    copy.Encoding = TextEncoding::kUtf8;
  } else if (!read.Literal("encoding latin1\n")) {
    return std::nullopt;
  }
  if (read.Maybe("textmodified 1\n")) {
    copy.TextModified = true;
  } else if (!read.Literal("textmodified 0\n")) {
    return std::nullopt;
  }
  const std::optional<std::string_view> text = read.Field("text");
  if (!text || text->size() % 2 != 0) return std::nullopt;
  copy.Text.reserve(text->size() / 2);
  for (std::size_t i = 0; i < text->size(); i += 2) {
    // Without the casts to unsigned char, a byte such as 0xE9 could widen to 0xFFE9 where char is
    // signed. The bytes 41 00 give 0x0041.
    copy.Text.push_back(static_cast<char16_t>(static_cast<unsigned char>((*text)[i]) |
                                              static_cast<unsigned char>((*text)[i + 1]) << 8));
  }
  if (!read.Maybe("noimage\n")) {
    const std::optional<std::string_view> image = read.Field("image");
    if (!image) return std::nullopt;
    copy.RomData.emplace(image->begin(), image->end());
  }
  if (!read.Literal("end\n") || !read.AtEnd()) return std::nullopt;
  return copy;
}

std::string RecoveryQuestion(const RecoveryCopy& copy) {
  const std::time_t when = static_cast<std::time_t>(copy.SavedAt);
  std::tm local{};
  char text[64] = "an unknown time";
  // The time read from a copy may be any 64-bit number; when it cannot be turned into a date, the
  // words above stay.
  if (localtime_r(&when, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  }
  return "Unsaved work from " + std::string(text) + " was found. Recover it?";
}

// The folder "/s/" in process 70 gives "/s/window-70-0.h4recovery" for its first window. Nothing
// is made on disk yet.
RecoveryStore::RecoveryStore(std::string folder) : folder_(std::move(folder)) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  copyPath_ = folder_ + "/window-" + std::to_string(::getpid()) + "-" +
              std::to_string(windowsInProcess.fetch_add(1)) + kCopySuffix;
}

RecoveryStore::~RecoveryStore() {
  ReleaseClaimed();
  if (ownLock_ >= 0) {
    // With no copy left, its lock file has nothing to guard.
    struct stat st {};
    // Unlinked before the close, while the lock is still held.
    if (::stat(copyPath_.c_str(), &st) != 0) ::unlink((copyPath_ + kLockSuffix).c_str());
    ::close(ownLock_);
  }
}

bool RecoveryStore::LockOwn() {
  if (ownLock_ >= 0) return true;
  if (MakeFolder(folder_) != 0) return false;
  ownLock_ = TryLock(copyPath_ + kLockSuffix);
  return ownLock_ >= 0;
}

ReplaceResult RecoveryStore::Write(const RecoveryCopy& copy) {
  if (const int error = MakeFolder(folder_); error != 0) {
    return {ReplaceStatus::kCannotOpen, error, {}};
  }
  // The lock comes before the copy, or another window could find the new copy unlocked and claim
  // it.
  if (!LockOwn()) return {ReplaceStatus::kCannotOpen, errno != 0 ? errno : EAGAIN, {}};
  const std::string bytes = FormatRecoveryCopy(copy);
  return ReplaceFileContent(
      copyPath_, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void RecoveryStore::Remove() { ::unlink(copyPath_.c_str()); }

// Each copy is locked before it is read. With saved times 100, 300 and 200 met in that order, 100
// is claimed, 300 takes its place and frees its lock, and 200 is let go at once; of equal times
// the first one met stays.
std::optional<RecoveryCopy> RecoveryStore::ClaimLeftCopy() {
  ReleaseClaimed();
  DIR* dir = ::opendir(folder_.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<RecoveryCopy> newest;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.' || !EndsWith(name, kCopySuffix)) continue;
    const std::string path = folder_ + "/" + name;
    if (path == copyPath_) continue;
    // Makes the lock file when it is missing, so a copy without one can still be claimed.
    const int lock = TryLock(path + kLockSuffix);
    if (lock < 0) continue;  // its window is running
    std::optional<std::string> bytes = ReadFile(path);
    std::optional<RecoveryCopy> copy =
        bytes ? ParseRecoveryCopy(*bytes) : std::optional<RecoveryCopy>();
    if (!copy || (newest && copy->SavedAt <= newest->SavedAt)) {
      ::close(lock);
      continue;
    }
    ReleaseClaimed();
    newest = std::move(copy);
    claimedPath_ = path;
    claimedLock_ = lock;
  }
  ::closedir(dir);
  return newest;
}

// The copy goes first and the lock last: with the lock file gone earlier, another window could
// make a new one and claim the copy.
void RecoveryStore::DeleteClaimed() {
  if (claimedLock_ < 0) return;
  ::unlink(claimedPath_.c_str());
  ::unlink((claimedPath_ + kLockSuffix).c_str());
  ReleaseClaimed();
}

void RecoveryStore::ReleaseClaimed() {
  if (claimedLock_ >= 0) ::close(claimedLock_);
  claimedLock_ = -1;
  claimedPath_.clear();
}

RecoveryOffer OfferLeftCopy(RecoveryStore& store, WindowLayer& window, RecoveryCopy& copy) {
  std::optional<RecoveryCopy> left = store.ClaimLeftCopy();
  if (!left) return RecoveryOffer::kNone;
  switch (window.AskYesNo(RecoveryQuestion(*left), kRecoveryCaption, EscapeAnswers::kCancelled)) {
    case YesNoAnswer::kYes:
      copy = std::move(*left);
      return RecoveryOffer::kRecover;
    case YesNoAnswer::kNo:
      store.DeleteClaimed();
      return RecoveryOffer::kDeleted;
    case YesNoAnswer::kCancelled:
      break;
  }
  // Only Escape gets here; a Yes keeps the claim, so the copy is still on disk if the caller fails
  // to put the work back.
  store.ReleaseClaimed();
  return RecoveryOffer::kKept;
}

bool RestoreRecoveredImage(RomImage& rom, WindowLayer& window, const RecoveryCopy& copy) {
  if (!copy.RomData) return true;
  const std::string failed =
      "Error: The unsaved changes of '" + copy.RomPath + "' could not be put back.";
  if (!IsRomLoaded(rom) || rom.RomPath != copy.RomPath) {
    window.AppendLog(failed);
    window.AppendLog("       The ROM file could not be opened.");
    return false;
  }
  std::vector<std::uint8_t>& data = rom.Buffers->RomData;
  if (data.size() != copy.RomData->size()) {
    window.AppendLog(failed);
    window.AppendLog("       The ROM file is no longer of the same size.");
    return false;
  }
  // Has to run before the assignment below, while data still holds the bytes loaded from the file.
  rom.Buffers->Loaded.KeepBefore(data, 0, data.size());
  data = *copy.RomData;
  rom.RomModified = true;
  window.AppendLog("Recovered the unsaved changes of '" + copy.RomPath + "'.");
  return true;
}

}  // namespace h4
