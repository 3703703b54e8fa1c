/*
 * Passes each call on to the real file system but makes one chosen call fail with a chosen errno,
 * so that a save's error paths can be tested. Open sorts files by their flags and remembers the
 * descriptors of the new file and of the folder. Later calls carry only a descriptor, and that
 * memory tells which file they mean.
 */
#include "support/failing_file_system.h"

#include <fcntl.h>

#include <cerrno>

namespace h4::test {

bool FailingFileSystem::Fails(FsCall call) {
  // Only calls of the chosen kind are counted, and equality makes just one of them fail. With
  // occurrence 2 the first passes, the second fails and the third passes again.
  if (call != call_ || ++seen_ != occurrence_) return false;
  failed = true;
  errno = error_;
  return true;
}

int FailingFileSystem::Open(const std::string& path, int flags, mode_t mode) {
  // O_CREAT is tested first, so an open that may create a file counts as making the new one,
  // whatever other flags it has.
  const FsCall call = (flags & O_CREAT) != 0       ? FsCall::kMakeTemp
                      : (flags & O_DIRECTORY) != 0 ? FsCall::kOpenFolder
                                                   : FsCall::kOpenTarget;
  // Noted before the failure is decided, so a refused attempt is in the list too.
  if (call == FsCall::kMakeTemp) tempNames.push_back(path);
  if (Fails(call)) return -1;
  const int fd = FileSystem::Open(path, flags, mode);
  if (call == FsCall::kMakeTemp) tempFd_ = fd;
  if (call == FsCall::kOpenFolder) folderFd_ = fd;
  return fd;
}

ssize_t FailingFileSystem::Write(int fd, const void* data, std::size_t size) {
  return Fails(FsCall::kWrite) ? -1 : FileSystem::Write(fd, data, size);
}

int FailingFileSystem::Fsync(int fd) {
  // The folder and the new file are flushed by the same call and differ only in the descriptor.
  return Fails(fd == folderFd_ ? FsCall::kFsyncFolder : FsCall::kFsync) ? -1
                                                                        : FileSystem::Fsync(fd);
}

int FailingFileSystem::Fchown(int fd, uid_t owner, gid_t group) {
  return Fails(FsCall::kFchown) ? -1 : FileSystem::Fchown(fd, owner, group);
}

int FailingFileSystem::Fchmod(int fd, mode_t mode) {
  return Fails(FsCall::kFchmod) ? -1 : FileSystem::Fchmod(fd, mode);
}

int FailingFileSystem::Close(int fd) {
  // Like close(2) on Linux, a failing close still frees the descriptor.
  const int result = FileSystem::Close(fd);
  // The system hands out freed numbers again. A remembered number left in place would make a
  // later, unrelated file pass for the folder or the new file.
  if (fd == folderFd_) folderFd_ = -1;
  if (fd != tempFd_) return result;
  tempFd_ = -1;
  // Only closing the new file counts. The failure is decided after the real close, so that call
  // cannot overwrite the chosen errno.
  return Fails(FsCall::kClose) ? -1 : result;
}

int FailingFileSystem::Rename(const std::string& from, const std::string& to) {
  return Fails(FsCall::kRename) ? -1 : FileSystem::Rename(from, to);
}

int FailingFileSystem::GetStatusFlags(int fd) {
  return Fails(FsCall::kStatusFlags) ? -1 : FileSystem::GetStatusFlags(fd);
}

int FailingFileSystem::ListAttributes(int fd, std::vector<std::string>& names) {
  // Listing the new file's own attributes is not counted, so an occurrence number refers to the
  // other files alone. GetAttribute follows the same rule.
  if (fd != tempFd_ && Fails(FsCall::kListAttributes)) return -1;
  return FileSystem::ListAttributes(fd, names);
}

int FailingFileSystem::GetAttribute(int fd, const std::string& name, std::vector<char>& value) {
  if (fd != tempFd_ && Fails(FsCall::kGetAttribute)) return -1;
  return FileSystem::GetAttribute(fd, name, value);
}

int FailingFileSystem::SetAttribute(int fd, const std::string& name,
                                    const std::vector<char>& value) {
  // Counted for any descriptor, unlike the two reads above.
  return Fails(FsCall::kSetAttribute) ? -1 : FileSystem::SetAttribute(fd, name, value);
}

int FailingFileSystem::RemoveAttribute(int fd, const std::string& name) {
  return Fails(FsCall::kRemoveAttribute) ? -1 : FileSystem::RemoveAttribute(fd, name);
}

int FailingFileSystem::SetInodeFlags(int fd, int flags) {
  return Fails(FsCall::kSetInodeFlags) ? -1 : FileSystem::SetInodeFlags(fd, flags);
}

}  // namespace h4::test
