#include "rom/save_lines.h"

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
    }
    lines.push_back(ReasonLine(SystemReason(warning.error)));
  }
  return lines;
}

}  // namespace h4
