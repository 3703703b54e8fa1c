#include "common/named_descriptor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace h4 {

namespace {

// The descriptor number `name` spells as a descriptor folder lists it
// (decimal, without a sign or a leading zero), or -1.
int DescriptorNumber(std::string_view name) {
  if (name.empty() || name.size() > 9) return -1;
  if (name.size() > 1 && name.front() == '0') return -1;
  int fd = 0;
  for (const char c : name) {
    if (c < '0' || c > '9') return -1;
    fd = fd * 10 + (c - '0');
  }
  return fd;
}

// The descriptor that `path`, as written, names without looking at the
// file system: 0, 1 and 2 for /dev/stdin, /dev/stdout and /dev/stderr (also
// where the system has no /proc to lead them to), N for /dev/fd/N; -1 for
// any other path.
int DescriptorSpelled(const std::string& path) {
  const std::string name = std::filesystem::path(path).lexically_normal().string();
  if (name == "/dev/stdin") return 0;
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  if (name.starts_with("/dev/fd/")) return DescriptorNumber(std::string_view(name).substr(8));
  return -1;
}

// Whether the process or thread number `id` is this process or one of its
// threads (each has a folder of its own in /proc, listed or not).
bool IsThisProcess(FileSystem& fs, std::string_view id) {
  const std::string pid = std::to_string(::getpid());
  if (id == pid) return true;
  struct stat st {};
  return fs.Lstat("/proc/" + pid + "/task/" + std::string(id), &st) == 0;
}

// /proc/P/fd and /proc/P/task/T/fd (what /dev/fd, /proc/self/fd and
// /proc/thread-self/fd resolve to) list the descriptors of process P.
DescriptorFolder DescriptorFolderAt(FileSystem& fs, std::string_view folder) {
  const auto number = [](std::string_view part) {
    return !part.empty() &&
           std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!folder.starts_with("/proc/") || !folder.ends_with("/fd")) return DescriptorFolder::kNone;
  const std::string_view middle = folder.substr(6, folder.size() - 9);
  const std::size_t slash = middle.find('/');
  const std::string_view process = middle.substr(0, slash);
  if (!number(process)) return DescriptorFolder::kNone;
  if (slash != std::string_view::npos) {
    const std::string_view rest = middle.substr(slash + 1);
    if (!rest.starts_with("task/") || !number(rest.substr(5))) return DescriptorFolder::kNone;
  }
  return IsThisProcess(fs, process) ? DescriptorFolder::kOwn : DescriptorFolder::kOther;
}

}  // namespace

NamedDescriptor DescriptorBehind(FileSystem& fs, const std::string& path) {
  std::string name = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    if (const int fd = DescriptorSpelled(name); fd >= 0) return {DescriptorFolder::kOwn, fd};
    const std::size_t slash = name.find_last_of('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") return {};
    std::string folder;
    if (fs.RealPath(FolderOf(name), folder) != 0) return {};
    if (const int fd = DescriptorNumber(last); fd >= 0) {
      if (const DescriptorFolder whose = DescriptorFolderAt(fs, folder);
          whose != DescriptorFolder::kNone) {
        return {whose, fd};
      }
    }
    const std::string resolved = (folder == "/" ? "" : folder) + "/" + last;
    struct stat st {};
    if (fs.Lstat(resolved, &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    std::string next;
    if (fs.ReadLink(resolved, next) != 0) return {};
    name = next.starts_with('/') ? next : folder + "/" + next;
  }
  return {};
}

}  // namespace h4
