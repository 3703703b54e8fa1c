#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace h4::bench {

// Script text lines of 40 to 90 characters: English-like words, bracketed
// names in any letter case, raw codes. Every character has an entry in
// FullTable. The same lines for the same total every time.
std::vector<std::string> ScriptLines(std::size_t totalCharacters);

}  // namespace h4::bench
