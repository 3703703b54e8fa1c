#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace h4 {

// The file of checksums that goes beside every patch the program writes:
// the patch's own name with ".sha1" added ("halcyra4-de.ips.sha1").
std::string PatchChecksumsPath(const std::string& patchPath);

// The name the patched image goes by in the checksums file when nothing
// names it (no project output): the patch's name with the source's
// extension ("halcyra4-de.ips" from "halcyra4.nes" gives "halcyra4-de.nes"),
// "-patched" added to its stem when that would be the source's own name.
std::string PatchResultName(const std::string& patchPath, const std::string& sourceName);

// The content of the checksums file of a patch named `patchPath` that turns
// `source` (the image named `sourceName`) into `result` (named `resultName`):
// comment lines (which sha1sum -c skips) that say how to check it and give
// the SHA-1 of both images without their 16-byte header, the figures ROM
// lists use; then one line each, "SHA1  NAME", for the two whole files, as
// sha1sum writes them. `sha1sum -c --ignore-missing FILE.sha1` in the
// folder of the image then tells whether it is the patch's source (or, once
// patched, its result). Names are file names without their folders.
std::string PatchChecksumsText(const std::string& patchPath, std::span<const std::uint8_t> source,
                               const std::string& sourceName, std::span<const std::uint8_t> result,
                               const std::string& resultName);

}  // namespace h4
