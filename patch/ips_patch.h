#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace h4 {

// The largest offset an IPS record can name (three bytes) is 0xFFFFFF; a
// record's size field is two bytes, and a size of 0 would mean a run-length
// record, so every record carries 1 to 0xFFFF bytes.
inline constexpr std::uint32_t kIpsMaxRecordSize = 0xFFFF;
inline constexpr std::uint32_t kIpsOffsetLimit = 0x1000000;
// A record may not start here: its offset bytes would read as the "EOF"
// trailer.
inline constexpr std::uint32_t kIpsEofOffset = 0x454F46;

// Makes an IPS patch that turns `before` into `after`: the "PATCH" header,
// one record per run of changed bytes (nearby runs joined, long runs split),
// and the "EOF" trailer. Returns nullopt when the two images differ in size
// or differ at an offset IPS cannot address (0x1000000 and above).
std::optional<std::vector<std::uint8_t>> MakeIpsPatch(std::span<const std::uint8_t> before,
                                                      std::span<const std::uint8_t> after);

}  // namespace h4
