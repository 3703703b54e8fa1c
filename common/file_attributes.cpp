#include "common/file_attributes.h"

#if defined(__linux__)
#include <linux/fs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

namespace h4 {

namespace {

// The access control list, as an extended attribute.
constexpr char kAccessAclName[] = "system.posix_acl_access";

// The inode flags (chattr) a user may set on a regular file, which a saved
// file keeps where its file system takes them. Immutable and append-only are
// not among them: a file with either cannot be opened for writing, so no
// save of one gets this far.
#if defined(__linux__)
constexpr int kKeptInodeFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
                                FS_NOATIME_FL | FS_NOCOMP_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL |
                                FS_NOCOW_FL;
#else
constexpr int kKeptInodeFlags = 0;
#endif

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Gives the new file `to` the kept inode flags of the old file `from`. 0 when
// they are kept or there are none, else the errno value of the refusal. A
// file system without inode flags has none to keep.
int CopyInodeFlags(FileSystem& fs, int from, int to) {
  int old = 0;
  int now = 0;
  if (fs.GetInodeFlags(from, old) != 0) return 0;
  if ((old & kKeptInodeFlags) == 0) return 0;
  if (fs.GetInodeFlags(to, now) != 0) return errno;
  const int wanted = (now & ~kKeptInodeFlags) | (old & kKeptInodeFlags);
  if (wanted != now && fs.SetInodeFlags(to, wanted) != 0) return errno;
  return 0;
}

// Takes off the new file `to` an access control list it inherited from the
// folder's default one when the old file `from` has none: it would let
// others in. 0, or the errno value of the call that failed. A file system
// without extended attributes has no such list.
int DropInheritedAcl(FileSystem& fs, int from, int to) {
  std::vector<std::string> names;
  if (fs.ListAttributes(from, names) != 0) return errno == ENOTSUP ? 0 : errno;
  if (Has(names, kAccessAclName)) return 0;
  std::vector<std::string> present;
  if (fs.ListAttributes(to, present) != 0) return errno == ENOTSUP ? 0 : errno;
  if (Has(present, kAccessAclName) && fs.RemoveAttribute(to, kAccessAclName) != 0 &&
      errno != ENODATA) {
    return errno;
  }
  return 0;
}

// Takes the owning group's rights out of an access control list as the
// system stores it (a version, then entries of a tag, the rights and an id):
// for a file that now belongs to another group, whose members the list's
// group entry would let in. The users and groups the list names keep what
// it gave them: their entries and the mask that bounds them stay. The rights
// of the list's group class (what the mode's group bits show: the mask,
// else the owning group's entry) as changed; nullopt when the value is not
// such a list.
std::optional<mode_t> ClearGroupInAcl(std::vector<char>& value) {
  constexpr std::size_t kHeader = 4;
  constexpr std::size_t kEntry = 8;
  constexpr std::uint16_t kGroupObj = 0x04;
  constexpr std::uint16_t kMask = 0x10;
  if (value.size() < kHeader || (value.size() - kHeader) % kEntry != 0) return std::nullopt;
  // The version and the fields are little-endian whatever the machine.
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(value[at]); };
  if (byte(0) != 2 || byte(1) != 0 || byte(2) != 0 || byte(3) != 0) return std::nullopt;
  std::optional<mode_t> mask;
  for (std::size_t at = kHeader; at < value.size(); at += kEntry) {
    const std::uint16_t tag = static_cast<std::uint16_t>(byte(at) | (byte(at + 1) << 8));
    if (tag == kGroupObj) {
      value[at + 2] = 0;
      value[at + 3] = 0;
    } else if (tag == kMask) {
      mask = static_cast<mode_t>(byte(at + 2) & 07);
    }
  }
  return mask.value_or(0);
}

// Gives the new file `to` the extended attributes of the old file `from`,
// every one the user may read, in every namespace (user., security.,
// trusted., system.: the access control list is system.posix_acl_access).
// When the file could not be given its old group (`groupKept` false), the
// list goes without the owning group's rights (ClearGroupInAcl), and
// `groupClass` gets the rights its group class then has. 0, or the errno
// value of the call that failed. A file system without extended attributes
// has none to copy.
int CopyAttributes(FileSystem& fs, int from, int to, bool groupKept,
                   std::optional<mode_t>& groupClass) {
  std::vector<std::string> names;
  if (fs.ListAttributes(from, names) != 0) return errno == ENOTSUP ? 0 : errno;
  std::vector<std::string> present;
  if (fs.ListAttributes(to, present) != 0 && errno != ENOTSUP) return errno;
  // The access control list last, after the mode and everything else: its
  // mask is then the old one, not the group bits of a mode set after it.
  std::stable_partition(names.begin(), names.end(),
                        [](const std::string& name) { return name != kAccessAclName; });
  std::vector<char> value;
  std::vector<char> current;
  for (const std::string& name : names) {
    if (fs.GetAttribute(from, name, value) != 0) {
      if (errno == ENODATA) continue;  // removed since it was listed
      return errno;
    }
    if (name == kAccessAclName && !groupKept) {
      groupClass = ClearGroupInAcl(value);
      if (!groupClass) return EINVAL;
    }
    // One the new file has already (a security label the system gave it)
    // needs no right to set it.
    if (Has(present, name) && fs.GetAttribute(to, name, current) == 0 && current == value) {
      continue;
    }
    if (fs.SetAttribute(to, name, value) != 0) return errno;
  }
  return 0;
}

// Gives the new file `fd` the old file's owner and group, each on its own
// when both at once are refused: a user may own a file without being in its
// group, or be in its group without owning it.
OwnersKept GiveOwners(FileSystem& fs, int fd, const struct stat& old) {
  if (fs.Fchown(fd, old.st_uid, old.st_gid) == 0) return {true, true, 0, 0};
  OwnersKept kept;
  kept.owner = fs.Fchown(fd, old.st_uid, static_cast<gid_t>(-1)) == 0;
  if (!kept.owner) kept.ownerError = errno;
  kept.group = fs.Fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
  if (!kept.group) kept.groupError = errno;
  return kept;
}

// The new file's permission bits: the old file's, but set-user-ID only with
// its owner, and set-group-ID and the group's rights only with its group, as
// they would now be someone else's (the saver's group's rights over a file
// that group never had).
mode_t KeptMode(mode_t old, OwnersKept kept) {
  mode_t mode = old & 07777;
  if (!kept.owner) mode &= ~mode_t{S_ISUID};
  if (!kept.group) mode &= ~(mode_t{S_ISGID} | mode_t{S_IRWXG});
  return mode;
}

}  // namespace h4
