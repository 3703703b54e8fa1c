#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <vector>

#include "common/file_system.h"

namespace h4 {

// What a safe replace (ReplaceFileContent) gives the new file of the old
// one's, through `fs`: its inode flags, its extended attributes and access
// control list, its owner and group and its permission bits. Each copy
// returns 0, or the errno value of the call that failed.

// The inode flags (chattr) a user may set, kept where the file system takes
// them. 0 when they are kept or there are none, else the errno value of the
// refusal. A file system without inode flags has none to keep.
int CopyInodeFlags(FileSystem& fs, int from, int to);

// Takes off the new file `to` an access control list it inherited from the
// folder's default one when the old file `from` has none: it would let
// others in. A file system without extended attributes has no such list.
int DropInheritedAcl(FileSystem& fs, int from, int to);

// Takes the owning group's rights out of an access control list as the
// system stores it (a version, then entries of a tag, the rights and an id):
// for a file that now belongs to another group, whose members the list's
// group entry would let in. The users and groups the list names keep what
// it gave them: their entries and the mask that bounds them stay. The rights
// of the list's group class (what the mode's group bits show: the mask,
// else the owning group's entry) as changed; nullopt when the value is not
// such a list.
std::optional<mode_t> ClearGroupInAcl(std::vector<char>& value);

// Gives the new file `to` the extended attributes of the old file `from`,
// every one the user may read, in every namespace (user., security.,
// trusted., system.: the access control list is system.posix_acl_access).
// When the file could not be given its old group (`groupKept` false), the
// list goes without the owning group's rights (ClearGroupInAcl), and
// `groupClass` gets the rights its group class then has. A file system
// without extended attributes has none to copy.
int CopyAttributes(FileSystem& fs, int from, int to, bool groupKept,
                   std::optional<mode_t>& groupClass);

// Which of the old file's owner and group the new file got, and why not
// (errno values, 0 when kept).
struct OwnersKept {
  bool owner = false;
  bool group = false;
  int ownerError = 0;
  int groupError = 0;
};

// Gives the new file `fd` the old file's owner and group, each on its own
// when both at once are refused: a user may own a file without being in its
// group, or be in its group without owning it.
OwnersKept GiveOwners(FileSystem& fs, int fd, const struct stat& old);

// The new file's permission bits: the old file's, but set-user-ID only with
// its owner, and set-group-ID and the group's rights only with its group, as
// they would now be someone else's (the saver's group's rights over a file
// that group never had).
mode_t KeptMode(mode_t old, OwnersKept kept);

}  // namespace h4
