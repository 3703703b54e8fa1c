/*
 * Names the checksum file of a patch and builds its text as plain strings, without touching a file
 * itself. PatchChecksumsText hashes both images twice, once whole and once through
 * Sha1WithoutHeader; the caller supplies the result's name, for which PatchResultName offers a
 * default.
 */
#include "patch/patch_checksums.h"

#include <filesystem>

#include "common/hex_digest.h"
#include "common/sha1.h"
#include "rom/image_identity.h"

namespace h4 {

namespace {

std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

std::string PatchChecksumsPath(const std::string& patchPath) { return patchPath + ".sha1"; }

std::string PatchResultName(const std::string& patchPath, const std::string& sourceName) {
  const std::filesystem::path patch = std::filesystem::path(patchPath).filename();
  const std::filesystem::path source = std::filesystem::path(sourceName).filename();
  const std::string extension = source.has_extension() ? source.extension().string() : ".nes";
  std::string name = patch.stem().string() + extension;
  // With "game.ips" and "game.nes" both images would be called "game.nes", and one name would
  // stand for two checksums; the result becomes "game-patched.nes" instead.
  if (name == source.string()) name = patch.stem().string() + "-patched" + extension;
  return name;
}

std::string PatchChecksumsText(const std::string& patchPath, std::span<const std::uint8_t> source,
                               const std::string& sourceName, std::span<const std::uint8_t> result,
                               const std::string& resultName) {
  const std::string patch = FileName(patchPath);
  const std::string from = FileName(sourceName);
  const std::string to = FileName(resultName);
  std::string text;
  text += "# " + patch + " turns " + from + " into " + to + ".\n";
  // The ending must stay the one PatchChecksumsPath adds, or the command names a file that does
  // not exist.
  text += "# Check an image before patching: sha1sum -c --ignore-missing " + patch + ".sha1\n";
  text += "# SHA-1 without the 16-byte iNES header (as ROM lists give it):\n";
  text += "#   " + from + ": " + HexDigest(Sha1WithoutHeader(source)) + "\n";
  text += "#   " + to + ": " + HexDigest(Sha1WithoutHeader(result)) + "\n";
  text += HexDigest(Sha1Of(source)) + "  " + from + "\n";
  text += HexDigest(Sha1Of(result)) + "  " + to + "\n";
  return text;
}

}  // namespace h4
