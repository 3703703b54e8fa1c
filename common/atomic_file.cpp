#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace h4 {

namespace {

// Owns a POSIX file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports whether the close succeeded (a close can report a
  // deferred write error).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The file that a write to `path` really changes: symbolic links followed.
std::string RealTarget(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::canonical(path, ec);
  return ec ? path : canonical.string();
}

ReplaceResult WriteInPlace(const std::string& target, std::span<const std::uint8_t> bytes) {
  Fd fd(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (!fd.valid()) return ReplaceResult::kWriteFailed;
  if (!WriteAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 || !fd.Close()) {
    return ReplaceResult::kWriteFailed;
  }
  return ReplaceResult::kOk;
}

ReplaceResult ReplaceExisting(const std::string& path, std::span<const std::uint8_t> bytes,
                              const struct stat* old) {
  const std::string target = RealTarget(path);
  const std::filesystem::path targetPath(target);
  const std::string folder =
      targetPath.has_parent_path() ? targetPath.parent_path().string() : std::string(".");
  std::string temp = folder + "/." + targetPath.filename().string() + ".h4tmp-XXXXXX";
  std::vector<char> tempName(temp.begin(), temp.end());
  tempName.push_back('\0');

  Fd fd(::mkostemp(tempName.data(), O_CLOEXEC));
  if (!fd.valid()) return WriteInPlace(target, bytes);
  temp.assign(tempName.data());

  bool ok = WriteAll(fd.get(), bytes);
  if (ok && old != nullptr) {
    ok = ::fchmod(fd.get(), old->st_mode & 07777) == 0;
    // Keeping the owner only matters (and only works) when running as root.
    if (ok && ::geteuid() == 0) (void)!::fchown(fd.get(), old->st_uid, old->st_gid);
  }
  ok = ok && ::fsync(fd.get()) == 0;
  ok = fd.Close() && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return ReplaceResult::kWriteFailed;
  }
  // Make the rename itself durable.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
  return ReplaceResult::kOk;
}

}  // namespace

ReplaceResult ReplaceFileContent(const std::string& path, std::span<const std::uint8_t> bytes) {
  // The same test a plain open for writing makes, without emptying the file.
  // A file that did not exist is created here, and removed again if the
  // write then fails, so a failure leaves nothing behind.
  struct stat old {};
  bool haveMode = false;
  bool created = false;
  {
    Fd probe(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (!probe.valid() && errno == ENOENT) {
      probe = Fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      created = probe.valid();
    }
    if (!probe.valid()) return ReplaceResult::kCannotOpen;
    haveMode = ::fstat(probe.get(), &old) == 0;
  }
  const ReplaceResult result = ReplaceExisting(path, bytes, haveMode ? &old : nullptr);
  if (result != ReplaceResult::kOk && created) ::unlink(path.c_str());
  return result;
}

}  // namespace h4
