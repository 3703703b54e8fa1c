#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace h4 {

// The file-system calls through which the program writes its files. Each
// method behaves exactly as the POSIX call it is named after (open(2),
// write(2), ...): on failure it returns -1 and leaves the reason in errno.
// This class is the real implementation; a test derives from it and
// overrides one call to make it fail.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int Stat(const std::string& path, struct stat* st);
  virtual int Lstat(const std::string& path, struct stat* st);
  // The content of the symbolic link at `path` into `target`; 0 or -1.
  virtual int ReadLink(const std::string& path, std::string& target);
  // realpath(3): the absolute path of `path` with every symbolic link, "."
  // and ".." resolved, into `resolved`; 0 or -1.
  virtual int RealPath(const std::string& path, std::string& resolved);
  virtual int Open(const std::string& path, int flags, mode_t mode);
  // A stream socket connected to the socket file at `path`; a descriptor
  // that Write and Close take, or -1.
  virtual int ConnectSocket(const std::string& path);
  virtual ssize_t Write(int fd, const void* data, std::size_t size);
  virtual int Fsync(int fd);
  virtual int Fstat(int fd, struct stat* st);
  virtual int Fchown(int fd, uid_t owner, gid_t group);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Close(int fd);
  virtual int Rename(const std::string& from, const std::string& to);
  virtual int Unlink(const std::string& path);
  // fcntl(fd, F_GETFL): the open descriptor's access mode and status flags.
  virtual int GetStatusFlags(int fd);

  // Extended attributes (flistxattr(2), fgetxattr(2), fsetxattr(2),
  // fremovexattr(2)), with the buffers sized by the call. Where the system
  // has none, they fail with ENOTSUP.
  virtual int ListAttributes(int fd, std::vector<std::string>& names);
  virtual int GetAttribute(int fd, const std::string& name, std::vector<char>& value);
  virtual int SetAttribute(int fd, const std::string& name, const std::vector<char>& value);
  virtual int RemoveAttribute(int fd, const std::string& name);

  // The file's inode flags, as chattr(1) shows and sets them
  // (ioctl FS_IOC_GETFLAGS / FS_IOC_SETFLAGS). Where the system has none,
  // they fail with ENOTTY.
  virtual int GetInodeFlags(int fd, int& flags);
  virtual int SetInodeFlags(int fd, int flags);
};

// The file system the program writes through: the real one, unless a
// ScopedFileSystem put another in place.
FileSystem& CurrentFileSystem();

// Writes all of `bytes` to `fd` through `fs`, in pieces, going on after
// short writes and interruptions. 0, or an errno value (EIO for a write that
// took nothing).
int WriteAllBytes(FileSystem& fs, int fd, std::span<const std::uint8_t> bytes);

// Owns a descriptor opened through `fs`, closing it when it goes.
class OwnedDescriptor {
 public:
  OwnedDescriptor(FileSystem& fs, int fd) : fs_(fs), fd_(fd) {}
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  ~OwnedDescriptor() {
    if (fd_ >= 0) fs_.Close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; a close can report a deferred write error. 0 or -1.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 ? 0 : fs_.Close(fd);
  }

 private:
  FileSystem& fs_;
  int fd_;
};

// How many symbolic links are followed before giving up (as the kernel does).
inline constexpr int kMaxLinks = 40;

// The folder part of `path`: what comes before its last "/" ("/" for a
// file at the root, "." for a bare name).
std::string FolderOf(const std::string& path);

// The name of the file at `path` without its folder and its last extension
// ("game" for "/roms/game.nes"; a name that only begins with a dot keeps it).
std::string FileStem(const std::string& path);

// The file a write to `path` really changes, into `target`: symbolic links
// in the last part of the path followed, also when the file they end at
// does not exist yet (a rename creates it there). 0, or an errno value.
int FollowLinks(FileSystem& fs, const std::string& path, std::string& target);

// Makes `fs` the current file system for as long as the object lives (for
// tests; not for use from several threads at once).
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& fs);
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;
  ~ScopedFileSystem();

 private:
  FileSystem* previous_;
};

}  // namespace h4
