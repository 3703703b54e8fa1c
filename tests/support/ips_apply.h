#pragma once

#include <cstdint>
#include <vector>

namespace h4::test {

// One record of an IPS patch: where its bytes go and how many there are.
struct IpsRecord {
  std::uint32_t offset;
  std::uint32_t size;
};

// Applies an IPS patch to `image` the plain way, written apart from the
// program's patch writer: the "PATCH" header, records of a 3-byte big-endian
// offset, a 2-byte big-endian size and the bytes, then "EOF" and nothing
// after it. Checks the framing as it goes and fails the test at the first
// fault (a run-length record, a record past the image's end, a missing
// trailer), returning the image as patched so far. Every record seen is
// appended to `records`, so tests can check their limits.
std::vector<std::uint8_t> ApplyIpsPatch(const std::vector<std::uint8_t>& patch,
                                        std::vector<std::uint8_t> image,
                                        std::vector<IpsRecord>& records);

}  // namespace h4::test
