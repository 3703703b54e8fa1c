#pragma once

#include <string>
#include <vector>

#include "common/file_system.h"

namespace h4::test {

// The calls a save makes of the file system, told apart.
enum class FsCall {
  kOpenTarget,  // opening the file itself (the writability test, or a stream)
  kMakeTemp,    // creating the new file beside it
  kWrite,       // each write
  kFchown,
  kFchmod,
  kFsync,  // flushing the new file
  kClose,  // closing the new file
  kRename,
  kOpenFolder,       // opening the folder to flush it
  kFsyncFolder,      // flushing the folder
  kListAttributes,   // listing the old file's extended attributes
  kGetAttribute,     // reading one of the old file's extended attributes
  kSetAttribute,     // giving the new file an extended attribute
  kRemoveAttribute,  // taking an extended attribute off the new file
  kSetInodeFlags,    // giving the new file inode flags (chattr)
  kStatusFlags,      // asking how a descriptor is open (fcntl F_GETFL)
};

// The real file system, except that the `occurrence`-th call of kind `call`
// fails with `error` (and does nothing). Records the names of the new files
// it was asked to make.
class FailingFileSystem : public FileSystem {
 public:
  FailingFileSystem(FsCall call, int error, int occurrence = 1)
      : call_(call), error_(error), occurrence_(occurrence) {}

  int Open(const std::string& path, int flags, mode_t mode) override;
  ssize_t Write(int fd, const void* data, std::size_t size) override;
  int Fsync(int fd) override;
  int Fchown(int fd, uid_t owner, gid_t group) override;
  int Fchmod(int fd, mode_t mode) override;
  int Close(int fd) override;
  int Rename(const std::string& from, const std::string& to) override;
  int GetStatusFlags(int fd) override;
  int ListAttributes(int fd, std::vector<std::string>& names) override;
  int GetAttribute(int fd, const std::string& name, std::vector<char>& value) override;
  int SetAttribute(int fd, const std::string& name, const std::vector<char>& value) override;
  int RemoveAttribute(int fd, const std::string& name) override;
  int SetInodeFlags(int fd, int flags) override;

  // Every path it was asked to create, in order.
  std::vector<std::string> tempNames;
  // Whether the chosen call was reached (and failed).
  bool failed = false;

 private:
  // Counts a call of kind `call`; true when this one is to fail.
  bool Fails(FsCall call);

  FsCall call_;
  int error_;
  int occurrence_;
  int seen_ = 0;
  int tempFd_ = -1;
  int folderFd_ = -1;
};

}  // namespace h4::test
