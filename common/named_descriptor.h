#pragma once

#include <string>

#include "common/file_system.h"

namespace h4 {

// Whose descriptors a folder lists: none (an ordinary folder), this
// process's (/proc/self/fd, /dev/fd), or another process's.
enum class DescriptorFolder { kNone, kOwn, kOther };

// The descriptor a path names, and whose it is.
struct NamedDescriptor {
  DescriptorFolder folder = DescriptorFolder::kNone;
  int fd = -1;
};

// The descriptor that `path` names, through `fs`: /dev/stdin, /dev/stdout,
// /dev/stderr and /dev/fd/N as written; otherwise its folder part resolved
// as the system resolves it (links, "." and "..", relative to the working
// folder) and compared with the descriptor folders (/proc/P/fd and
// /proc/P/task/T/fd), and symbolic links in its last part followed one at a
// time (before the system would: /proc/self/fd/N leads to the name of what
// the descriptor refers to, which may be gone). None when it names no
// descriptor.
NamedDescriptor DescriptorBehind(FileSystem& fs, const std::string& path);

}  // namespace h4
