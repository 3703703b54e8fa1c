#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace h4 {

// h4text-cli info ROM: loads the cartridge image ROM and prints which image
// it is (ImageIdentityLines: the header's fields, the CRC-32, MD5 and SHA-1
// of the file and of the image without its header) to `out`. Returns an
// ExitCode.
int RunInfoSubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace h4
