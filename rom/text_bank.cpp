#include "rom/text_bank.h"

namespace h4 {

std::uint16_t FileOffsetToCpu(std::int32_t offset) {
  // Unsigned arithmetic: the same low 16 bits as the signed subtraction, and
  // no overflow for offsets near the bottom of the signed range.
  return static_cast<std::uint16_t>((static_cast<std::uint32_t>(offset) - 0x4010u) & 0xFFFFu);
}

}  // namespace h4
