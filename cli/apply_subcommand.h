#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace h4 {

// h4text-cli apply ROM PATCH -o OUT [--header]
//
// Loads ROM, applies the IPS or BPS patch PATCH as Apply patch... does
// (ApplyPatchFile: refused whole, with its Log lines on `err`, when any part
// of it does not apply; an IPS patch that changes the 16-byte header only
// with --header, the standing Yes to the window's question) and writes the
// result to OUT, never half written; ROM is left alone. OUT must not be ROM
// or PATCH. Returns an ExitCode.
int RunApplySubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace h4
