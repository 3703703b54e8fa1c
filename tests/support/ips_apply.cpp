/*
 * Walks through an IPS patch record by record, copying each one's bytes into an image passed by
 * value, so the caller's own stays as it was. Reporting a failure does not leave the function, so
 * each fault also returns at once.
 */
#include "support/ips_apply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace h4::test {

std::vector<std::uint8_t> ApplyIpsPatch(const std::vector<std::uint8_t>& patch,
                                        std::vector<std::uint8_t> image,
                                        std::vector<IpsRecord>& records) {
  if (patch.size() < 5 || std::string(patch.begin(), patch.begin() + 5) != "PATCH") {
    ADD_FAILURE() << "no PATCH header";
    return image;
  }
  std::size_t p = 5;
  while (true) {
    // Three bytes are the least that can follow: the trailer or an offset.
    if (p + 3 > patch.size()) {
      ADD_FAILURE() << "patch ends without EOF";
      return image;
    }
    // Tested before the record is read, so an offset of 0x454F46 would be taken for the trailer.
    if (patch[p] == 'E' && patch[p + 1] == 'O' && patch[p + 2] == 'F') {
      EXPECT_EQ(p + 3, patch.size()) << "bytes after EOF";
      return image;
    }
    if (p + 5 > patch.size()) {
      ADD_FAILURE() << "truncated record header";
      return image;
    }
    // Bytes 01 02 03 00 10 mean offset 0x010203 and size 0x10.
    const std::uint32_t offset = (patch[p] << 16) | (patch[p + 1] << 8) | patch[p + 2];
    const std::uint32_t size = (patch[p + 3] << 8) | patch[p + 4];
    p += 5;
    // Added before the check, so a faulty record is the last in the list.
    records.push_back({offset, size});
    if (size == 0 || p + size > patch.size() || offset + size > image.size()) {
      ADD_FAILURE() << std::hex << "bad record at 0x" << offset << " size 0x" << size;
      return image;
    }
    std::copy(patch.begin() + static_cast<std::ptrdiff_t>(p),
              patch.begin() + static_cast<std::ptrdiff_t>(p + size), image.begin() + offset);
    p += size;
  }
}

}  // namespace h4::test
