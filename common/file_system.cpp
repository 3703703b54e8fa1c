/*
 * Forwards each virtual call to the matching POSIX or Linux call, and builds path and write
 * helpers on top of that layer. A failing method returns -1 with the reason in errno, while
 * WriteAllBytes and FollowLinks return the errno value itself, so their callers need not read
 * errno. The helpers that touch files take the FileSystem as a parameter, so an override of one
 * call also reaches them. CurrentFileSystem picks the instance from one shared pointer, which
 * ScopedFileSystem swaps and restores.
 */
#include "common/file_system.h"

#include <fcntl.h>
#include <sys/socket.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#endif
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace h4 {

namespace {

FileSystem& RealFileSystem() {
  static FileSystem real;
  return real;
}

// Null stands for the real file system. The pointer does not own what it points to, so the object
// given to ScopedFileSystem must outlive that scope.
FileSystem* current = nullptr;

}  // namespace

int FileSystem::Stat(const std::string& path, struct stat* st) { return ::stat(path.c_str(), st); }

int FileSystem::Lstat(const std::string& path, struct stat* st) {
  return ::lstat(path.c_str(), st);
}

int FileSystem::ReadLink(const std::string& path, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return -1;
    // readlink cuts a long target short without an error, so a completely filled buffer may hold
    // only part of it. A 256-byte target fills the first buffer and is read again with 512.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(n));
      return 0;
    }
    buffer.resize(buffer.size() * 2);
  }
}

int FileSystem::RealPath(const std::string& path, std::string& resolved) {
  char* const found = ::realpath(path.c_str(), nullptr);
  if (found == nullptr) return -1;
  resolved = found;
  // With a null second argument realpath allocates the result with malloc, so it is released with
  // free once copied.
  std::free(found);
  return 0;
}

int FileSystem::Open(const std::string& path, int flags, mode_t mode) {
  return ::open(path.c_str(), flags, mode);
}

int FileSystem::ConnectSocket(const std::string& path) {
#ifdef __EMSCRIPTEN__
  // A browser's file system holds no socket files, and the module's socket
  // layer (WebSockets, tens of kilobytes of the page's script) has no
  // local sockets to reach.
  (void)path;
  errno = EAFNOSUPPORT;
  return -1;
#else
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for its terminating NUL, which the copy below includes; a longer one
  // is refused rather than cut to another file's name.
  if (path.size() >= sizeof(address.sun_path)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    // close may overwrite errno, so the reason connect failed is kept across it.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
#endif
}

ssize_t FileSystem::Write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}

int FileSystem::Fsync(int fd) { return ::fsync(fd); }

int FileSystem::Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }

int FileSystem::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

int FileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int FileSystem::Close(int fd) { return ::close(fd); }

int FileSystem::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

int FileSystem::Unlink(const std::string& path) { return ::unlink(path.c_str()); }

int FileSystem::GetStatusFlags(int fd) { return ::fcntl(fd, F_GETFL); }

#if defined(__linux__)

int FileSystem::ListAttributes(int fd, std::vector<std::string>& names) {
  names.clear();
  std::vector<char> list;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return -1;
    list.resize(static_cast<std::size_t>(size));
    // A size of 0 would make flistxattr report the length again instead of filling the buffer, so
    // an empty list skips the second call.
    const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;  // the list grew meanwhile
    if (got < 0) return -1;
    list.resize(static_cast<std::size_t>(got));
    break;
  }
  // The names follow each other, each ending in a NUL.
  for (std::size_t at = 0; at < list.size();) {
    // For "user.a\0user.b\0" the first end is 6, which gives "user.a", and the next name starts at
    // 7.
    const std::size_t end =
        std::find(list.begin() + static_cast<std::ptrdiff_t>(at), list.end(), '\0') - list.begin();
    if (end > at) names.emplace_back(list.data() + at, end - at);
    at = end + 1;
  }
  return 0;
}

// Asks for the size, then reads, and starts over if the value outgrew the buffer in between. A
// failure of the second call leaves `value` resized, so its content counts only when 0 is
// returned.
int FileSystem::GetAttribute(int fd, const std::string& name, std::vector<char>& value) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return -1;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = size == 0 ? 0 : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;  // the value grew meanwhile
    if (got < 0) return -1;
    value.resize(static_cast<std::size_t>(got));
    return 0;
  }
}

int FileSystem::SetAttribute(int fd, const std::string& name, const std::vector<char>& value) {
  // Flags of 0 create the attribute or replace an existing one.
  return ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0);
}

int FileSystem::RemoveAttribute(int fd, const std::string& name) {
  return ::fremovexattr(fd, name.c_str());
}

int FileSystem::GetInodeFlags(int fd, int& flags) { return ::ioctl(fd, FS_IOC_GETFLAGS, &flags); }

int FileSystem::SetInodeFlags(int fd, int flags) { return ::ioctl(fd, FS_IOC_SETFLAGS, &flags); }

#else

int FileSystem::ListAttributes(int, std::vector<std::string>& names) {
  names.clear();
  // CopyAttributes and DropInheritedAcl take this errno value as "nothing to copy" and report
  // success.
  errno = ENOTSUP;
  return -1;
}

int FileSystem::GetAttribute(int, const std::string&, std::vector<char>&) {
  errno = ENOTSUP;
  return -1;
}

int FileSystem::SetAttribute(int, const std::string&, const std::vector<char>&) {
  errno = ENOTSUP;
  return -1;
}

int FileSystem::RemoveAttribute(int, const std::string&) {
  errno = ENOTSUP;
  return -1;
}

int FileSystem::GetInodeFlags(int, int&) {
  errno = ENOTTY;
  return -1;
}

int FileSystem::SetInodeFlags(int, int) {
  errno = ENOTTY;
  return -1;
}

#endif

FileSystem& CurrentFileSystem() { return current != nullptr ? *current : RealFileSystem(); }

int WriteAllBytes(FileSystem& fs, int fd, std::span<const std::uint8_t> bytes) {
  // Pieces of at most a megabyte, so that a signal or a full disk is seen
  // between them.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = fs.Write(fd, bytes.data() + done, std::min(kPiece, bytes.size() - done));
    if (n < 0) {
      // An interrupted write took nothing, so `done` stays and the same piece is tried again.
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this a write that keeps taking nothing would loop forever.
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string FileStem(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // Only the last extension goes: "a.tar.gz" gives "a.tar", while ".profile" has its dot at 0 and
  // stays whole.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

int FollowLinks(FileSystem& fs, const std::string& path, std::string& target) {
  target = path;
  for (int hop = 0;; ++hop) {
    struct stat st {};
    // A missing file is a success: `target` then holds the name at which it would be created.
    if (fs.Lstat(target, &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    // `hop` counts the links already followed, so kMaxLinks of them are allowed and one more link
    // gives ELOOP.
    if (hop == kMaxLinks) return ELOOP;
    std::string next;
    if (fs.ReadLink(target, next) != 0) return errno;
    // A relative link counts from the folder that holds the link, not the working directory:
    // "/a/b" pointing to "c/d" leads to "/a/c/d".
    target = next.starts_with('/') ? next : FolderOf(target) + "/" + next;
  }
}

// Saves the pointer before replacing it, so scopes can nest as long as they end in reverse order.
ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(current) { current = &fs; }

ScopedFileSystem::~ScopedFileSystem() { current = previous_; }

}  // namespace h4
