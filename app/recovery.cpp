/*
 * Keeps a window's unsaved work in a copy on disk and offers it again at a later start.
 * RecoveryStore::Write opens the folder, takes a name by locking a lock file, formats the copy and
 * renames a finished piece over the old one. A later start claims the copies whose lock is free,
 * parses them, sets broken ones aside and asks the user; RestoreRecoveredImage then puts the
 * image's changes back. The lock decides who owns a copy, so it is held from the first write, or
 * from the claim, until the copy is given up.
 */
#include "app/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/crc32.h"
#include "common/file_system.h"
#include "common/reason_line.h"

namespace h4 {

namespace {

// The start shared by the format lines. Parse uses it to tell a copy in an unknown format, or one
// cut within its first line, from a file that is no copy at all.
constexpr std::string_view kFormatName = "h4text recovery ";
constexpr char kFormatLine[] = "h4text recovery 2\n";
// The first version kept the whole image; its fields up to the text are
// those of this one. Its image is read as one change whose replaced bytes
// are not known, so that putting it back asks when the file differs.
constexpr char kFirstFormatLine[] = "h4text recovery 1\n";
// The lock file and the unfinished piece add their own suffix after this one, so neither name ends
// in it and ClaimIn does not take them for copies.
constexpr char kCopySuffix[] = ".h4recovery";
constexpr char kLockSuffix[] = ".lock";
constexpr char kPieceSuffix[] = ".tmp";
constexpr char kAsideSuffix[] = ".broken";
constexpr char kFreshPrefix[] = ".h4text-recovery-";
// Unchanged bytes between two changed ones that go with one change rather
// than start another: each change costs a line of its own.
constexpr std::size_t kJoinGap = 8;

// --- The format ----------------------------------------------------------------

void PutField(std::string& out, const char* name, std::string_view value) {
  // The length stands before the bytes, so a value may hold line ends or anything else without
  // escaping: the path "a b" under "rom" is written as "rom 3", a line end, "a b" and a line end.
  out += name;
  out += ' ';
  out += std::to_string(value.size());
  out += '\n';
  out += value;
  out += '\n';
}

std::string_view AsChars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string Utf16Le(const std::u16string& text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t c : text) {
    // Low byte first, whatever the machine's own order: U+0041 gives 41 00, U+3042 gives 42 30.
    // ReadFirstFields joins them the same way.
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

std::string Hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// Reads the fields of a copy in their order; the first mismatch ends it for
// good, and says where and whether the bytes simply ran out.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : all_(bytes), rest_(bytes) {}

  bool Literal(std::string_view text) {
    if (!ok_) return false;
    if (rest_.substr(0, text.size()) != text) {
      // When what is left is the beginning of what was expected, the file ends too early: "rom"
      // left where "romsize" is due is cut, "rum" is not.
      const bool prefix = text.substr(0, rest_.size()) == rest_;
      return Fail(prefix && rest_.size() < text.size());
    }
    rest_.remove_prefix(text.size());
    return true;
  }

  // Takes `text` when it comes next; a mismatch is no failure.
  bool Maybe(std::string_view text) {
    if (!ok_ || rest_.substr(0, text.size()) != text) return false;
    rest_.remove_prefix(text.size());
    return true;
  }

  // A decimal number ended by `end`.
  std::optional<std::uint64_t> Decimal(char end) {
    if (!ok_) return std::nullopt;
    std::uint64_t value = 0;
    // from_chars takes no sign and no leading blank, and a number beyond 64 bits is an error, so
    // all of these fail here as bytes that do not belong.
    const auto [stop, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
    if (error != std::errc() || stop == rest_.data()) {
      Fail(rest_.empty());
      return std::nullopt;
    }
    rest_.remove_prefix(static_cast<std::size_t>(stop - rest_.data()));
    if (!Literal(std::string_view(&end, 1))) return std::nullopt;
    return value;
  }

  // "name value\n" with a decimal value.
  std::optional<std::uint64_t> Number(std::string_view name) {
    if (!Literal(name) || !Literal(" ")) return std::nullopt;
    return Decimal('\n');
  }

  // `length` bytes.
  std::optional<std::string_view> Bytes(std::uint64_t length) {
    if (!ok_) return std::nullopt;
    // Tested before the cast and the cut, so a damaged, far too large length is reported as a file
    // cut short.
    if (length > rest_.size()) {
      Fail(true);
      return std::nullopt;
    }
    const std::string_view value = rest_.substr(0, static_cast<std::size_t>(length));
    rest_.remove_prefix(value.size());
    return value;
  }

  // "name length\n" + length bytes + "\n".
  std::optional<std::string_view> Field(std::string_view name) {
    const std::optional<std::uint64_t> length = Number(name);
    if (!length) return std::nullopt;
    const std::optional<std::string_view> value = Bytes(*length);
    if (!value || !Literal("\n")) return std::nullopt;
    return value;
  }

  // Fails at the current place; `cut` when the bytes ran out there.
  bool Fail(bool cut) {
    // Only the first failure is recorded. Later reads return at once, so callers may chain several
    // and test once at the end.
    if (ok_) {
      ok_ = false;
      cut_ = cut;
      at_ = all_.size() - rest_.size();
    }
    return false;
  }

  bool Ok() const { return ok_; }
  std::size_t Offset() const { return ok_ ? all_.size() - rest_.size() : at_; }
  std::string_view Rest() const { return rest_; }

  // What went wrong, as the Log says it.
  std::string Fault() const {
    if (all_.empty()) return "it is empty";
    if (cut_) return "it is cut short after " + std::to_string(all_.size()) + " bytes";
    return "it holds bytes that do not belong there at byte " + std::to_string(at_);
  }

 private:
  std::string_view all_;
  std::string_view rest_;
  bool ok_ = true;
  bool cut_ = false;
  std::size_t at_ = 0;
};

// Reads the fields before the image's: everything but RomChanges. Sets
// HasText once the text is read whole.
void ReadFirstFields(FieldReader& read, RecoveryCopyPart& part) {
  // The order here is the order FormatRecoveryCopy writes. What was filled in before a failure
  // stays in part.Copy, and only HasText tells whether the text can be used.
  RecoveryCopy& copy = part.Copy;
  const std::optional<std::uint64_t> saved = read.Number("saved");
  if (!saved) return;
  copy.SavedAt = static_cast<std::int64_t>(*saved);
  for (auto [name, field] : {std::pair{"rom", &copy.RomPath}, std::pair{"table", &copy.TablePath},
                             std::pair{"textpath", &copy.TextPath}}) {
    const std::optional<std::string_view> value = read.Field(name);
    if (!value) return;
    *field = std::string(*value);
  }
  if (read.Maybe("encoding utf8\n")) {
    copy.Encoding = TextEncoding::kUtf8;
  } else if (!read.Literal("encoding latin1\n")) {
    return;
  }
  if (read.Maybe("textmodified 1\n")) {
    copy.TextModified = true;
  } else if (!read.Literal("textmodified 0\n")) {
    return;
  }
  const std::optional<std::string_view> text = read.Field("text");
  if (!text) return;
  // Two bytes make one unit, so an odd length cannot be UTF-16 text. The bytes were all there, so
  // this is not reported as a cut.
  if (text->size() % 2 != 0) {
    read.Fail(false);
    return;
  }
  copy.Text.reserve(text->size() / 2);
  for (std::size_t i = 0; i < text->size(); i += 2) {
    // The cast to unsigned char keeps bytes from 0x80 up from being extended with their sign, and
    // the shift is done before the OR: 42 30 gives 0x42 | 0x3000 = 0x3042.
    copy.Text.push_back(static_cast<char16_t>(static_cast<unsigned char>((*text)[i]) |
                                              static_cast<unsigned char>((*text)[i + 1]) << 8));
  }
  part.HasText = true;
}

// The image's fields: "noimage", or "romsize N" and its changes, then
// "changes end".
std::optional<ImageChanges> ReadImageFields(FieldReader& read, bool& none) {
  none = read.Maybe("noimage\n");
  if (none) return std::nullopt;
  const std::optional<std::uint64_t> size = read.Number("romsize");
  if (!size) return std::nullopt;
  ImageChanges changes;
  changes.RomSize = *size;
  std::uint64_t next = 0;  // the first offset the next change may take
  while (read.Ok() && !read.Maybe("changes end\n")) {
    const bool known = read.Maybe("change ");
    if (!known && !read.Literal("changeafter ")) return std::nullopt;
    const std::optional<std::uint64_t> offset = read.Decimal(' ');
    const std::optional<std::uint64_t> length = read.Decimal('\n');
    if (!offset || !length) return std::nullopt;
    // Changes must be non-empty, in ascending order, without overlap and within the image; one may
    // start right where the last ended. Subtracting instead of adding avoids overflow: with
    // romsize 100, offset 96 allows a length of 100 - 96 = 4, and 5 is refused.
    if (*length == 0 || *offset < next || *offset > changes.RomSize ||
        *length > changes.RomSize - *offset) {
      read.Fail(false);
      return std::nullopt;
    }
    ImageChange change;
    change.Offset = *offset;
    // For "changeafter" Before stays empty; that is the mark of unknown replaced bytes which
    // FormatRecoveryCopy and RestoreRecoveredImage test.
    if (known) {
      const std::optional<std::string_view> before = read.Bytes(*length);
      if (!before) return std::nullopt;
      change.Before.assign(before->begin(), before->end());
    }
    const std::optional<std::string_view> after = read.Bytes(*length);
    if (!after || !read.Literal("\n")) return std::nullopt;
    change.After.assign(after->begin(), after->end());
    next = *offset + *length;
    changes.Changes.push_back(std::move(change));
  }
  if (!read.Ok()) return std::nullopt;
  return changes;
}

// Parses a copy; `whole` is set when nothing is wrong with it.
RecoveryCopyPart Parse(std::string_view bytes, std::optional<ImageChanges>& image, bool& whole) {
  // The part is filled as far as reading gets. `image` may be set even when a later fault leaves
  // `whole` false, so it counts only together with `whole`.
  RecoveryCopyPart part;
  whole = false;
  FieldReader read(bytes);
  const bool first = read.Maybe(kFirstFormatLine);
  if (!first && !read.Maybe(kFormatLine)) {
    // Neither known first line matched. What remains is an empty file, a complete first line with
    // another format number, a first line that breaks off (such as "h4text rec", or a format line
    // without its line end), or some other file.
    const std::size_t line = bytes.find('\n');
    if (bytes.empty()) {
      part.Fault = "it is empty";
    } else if (bytes.substr(0, kFormatName.size()) == kFormatName &&
               line != std::string_view::npos) {
      part.Fault = "it was written in a format this program does not know ('" +
                   std::string(bytes.substr(0, line)) + "')";
    } else if (bytes.substr(0, kFormatName.size()) == kFormatName ||
               kFormatName.substr(0, bytes.size()) == bytes) {
      part.Fault = "it is cut short after " + std::to_string(bytes.size()) + " bytes";
    } else {
      part.Fault = "it is not a recovery copy of this program";
    }
    return part;
  }
  ReadFirstFields(read, part);
  // A fault up to here means the text was not read whole, so HasText is not set. A fault further
  // down leaves it set, and the text can still be offered.
  if (!read.Ok()) {
    part.Fault = read.Fault();
    return part;
  }
  if (first) {
    // The whole image as it stood, against bytes of the file nobody knows.
    std::optional<std::string_view> old;
    if (!read.Maybe("noimage\n")) old = read.Field("image");
    // The first format has no check sum; its end line with nothing after it is the only proof that
    // the copy is whole.
    if (read.Literal("end\n") && read.Rest().empty()) {
      if (old) {
        image.emplace();
        image->RomSize = old->size();
        if (!old->empty()) image->Changes.push_back({0, {}, {old->begin(), old->end()}});
      }
      whole = true;
      return part;
    }
    part.Fault = read.Ok() ? "it goes on after its end, at byte " + std::to_string(read.Offset())
                           : read.Fault();
    return part;
  }
  bool none = false;
  image = ReadImageFields(read, none);
  // The check sum covers the bytes before "end ", as FormatRecoveryCopy computes it before adding
  // that line, so the place is noted before the line is read.
  const std::size_t endAt = read.Offset();
  if (read.Ok() && read.Literal("end ")) {
    const std::optional<std::string_view> sum = read.Bytes(8);
    if (sum && read.Literal("\n")) {
      if (!read.Rest().empty()) {
        part.Fault = "it goes on after its end, at byte " + std::to_string(read.Offset());
        return part;
      }
      const std::uint32_t crc =
          Crc32(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), endAt));
      if (*sum != Hex8(crc)) {
        part.Fault = "its check sum does not match its content";
        return part;
      }
      whole = true;
      return part;
    }
  }
  part.Fault = read.Fault();
  return part;
}

// --- Files and folders -----------------------------------------------------------

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  // -1 marks it closed, so a second call does nothing and cannot close a descriptor number that
  // has since been reused.
  fd = -1;
}

std::string RandomPart(std::size_t length) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::vector<unsigned char> bytes(length);
  std::size_t got = 0;
  // getrandom may give fewer bytes than asked, so it is repeated for the rest.
  while (got < length) {
    const ssize_t n = ::getrandom(bytes.data() + got, length - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // No random source: the name still only needs to be free, which
      // O_EXCL decides.
      for (; got < length; ++got) bytes[got] = static_cast<unsigned char>(std::rand());
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  std::string text;
  for (const unsigned char b : bytes) text += kDigits[b % 36];
  return text;
}

std::string NewCopyName() { return "window-" + RandomPart(16) + kCopySuffix; }

std::string TrimSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Makes `folder` and the folders above it, each only the user may enter.
// 0 or the errno value of the step that failed.
int MakeFolders(const std::string& folder) {
  // Starts at 1 to pass over a leading slash. /h/u/s makes /h, /h/u and /h/u/s in turn; a folder
  // that is there already (EEXIST) is no failure.
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

// Whether the folder open at `fd` (named `path`) may hold the copies: the
// user's, and nobody else may write it. `tighten`: the copies' own folder,
// made 0700 when it is looser. `why` says what is wrong; `error` is set
// when a call failed.
bool FolderIsPrivate(int fd, const std::string& path, bool tighten, std::string& why, int& error) {
  // The test is made on the open descriptor, so it holds for the very folder that is used
  // afterwards, whatever happens to the path in the meantime.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = errno;
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    why = "'" + path + "' belongs to another user";
    return false;
  }
  if (tighten) {
    // 077 is any right of group or others, so a folder of mode 0755 becomes 0700 here. Without
    // `tighten` 0755 passes as it is and 0775 is refused, as only the write bits 022 count there.
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
      error = errno;
      return false;
    }
    return true;
  }
  if ((st.st_mode & 022) != 0) {
    why = "others may write '" + path + "'";
    return false;
  }
  return true;
}

// Opens `folder`, which lies in `state` (or is it), checking each folder
// from `state` down as FolderIsPrivate does; the last one is tightened when
// `tighten`. `make` makes what is missing. A descriptor of the folder, or
// -1 with `why` or `error` set.
int OpenPrivateFolder(std::string state, std::string folder, bool make, bool tighten,
                      std::string& why, int& error) {
  folder = TrimSlashes(std::move(folder));
  state = TrimSlashes(std::move(state));
  // The slash in the test keeps /h/state2 from counting as inside /h/state. A folder outside
  // `state`, or one given without a state folder, is checked on its own.
  if (state.empty() || (folder != state && folder.rfind(state + "/", 0) != 0)) state = folder;
  std::vector<std::string> below;
  // Splits what lies below: /h/state with /h/state/a/b gives "a" and "b". Doubled slashes leave no
  // empty step.
  for (std::size_t at = state.size(); at < folder.size();) {
    const std::size_t next = folder.find('/', at + 1);
    const std::size_t end = next == std::string::npos ? folder.size() : next;
    if (end > at + 1) below.push_back(folder.substr(at + 1, end - at - 1));
    at = end;
  }
  if (make) {
    if (const int made = MakeFolders(state); made != 0) {
      error = made;
      return -1;
    }
  }
  // The state folder itself may be reached through a symbolic link; the folders below it may not,
  // as O_NOFOLLOW stands there.
  int fd = ::open(state.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  std::string path = state;
  if (!FolderIsPrivate(fd, path, tighten && below.empty(), why, error)) {
    CloseFd(fd);
    return -1;
  }
  // Goes down one step at a time from the folder already checked, so each name is looked up in
  // that very folder and not by its whole path again.
  for (std::size_t i = 0; i < below.size(); ++i) {
    path += "/" + below[i];
    if (make && ::mkdirat(fd, below[i].c_str(), 0700) != 0 && errno != EEXIST) {
      error = errno;
      CloseFd(fd);
      return -1;
    }
    const int next =
        ::openat(fd, below[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      // Saved before fstatat can change errno. A link is told by looking at the name itself and
      // goes to `why`; other failures go to `error`, a difference OpenOwnFolder acts on.
      const int failed = errno;
      struct stat st {};
      if (::fstatat(fd, below[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        why = "'" + path + "' is a symbolic link";
      } else {
        error = failed;
      }
      CloseFd(fd);
      return -1;
    }
    CloseFd(fd);
    fd = next;
    if (!FolderIsPrivate(fd, path, tighten && i + 1 == below.size(), why, error)) {
      CloseFd(fd);
      return -1;
    }
  }
  return fd;
}

// Opens (making it when missing) and locks the lock file `name` in the
// folder without waiting; -1 when another holds the lock, or the name is a
// link or anything but the user's regular file.
int TryLock(int dirFd, const std::string& name) {
  // The lock belongs to this open of the file and ends when the descriptor is closed or the
  // process dies, so a lock that can be taken means that no running window holds the copy.
  int fd = ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    CloseFd(fd);
    return -1;
  }
  // Another start may have removed the lock file after its copy before this
  // one locked it: then the lock guards nothing.
  struct stat atName {};
  if (::fstatat(dirFd, name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) != 0 ||
      atName.st_ino != st.st_ino || atName.st_dev != st.st_dev) {
    CloseFd(fd);
    return -1;
  }
  return fd;
}

// Reads the copy `name` in the folder whole, never through a link, and only
// the user's own regular file. The bytes, or what is wrong.
std::optional<std::string> ReadCopyFile(int dirFd, const std::string& name, std::string& fault,
                                        std::int64_t& modified) {
  // O_NONBLOCK keeps the open from waiting when the name belongs to a pipe; what kind of file it
  // is can be tested only once it is open.
  const int fd =
      ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    fault = errno == ELOOP ? std::string("it is a symbolic link")
                           : "it could not be opened: " + SystemReason(errno);
    return std::nullopt;
  }
  struct stat st {};
  std::optional<std::string> bytes;
  if (::fstat(fd, &st) != 0) {
    fault = "it could not be read: " + SystemReason(errno);
  } else if (!S_ISREG(st.st_mode)) {
    fault = "it is not a regular file";
  } else if (st.st_uid != ::geteuid()) {
    fault = "it belongs to another user";
  } else {
    modified = static_cast<std::int64_t>(st.st_mtime);
    bytes.emplace();
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        fault = "it could not be read: " + SystemReason(errno);
        // What was read before the error is dropped: an incomplete read must not look like a copy
        // that was cut short.
        bytes.reset();
        break;
      }
      bytes->append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return bytes;
}

// Renames the broken copy `name` aside, to a name no start offers, never
// over another file. The new name, or empty when it could not be moved.
std::string SetAside(int dirFd, const std::string& name) {
  // The name must end in kCopySuffix, as ClaimIn has tested; sizeof counts the closing zero byte
  // too. window-ab.h4recovery gives window-ab.broken, and if that is taken, window-ab.broken- with
  // six random characters.
  const std::string stem = name.substr(0, name.size() - (sizeof kCopySuffix - 1));
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string aside =
        stem + kAsideSuffix + (attempt == 0 ? std::string() : "-" + RandomPart(6));
#ifdef RENAME_NOREPLACE
    if (::renameat2(dirFd, name.c_str(), dirFd, aside.c_str(), RENAME_NOREPLACE) == 0) {
      return aside;
    }
    if (errno == EEXIST) continue;
    // EINVAL and ENOSYS mean that this kind of rename is not to be had here, so the plain one
    // below is tried; another error gives up.
    if (errno != EINVAL && errno != ENOSYS) return {};
#endif
    // A system or file system without RENAME_NOREPLACE; the folder is the user's alone,
    // so what is free now stays free.
    struct stat st {};
    if (::fstatat(dirFd, aside.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (::renameat(dirFd, name.c_str(), dirFd, aside.c_str()) == 0) return aside;
    return {};
  }
  return {};
}

bool Exists(int dirFd, const std::string& name) {
  struct stat st {};
  return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

// --- Changes -------------------------------------------------------------------

ImageChanges ChangesBetween(std::span<const std::uint8_t> loaded,
                            std::span<const std::uint8_t> now) {
  ImageChanges changes;
  // The size kept is that of the loaded image, which RestoreRecoveredImage compares with the file;
  // bytes are compared as far as both images reach.
  changes.RomSize = loaded.size();
  const std::size_t size = std::min(loaded.size(), now.size());
  std::size_t i = 0;
  while (i < size) {
    if (loaded[i] == now[i]) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    std::size_t end = i + 1;  // one past the last changed byte
    // The change goes on while another changed byte comes within the gap.
    for (std::size_t j = end; j < size && j < end + kJoinGap; ++j) {
      // Moving `end` also moves the loop's limit. With changed bytes at 10 and 18, j runs from 11
      // to 18 and one change covers 10 to 18; with 10 and 19 it stops after 18 and two changes
      // result.
      if (loaded[j] != now[j]) end = j + 1;
    }
    ImageChange change;
    change.Offset = start;
    change.Before.assign(loaded.begin() + static_cast<std::ptrdiff_t>(start),
                         loaded.begin() + static_cast<std::ptrdiff_t>(end));
    change.After.assign(now.begin() + static_cast<std::ptrdiff_t>(start),
                        now.begin() + static_cast<std::ptrdiff_t>(end));
    changes.Changes.push_back(std::move(change));
    i = end;
  }
  return changes;
}

ImageChanges ChangesSinceLoad(const RomBuffers& buffers) {
  // When the loaded image cannot be rebuilt, the whole present image becomes one change without
  // replaced bytes, the same shape Parse gives to a copy of the first format.
  const std::optional<std::vector<std::uint8_t>> loaded = buffers.Loaded.Rebuild(buffers.RomData);
  if (loaded) return ChangesBetween(*loaded, buffers.RomData);
  ImageChanges whole;
  whole.RomSize = buffers.RomData.size();
  if (!buffers.RomData.empty()) whole.Changes.push_back({0, {}, buffers.RomData});
  return whole;
}

ImageChanges ChangesSinceLoad(const RomImage& rom) {
  if (!IsRomLoaded(rom)) return {};
  return ChangesSinceLoad(*rom.Buffers);
}

// --- Copies --------------------------------------------------------------------

std::string FormatRecoveryCopy(const RecoveryCopy& copy) {
  std::string out = kFormatLine;
  // The reader's Decimal takes no sign, so a time before 1970 is written as 0.
  out += "saved " + std::to_string(copy.SavedAt < 0 ? 0 : copy.SavedAt) + "\n";
  PutField(out, "rom", copy.RomPath);
  PutField(out, "table", copy.TablePath);
  PutField(out, "textpath", copy.TextPath);
  out += copy.Encoding == TextEncoding::kUtf8 ? "encoding utf8\n" : "encoding latin1\n";
  out += copy.TextModified ? "textmodified 1\n" : "textmodified 0\n";
  PutField(out, "text", Utf16Le(copy.Text));
  if (copy.RomChanges) {
    out += "romsize " + std::to_string(copy.RomChanges->RomSize) + "\n";
    for (const ImageChange& change : copy.RomChanges->Changes) {
      // A change of 2 bytes at 16 is written as "change 16 2", then the 2 old bytes and the 2 new
      // ones; "changeafter 16 2" has the new ones alone. One length serves for both, so Before
      // must be empty or as long as After.
      const bool known = !change.Before.empty();
      out += known ? "change " : "changeafter ";
      out += std::to_string(change.Offset) + " " + std::to_string(change.After.size()) + "\n";
      if (known) out += AsChars(change.Before);
      out += AsChars(change.After);
      out += '\n';
    }
    out += "changes end\n";
  } else {
    out += "noimage\n";
  }
  const std::uint32_t crc =
      Crc32(std::span(reinterpret_cast<const std::uint8_t*>(out.data()), out.size()));
  out += "end " + Hex8(crc) + "\n";
  return out;
}

std::optional<RecoveryCopy> ParseRecoveryCopy(std::string_view bytes) {
  std::optional<ImageChanges> image;
  bool whole = false;
  RecoveryCopyPart part = Parse(bytes, image, whole);
  if (!whole) return std::nullopt;
  part.Copy.RomChanges = std::move(image);
  return std::move(part.Copy);
}

RecoveryCopyPart ReadRecoveryCopyPart(std::string_view bytes) {
  // The image is read but not handed on, so Copy.RomChanges is not set here: from a copy that is
  // not whole, only the fields up to the text are used.
  std::optional<ImageChanges> image;
  bool whole = false;
  return Parse(bytes, image, whole);
}

std::string LocalTimeText(std::int64_t seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[64] = "an unknown time";
  if (localtime_r(&when, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  }
  return text;
}

std::string RecoveryQuestion(const RecoveryCopy& copy) {
  return "Unsaved work from " + LocalTimeText(copy.SavedAt) + " was found. Recover it?";
}

// --- The store -------------------------------------------------------------------

struct RecoveryStore::Claim {
  // The claim owns both descriptors but has no destructor, so it can be moved between vectors
  // without closing anything; Release is what closes them.
  int dirFd = -1;      // the copy's folder
  std::string folder;  // its path
  std::string name;    // the copy's name there (before it was kept aside)
  int lock = -1;
  bool keptAside = false;
  std::string asideName;     // its name since it was kept aside
  bool freshFolder = false;  // a folder made when the state folder could not be used

  // Stays the original path even after the copy was kept aside: it is the key by which
  // ChooseClaimed and DeleteClaimed find the claim, and equals the LeftCopy's Path.
  std::string Path() const { return folder + "/" + name; }
  std::string LockName() const { return name + kLockSuffix; }
};

// Nothing is opened or made yet; the first Write does that, and may still change the folder and
// the name chosen here.
RecoveryStore::RecoveryStore(RecoveryPlace place) : place_(std::move(place)) {
  place_.Folder = TrimSlashes(place_.Folder);
  folder_ = place_.Folder;
  copyName_ = NewCopyName();
  copyPath_ = folder_ + "/" + copyName_;
}

RecoveryStore::RecoveryStore(std::string folder) : RecoveryStore(RecoveryPlace{folder, {}, {}}) {}

RecoveryStore::~RecoveryStore() {
  // Claims are given up first, then the window's own name. A copy still there keeps its lock file,
  // and closing the lock lets a later start claim it.
  ReleaseClaimed();
  if (ownLock_ >= 0) {
    // With no copy left, its lock file has nothing to guard.
    if (!Exists(folderFd_, copyName_)) {
      ::unlinkat(folderFd_, (copyName_ + kLockSuffix).c_str(), 0);
      ::unlinkat(folderFd_, (copyName_ + kPieceSuffix).c_str(), 0);
      DropEmptyFreshFolder();
    }
    CloseFd(ownLock_);
  }
  CloseFd(folderFd_);
}

void RecoveryStore::DropEmptyFreshFolder() {
  // rmdir removes only an empty folder, so one that still holds copies or broken files stays.
  if (fresh_) ::rmdir(folder_.c_str());
}

std::vector<std::string> RecoveryStore::TakeFolderLines() {
  return std::exchange(folderLines_, {});
}

int RecoveryStore::OpenOwnFolder() {
  if (folderFd_ >= 0) return 0;
  std::string why;
  int error = 0;
  folderFd_ = OpenPrivateFolder(place_.StateFolder, place_.Folder, true, true, why, error);
  if (folderFd_ >= 0) return 0;
  // A failed call is returned as it is. Only a folder refused for its owner, its rights or a link
  // leads on to the fallback.
  if (why.empty()) return error != 0 ? error : EACCES;
  // Remembered before the flag is set: the lines below continue the warning when it was just
  // given, and stand on their own when it was given earlier.
  const bool whyGiven = folderLinesGiven_;
  if (!whyGiven) {
    folderLines_.push_back("Warning: The recovery copies are not kept in '" + place_.Folder +
                           "': " + why + ".");
  }
  folderLinesGiven_ = true;
  if (place_.FallbackParent.empty()) return EACCES;
  std::string parentWhy;
  int parentError = 0;
  // The parent is neither made nor tightened, only checked, since it is not the copies' own
  // folder.
  int parent = OpenPrivateFolder(place_.FallbackParent, place_.FallbackParent, false, false,
                                 parentWhy, parentError);
  if (parent < 0) {
    folderLines_.push_back(
        std::string(whyGiven ? "The recovery copies cannot be kept" : "       Nor") + " in '" +
        place_.FallbackParent +
        "': " + (parentWhy.empty() ? SystemReason(parentError) : parentWhy) + ".");
    return parentError != 0 ? parentError : EACCES;
  }
  for (int attempt = 0; attempt < 8 && folderFd_ < 0; ++attempt) {
    const std::string name = kFreshPrefix + RandomPart(6);
    if (::mkdirat(parent, name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      error = errno;
      break;
    }
    folderFd_ = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd_ < 0) error = errno;
    folder_ = TrimSlashes(place_.FallbackParent) + "/" + name;
  }
  CloseFd(parent);
  if (folderFd_ < 0) return error != 0 ? error : EEXIST;
  fresh_ = true;
  // copyPath_ was built on the folder that was refused, so it is made anew.
  copyPath_ = folder_ + "/" + copyName_;
  // Said with the reason, or on its own when the reason was said at start.
  folderLines_.push_back((whyGiven ? "The recovery copies go to '" : "       They go to '") +
                         folder_ + "' instead, a new folder only you may enter.");
  return 0;
}

int RecoveryStore::TakeName() {
  // The lock is taken once and held until the store goes, so later writes of this window replace
  // the same file.
  if (ownLock_ >= 0) return 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (attempt > 0) copyName_ = NewCopyName();
    copyPath_ = folder_ + "/" + copyName_;
    const std::string lockName = copyName_ + kLockSuffix;
    // O_EXCL lets just one window make the lock file; a name that is taken leads to a new random
    // one, for up to 16 tries in all.
    int fd = ::openat(folderFd_, lockName.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    // A start that looks for left copies may hold it for a moment, and a
    // copy of this name without a lock file is a window's left work: either
    // way the name is not this window's.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || Exists(folderFd_, copyName_)) {
      ::unlinkat(folderFd_, lockName.c_str(), 0);
      CloseFd(fd);
      continue;
    }
    ownLock_ = fd;
    return 0;
  }
  return EEXIST;
}

ReplaceResult RecoveryStore::Write(const RecoveryCopy& copy) {
  if (const int error = OpenOwnFolder(); error != 0) {
    return {ReplaceStatus::kCannotOpen, error, {}};
  }
  if (const int error = TakeName(); error != 0) return {ReplaceStatus::kCannotOpen, error, {}};
  // The new copy is built under the piece name, flushed, and only then renamed over the old one. A
  // crash on the way leaves the old copy whole, and the piece is no copy by its name.
  const std::string bytes = FormatRecoveryCopy(copy);
  const std::string piece = copyName_ + kPieceSuffix;
  // A piece is left only by this window's own write that was cut short.
  ::unlinkat(folderFd_, piece.c_str(), 0);
  int fd = ::openat(folderFd_, piece.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
  if (fd < 0) return {ReplaceStatus::kCannotOpen, errno, {}};
  FileSystem& fs = CurrentFileSystem();
  // Takes the error as a value: the caller's errno is read before Close and unlinkat can overwrite
  // it.
  const auto failed = [&](int error) {
    fs.Close(fd);
    ::unlinkat(folderFd_, piece.c_str(), 0);
    return ReplaceResult{ReplaceStatus::kWriteFailed, error, {}};
  };
  const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          bytes.size());
  if (const int error = WriteAllBytes(fs, fd, raw); error != 0) return failed(error);
  // Without this flush the rename could reach the disk before the bytes, and a power cut could
  // leave a copy that is empty or cut short.
  if (fs.Fsync(fd) != 0) return failed(errno);
  if (fs.Close(fd) != 0) {
    // The descriptor counts as gone even when closing fails, so `failed`, which closes it, is not
    // used here.
    fd = -1;
    const int error = errno;
    ::unlinkat(folderFd_, piece.c_str(), 0);
    return {ReplaceStatus::kWriteFailed, error, {}};
  }
  if (::renameat(folderFd_, piece.c_str(), folderFd_, copyName_.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(folderFd_, piece.c_str(), 0);
    return {ReplaceStatus::kWriteFailed, error, {}};
  }
  ReplaceResult result;
  // The copy already stands under its name; only the rename may not have reached the disk yet, so
  // this is a warning and no failure.
  if (::fsync(folderFd_) != 0) {
    result.warnings.push_back({ReplaceWarningKind::kFolderNotFlushed, errno});
  }
  return result;
}

void RecoveryStore::Remove() {
  // Without the lock no copy of this name is this window's. The lock stays held, so the next Write
  // uses the same name.
  if (folderFd_ >= 0 && ownLock_ >= 0) ::unlinkat(folderFd_, copyName_.c_str(), 0);
}

void RecoveryStore::ClaimIn(int dirFd, const std::string& folder, std::vector<LeftCopy>& found) {
  const int listFd = ::dup(dirFd);
  if (listFd < 0) return;
  DIR* dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.' || !EndsWith(name, kCopySuffix)) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  // Sorted so that copies saved at the same time come in a fixed order.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    Claim claim;
    claim.name = name;
    claim.folder = folder;
    // This window's own copy is passed over too: flock treats a second open of the lock file as a
    // stranger, even in the same process.
    claim.lock = TryLock(dirFd, claim.LockName());
    if (claim.lock < 0) continue;  // its window is running (or the lock is no lock)
    // Each claim gets a descriptor of its own, as it may outlast the one passed in.
    claim.dirFd = ::dup(dirFd);
    if (claim.dirFd < 0) {
      CloseFd(claim.lock);
      continue;
    }
    LeftCopy left;
    left.Path = claim.Path();
    std::int64_t modified = 0;
    const std::optional<std::string> bytes = ReadCopyFile(dirFd, name, left.Fault, modified);
    // Depends on the wording of ReadCopyFile's fault, so the two texts must change together.
    if (!bytes && left.Fault.rfind("it could not be opened: ", 0) == 0 && !Exists(dirFd, name)) {
      // Deleted meanwhile by the start that claimed it before.
      CloseFd(claim.lock);
      CloseFd(claim.dirFd);
      continue;
    }
    if (bytes) {
      if (std::optional<RecoveryCopy> copy = ParseRecoveryCopy(*bytes)) {
        left.Copy = std::move(*copy);
      } else {
        RecoveryCopyPart part = ReadRecoveryCopyPart(*bytes);
        left.Fault = std::move(part.Fault);
        left.Copy = std::move(part.Copy);
        left.Offerable = part.HasText;
        if (!part.HasText) left.Copy = RecoveryCopy();
      }
    } else {
      left.Offerable = false;
    }
    if (!left.Fault.empty()) {
      // A broken copy may have lost its time; the file's own then serves for the order and for the
      // question.
      if (left.Copy.SavedAt == 0) left.Copy.SavedAt = modified;
      const std::string aside = SetAside(dirFd, name);
      // If the rename fails the copy stays under its name and keeps its lock file, so a later
      // start finds it again.
      claim.keptAside = !aside.empty();
      claim.asideName = aside;
      if (claim.keptAside) left.KeptAs = folder + "/" + aside;
    }
    found.push_back(std::move(left));
    claims_.push_back(std::move(claim));
  }
}

std::vector<LeftCopy> RecoveryStore::ClaimLeftCopies() {
  // Empties claims_, so that its indexes match those of `found`, and lets go of locks that would
  // make the same copies look as if they were in use.
  ReleaseClaimed();
  std::vector<LeftCopy> found;
  std::string why;
  int error = 0;
  // A store that has its usual folder open lists that one; otherwise the folder is opened without
  // being made, and one that simply is not there passes without a word.
  if (folderFd_ >= 0 && !fresh_) {
    ClaimIn(folderFd_, folder_, found);
  } else {
    int fd = OpenPrivateFolder(place_.StateFolder, place_.Folder, false, true, why, error);
    if (fd >= 0) {
      ClaimIn(fd, place_.Folder, found);
      CloseFd(fd);
    } else if (!why.empty() && !folderLinesGiven_) {
      folderLines_.push_back("Warning: The recovery copies are not kept in '" + place_.Folder +
                             "': " + why + ".");
      folderLinesGiven_ = true;
    }
  }
  // The fresh folders of windows that could not use the state folder.
  if (!place_.FallbackParent.empty()) {
    const std::string parentPath = TrimSlashes(place_.FallbackParent);
    std::string parentWhy;
    int parentError = 0;
    int parent = OpenPrivateFolder(parentPath, parentPath, false, false, parentWhy, parentError);
    if (parent >= 0) {
      std::vector<std::string> names;
      if (const int listFd = ::dup(parent); listFd >= 0) {
        if (DIR* dir = ::fdopendir(listFd)) {
          while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.rfind(kFreshPrefix, 0) == 0) names.push_back(name);
          }
          ::closedir(dir);
        } else {
          ::close(listFd);
        }
      }
      for (const std::string& name : names) {
        int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        const std::string path = parentPath + "/" + name;
        // Looked into only when it is the user's and closed to all others. The store's own fresh
        // folder is left out.
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
            !(fresh_ && path == folder_)) {
          const std::size_t before = claims_.size();
          ClaimIn(fd, path, found);
          // Marks just the claims this folder added, so that Release tries to remove the folder
          // with them.
          for (std::size_t i = before; i < claims_.size(); ++i) claims_[i].freshFolder = true;
        }
        CloseFd(fd);
      }
      CloseFd(parent);
    }
  }
  // Newest first; claims_ follows found.
  std::vector<std::size_t> order(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indexes, not the copies, so that one order can be applied to both lists: times 100, 300,
  // 200 give 1, 2, 0. Equal times keep their order of finding.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return found[a].Copy.SavedAt > found[b].Copy.SavedAt;
  });
  std::vector<LeftCopy> sorted;
  std::vector<Claim> claims;
  for (const std::size_t i : order) {
    sorted.push_back(std::move(found[i]));
    claims.push_back(std::move(claims_[i]));
  }
  claims_ = std::move(claims);
  return sorted;
}

std::optional<RecoveryCopy> RecoveryStore::ClaimLeftCopy() {
  std::vector<LeftCopy> left = ClaimLeftCopies();
  for (LeftCopy& copy : left) {
    // The first without a fault is the newest whole copy; the others are released.
    if (copy.Fault.empty()) {
      ChooseClaimed(copy.Path);
      return std::move(copy.Copy);
    }
  }
  ReleaseClaimed();
  return std::nullopt;
}

void RecoveryStore::Release(std::size_t index) {
  Claim& claim = claims_[index];
  // A copy kept aside leaves its lock file with nothing to guard.
  if (claim.keptAside) ::unlinkat(claim.dirFd, claim.LockName().c_str(), 0);
  // Closing ends the lock, so a copy that was not deleted is free for a later start to claim.
  CloseFd(claim.lock);
  CloseFd(claim.dirFd);
  if (claim.freshFolder) ::rmdir(claim.folder.c_str());
  // Moves later claims down by one and ends references to them, so callers walk backwards or
  // return right after.
  claims_.erase(claims_.begin() + static_cast<std::ptrdiff_t>(index));
}

void RecoveryStore::ChooseClaimed(const std::string& path) {
  // From the last to the first, so that erasing does not shift claims still to be looked at. A
  // path that matches none releases all.
  for (std::size_t i = claims_.size(); i-- > 0;) {
    if (claims_[i].Path() != path) Release(i);
  }
}

void RecoveryStore::DeleteClaimed(const std::string& path) {
  for (std::size_t i = 0; i < claims_.size(); ++i) {
    Claim& claim = claims_[i];
    if (claim.Path() != path) continue;
    // The lock file goes last, while its lock is still held: without it another start could make a
    // new one and claim a copy that is being deleted. A copy kept aside is not deleted.
    if (!claim.keptAside) {
      ::unlinkat(claim.dirFd, claim.name.c_str(), 0);
      ::unlinkat(claim.dirFd, (claim.name + kPieceSuffix).c_str(), 0);
      ::unlinkat(claim.dirFd, claim.LockName().c_str(), 0);
    }
    Release(i);
    return;
  }
}

void RecoveryStore::DeleteClaimed() {
  // With none or several claimed it would be open which one is meant, so nothing happens.
  if (claims_.size() == 1) DeleteClaimed(claims_.front().Path());
}

void RecoveryStore::ReleaseClaimed() {
  while (!claims_.empty()) Release(claims_.size() - 1);
}

std::string RecoveryStore::ClaimedPath() const {
  if (claims_.size() != 1) return {};
  const Claim& claim = claims_.front();
  return claim.keptAside ? claim.folder + "/" + claim.asideName : claim.Path();
}

// --- Offering and putting back -------------------------------------------------------

RecoveryOffer OfferLeftCopy(RecoveryStore& store, WindowLayer& window, RecoveryCopy& copy) {
  // Asks about the copies from the newest on until one is taken. The claim of that one stays held
  // after the return, so DeleteClaimed can still remove it; the others are released, and those
  // left in place can be offered again.
  std::vector<LeftCopy> left = store.ClaimLeftCopies();
  for (const std::string& line : store.TakeFolderLines()) window.AppendLog(line);
  RecoveryOffer offer = RecoveryOffer::kNone;
  for (LeftCopy& each : left) {
    if (!each.Fault.empty()) {
      window.AppendLog("Error: The recovery copy '" + each.Path +
                       "' cannot be read whole: " + each.Fault + ".");
      window.AppendLog(each.KeptAs.empty() ? "       It stays where it is."
                                           : "       It is kept aside as '" + each.KeptAs + "'.");
      if (!each.Offerable) {
        window.AppendLog("       Nothing of it can be recovered.");
        continue;
      }
      window.AppendLog("       Its text, read whole, is offered.");
    }
    switch (
        window.AskYesNo(RecoveryQuestion(each.Copy), kRecoveryCaption, EscapeAnswers::kCancelled)) {
      case YesNoAnswer::kYes:
        copy = std::move(each.Copy);
        store.ChooseClaimed(each.Path);
        return RecoveryOffer::kRecover;
      case YesNoAnswer::kNo:
        // For a copy kept aside this only gives up the claim; the broken file remains.
        store.DeleteClaimed(each.Path);
        // kKept outweighs kDeleted: No and then a cancelled question gives kKept, and so does the
        // other order.
        if (offer == RecoveryOffer::kNone) offer = RecoveryOffer::kDeleted;
        break;
      case YesNoAnswer::kCancelled:
        offer = RecoveryOffer::kKept;
        break;
    }
  }
  store.ReleaseClaimed();
  return offer;
}

bool RestoreRecoveredImage(RomImage& rom, WindowLayer& window, const RecoveryCopy& copy) {
  // True means that nothing of the image is left to put back, also when the user drops the
  // changes; false means that at least some of it was not put back and the copy is still needed.
  if (!copy.RomChanges) return true;
  const ImageChanges& changes = *copy.RomChanges;
  const std::string name = "'" + copy.RomPath + "'";
  if (!IsRomLoaded(rom) || rom.RomPath != copy.RomPath) {
    window.AppendLog("Error: The unsaved changes of " + name + " could not be put back.");
    window.AppendLog("       The ROM file could not be opened.");
    return false;
  }
  std::vector<std::uint8_t>& data = rom.Buffers->RomData;
  // What another program did to the file since: bytes the changes replace
  // that hold neither the loaded byte nor the changed one.
  std::uint64_t differing = 0;
  // Set when a byte differs from the change and the replaced one is not known, so nobody can say
  // who altered it. A change whose bytes already stand in the file does not set it.
  bool unknown = false;
  for (const ImageChange& change : changes.Changes) {
    for (std::size_t i = 0; i < change.After.size(); ++i) {
      const std::uint64_t at = change.Offset + i;
      const bool known = !change.Before.empty();
      // Unchanged bytes that ChangesBetween joined into the change replace nothing, so a
      // difference there does not count.
      if (known && change.Before[i] == change.After[i]) continue;
      if (at >= data.size()) continue;  // counted by the size
      if (data[at] == change.After[i]) continue;
      // With 10 loaded and 20 as the change, a file holding 10 or 20 raises no question; 30 is
      // counted.
      if (known && data[at] == change.Before[i]) continue;
      if (known) {
        ++differing;
      } else {
        unknown = true;
      }
    }
  }
  const bool resized = data.size() != changes.RomSize;
  if (resized || differing > 0 || unknown) {
    std::string what;
    if (resized) {
      what = "it now holds " + std::to_string(data.size()) + " bytes, not " +
             std::to_string(changes.RomSize);
    }
    if (differing > 0) {
      what += std::string(what.empty() ? "" : ", and ") + std::to_string(differing) +
              (differing == 1 ? " byte" : " bytes") +
              " that the unsaved changes replace hold something else now";
    }
    if (unknown) {
      what += std::string(what.empty() ? "" : ", and ") +
              "the bytes the unsaved changes replace are not known";
    }
    const std::string question = name + " has changed since the unsaved work was kept: " + what +
                                 ". Keep the unsaved changes (Yes) or the file as it is now (No)?";
    switch (window.AskYesNo(question, kRecoveryCaption, EscapeAnswers::kCancelled)) {
      case YesNoAnswer::kYes:
        break;
      case YesNoAnswer::kNo:
        window.AppendLog("The unsaved changes of " + name +
                         " were dropped; it stays as it is now.");
        return true;
      case YesNoAnswer::kCancelled:
        window.AppendLog("The unsaved changes of " + name +
                         " were not put back; they stay for the next start.");
        return false;
    }
  }
  std::uint64_t pastTheEnd = 0;
  for (const ImageChange& change : changes.Changes) {
    const bool known = !change.Before.empty();
    // Cut to the file as it is now: a change of 4 bytes at 88 in a file of 90 gives 88 to 90, so 2
    // bytes are put back and 2 count as past the end.
    const std::size_t from =
        static_cast<std::size_t>(std::min<std::uint64_t>(change.Offset, data.size()));
    const std::size_t to = static_cast<std::size_t>(
        std::min<std::uint64_t>(change.Offset + change.After.size(), data.size()));
    // Must come before the loop writes: `data` still holds the bytes as they were, which Loaded
    // needs if ChangesSinceLoad is to rebuild the loaded image later.
    if (from < to) rom.Buffers->Loaded.KeepBefore(data, from, to);
    for (std::size_t i = 0; i < change.After.size(); ++i) {
      // A byte the user did not change keeps what the file holds now, even if another program
      // altered it.
      if (known && change.Before[i] == change.After[i]) continue;
      const std::uint64_t at = change.Offset + i;
      if (at >= data.size()) {
        ++pastTheEnd;
        continue;
      }
      data[static_cast<std::size_t>(at)] = change.After[i];
    }
  }
  rom.RomModified = true;
  window.AppendLog("Recovered the unsaved changes of " + name + ".");
  if (pastTheEnd > 0) {
    window.AppendLog("Error: " + std::to_string(pastTheEnd) +
                     (pastTheEnd == 1 ? " byte" : " bytes") +
                     " of the unsaved changes lie past the end of " + name +
                     " and could not be put back; they stay for the next start.");
    // The bytes that fit have been put in nevertheless, and the image counts as modified.
    return false;
  }
  return true;
}

}  // namespace h4
