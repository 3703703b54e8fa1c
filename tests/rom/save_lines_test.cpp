#include "rom/save_lines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace h4 {
namespace {

// Each warning of a save is one line naming the file and then its reason,
// in the order the save met them.
TEST(SaveWarningLines, NameTheFileAndGiveEachReasonInOrder) {
  ReplaceResult saved;
  saved.warnings = {{ReplaceWarningKind::kInodeFlagsNotKept, EOPNOTSUPP},
                    {ReplaceWarningKind::kOwnerNotKept, EPERM},
                    {ReplaceWarningKind::kGroupNotKept, EPERM},
                    {ReplaceWarningKind::kFolderNotFlushed, EACCES}};
  EXPECT_EQ(SaveWarningLines("/d/game.nes", saved),
            (std::vector<std::string>{
                "Warning: '/d/game.nes' was saved without its attribute flags (chattr).",
                "       Operation not supported.",
                "Warning: '/d/game.nes' was saved, but its owner could not be kept: it now "
                "belongs to the user who saved it.",
                "       Operation not permitted.",
                "Warning: '/d/game.nes' was saved, but its group could not be kept: the group's "
                "rights were dropped.",
                "       Operation not permitted.",
                "Warning: '/d/game.nes' was saved, but its folder could not be flushed to disk.",
                "       Permission denied."}));
  EXPECT_EQ(SaveWarningLines("/d/game.nes", ReplaceResult{}), std::vector<std::string>{});
}

// A split of hard links failed nothing: its line names the count, and no
// reason follows.
TEST(SaveWarningLines, HardLinksSplitNameTheirCount) {
  ReplaceResult saved;
  saved.warnings = {{ReplaceWarningKind::kHardLinksSplit, 0, 2},
                    {ReplaceWarningKind::kHardLinksSplit, 0, 3}};
  EXPECT_EQ(SaveWarningLines("/d/game.nes", saved),
            (std::vector<std::string>{
                "Warning: '/d/game.nes' had 2 hard links: it was saved as a new file, and the "
                "other link keeps the old content.",
                "Warning: '/d/game.nes' had 3 hard links: it was saved as a new file, and the 2 "
                "other links keep the old content."}));
}

}  // namespace
}  // namespace h4
