/*
 * Checks the MD5 and SHA-1 code in two ways. A table of published digests is compared with the
 * one-call functions and with objects fed the same message in pieces. Generated data is then
 * written to a temporary file, and the system's command-line tools must give the same digests for
 * it. Both tests compare digests as hex text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/hex_digest.h"
#include "common/md5.h"
#include "common/sha1.h"

namespace h4 {
namespace {

// The span borrows the characters, so the text must outlive its use.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

struct DigestCase {
  std::string message;
  const char* md5;
  const char* sha1;
};

// The test suite of RFC 1321 (appendix A.5) and the examples of FIPS 180
// (one block, two blocks, a million 'a'), each message under both digests.
std::vector<DigestCase> KnownDigests() {
  // The 56-byte message needs a second block: with one padding byte and the 8-byte length it comes
  // to 65 bytes, one more than a block holds.
  return {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"a", "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0",
       "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b",
       "32d10c7b8cf96570ca04ce37f2a19d84240d3a89"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f", "761c457bf73b14d27e9e9265c46f4b4dda11f940"},
      {Repeated("1234567890", 8), "57edf4a22be3c955ac49da2e2107b67a",
       "50abf5706a150990a08b2c5ea40fa0e585554732"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "8215ef0796a20bcaaae116d3876c664a", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21",
       "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
}

TEST(Digests, KnownVectorsWholeAndInPieces) {
  for (const DigestCase& c : KnownDigests()) {
    // Keeps failure output short for the million-character message; substr stops at the end of
    // shorter ones.
    const std::string_view shown = std::string_view(c.message).substr(0, 20);
    EXPECT_EQ(HexDigest(Md5Of(Bytes(c.message))), c.md5) << "md5 of \"" << shown << "\"";
    EXPECT_EQ(HexDigest(Sha1Of(Bytes(c.message))), c.sha1) << "sha1 of \"" << shown << "\"";
    // Pieces that straddle the 64-byte blocks and the padding's 56-byte mark.
    for (const std::size_t piece : {1u, 7u, 55u, 56u, 63u, 64u, 65u}) {
      // Fresh objects for each piece size, so no state carries over from the previous round.
      Md5 md5;
      Sha1 sha1;
      // The empty message never enters this loop, so Finish is also tested without a preceding
      // Update.
      for (std::size_t at = 0; at < c.message.size(); at += piece) {
        // The last piece may be shorter: 80 bytes in pieces of 63 give 63 and 17.
        const std::string_view part = std::string_view(c.message).substr(at, piece);
        md5.Update(Bytes(part));
        sha1.Update(Bytes(part));
      }
      EXPECT_EQ(HexDigest(md5.Finish()), c.md5) << "md5 of \"" << shown << "\" in " << piece;
      EXPECT_EQ(HexDigest(sha1.Finish()), c.sha1) << "sha1 of \"" << shown << "\" in " << piece;
    }
  }
}

// The first field of what `command` prints, or empty when it cannot run.
std::string FirstField(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);
  // Without a space in the output, find gives npos and the whole text is returned.
  return out.substr(0, out.find(' '));
}

// Lengths at each way a message ends against the padding and a file the size of a cartridge image,
// against the system's own md5sum and sha1sum.
TEST(Digests, AgreeWithMd5sumAndSha1sum) {
  // A digest prints as two hex digits per byte, 40 for SHA-1 and 32 for MD5; a missing tool gives
  // another length and the test is skipped.
  if (FirstField("sha1sum /dev/null 2>/dev/null").size() != 40 ||
      FirstField("md5sum /dev/null 2>/dev/null").size() != 32) {
    GTEST_SKIP() << "md5sum or sha1sum is not available";
  }
  // The process id keeps test processes running at the same time from sharing a file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("h4-digest-" + std::to_string(::getpid()));
  std::vector<std::uint8_t> data(0x40010);
  for (std::size_t i = 0; i < data.size(); ++i) {
    // The shifted term keeps the data from repeating every 256 bytes: index 0 gives 0, index 256
    // gives 2.
    data[i] = static_cast<std::uint8_t>(i * 167 + (i >> 7));
  }
  // 55 bytes plus 9 of padding and length fill one block exactly, while 56 need two; 119 and 120
  // are the same edge one block later.
  for (const std::size_t length :
       {std::size_t{0}, std::size_t{1}, std::size_t{55}, std::size_t{56}, std::size_t{57},
        std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{119}, std::size_t{120},
        std::size_t{128}, data.size()}) {
    const std::span<const std::uint8_t> bytes(data.data(), length);
    {
      // The inner scope closes the stream, so the bytes are written out before the tools read the
      // file.
      std::ofstream file(path, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_EQ(HexDigest(Md5Of(bytes)), FirstField("md5sum '" + path.string() + "'"))
        << "length " << length;
    EXPECT_EQ(HexDigest(Sha1Of(bytes)), FirstField("sha1sum '" + path.string() + "'"))
        << "length " << length;
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace h4
