#pragma once

#include <string>
#include <string_view>

namespace h4 {

// The line that follows an error line and says why, as the Log shows it:
// seven blanks, the reason, a full stop ("       No space left on device.").
std::string ReasonLine(std::string_view reason);

// The system's own wording for the error number `error` (an errno value),
// such as "No space left on device".
std::string SystemReason(int error);

}  // namespace h4
