#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace h4::test {

// The round trip decode, fill, insert, decode on the sample text bank
// (SampleBankImage with SampleBankTable).

// `templateText` with its first three text blocks filled: "BABA" (the
// string of pointer 0), "ing" (the string without a pointer) and nothing
// (pointer 1's string). Every later string keeps its empty block, so the
// strings after these three move one byte down and pointers 2 to 10 with them.
std::string FillSampleBlocks(std::string_view templateText);

// Where `image` differs from what inserting FillSampleBlocks' script must
// leave (strings at the region's start, the eleven pointers); empty when it
// holds all of it.
std::string FilledSampleImageDifferences(const std::vector<std::uint8_t>& image);

// Where the template decoded from the inserted image lacks the new texts and
// pointers; empty when it has them all.
std::string FilledSampleTemplateDifferences(std::string_view templateText);

}  // namespace h4::test
