/*
 * Builds the indented reason line and looks up errno wording through the standard generic
 * category.
 */
#include "common/reason_line.h"

#include <system_error>

namespace h4 {

std::string ReasonLine(std::string_view reason) {
  std::string line = "       ";
  line += reason;
  line += '.';
  return line;
}

std::string SystemReason(int error) { return std::generic_category().message(error); }

}  // namespace h4
