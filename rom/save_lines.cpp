/*
 * Turns the warnings of a successful save into Log lines, in the order the save lists them. Each
 * kind picks its own sentence in the switch, and the shared step after it adds the reason made
 * from the warning's error code. Split hard links leave the loop early and give a single line.
 */
#include "rom/save_lines.h"

#include <cstdint>

#include "common/reason_line.h"

namespace h4 {

std::vector<std::string> SaveWarningLines(const std::string& path, const ReplaceResult& saved) {
  std::vector<std::string> lines;
  for (const ReplaceWarning& warning : saved.warnings) {
    switch (warning.kind) {
      case ReplaceWarningKind::kFolderNotFlushed:
        lines.push_back("Warning: '" + path +
                        "' was saved, but its folder could not be flushed to disk.");
        break;
      case ReplaceWarningKind::kInodeFlagsNotKept:
        lines.push_back("Warning: '" + path + "' was saved without its attribute flags (chattr).");
        break;
      case ReplaceWarningKind::kOwnerNotKept:
        lines.push_back("Warning: '" + path +
                        "' was saved, but its owner could not be kept: it now belongs to the "
                        "user who saved it.");
        break;
      case ReplaceWarningKind::kGroupNotKept:
        lines.push_back("Warning: '" + path +
                        "' was saved, but its group could not be kept: the group's rights were "
                        "dropped.");
        break;
      case ReplaceWarningKind::kHardLinksSplit: {
        // The count includes the name being saved, so 2 links read "the other link keeps" and 3
        // read "the 2 other links keep".
        const std::uint64_t others = warning.links - 1;
        lines.push_back(
            "Warning: '" + path + "' had " + std::to_string(warning.links) +
            " hard links: it was saved as a new file, and the " +
            (others == 1 ? "other link keeps" : std::to_string(others) + " other links keep") +
            " the old content.");
        // Goes on with the for loop, where a break would reach the ReasonLine call below.
        continue;  // nothing failed: no reason line
      }
    }
    lines.push_back(ReasonLine(SystemReason(warning.error)));
  }
  return lines;
}

}  // namespace h4
