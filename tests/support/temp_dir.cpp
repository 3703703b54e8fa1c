/*
 * Gives a test its own folder for the life of a TempDir object, with helpers that write and read
 * whole files. Files are opened in binary mode, so line ends and zero bytes pass through
 * unchanged.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace h4::test {

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place, so path_ can be set only after the call.
  std::string pattern = (std::filesystem::temp_directory_path() / "h4test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary folder";
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything removable again, whatever a test changed.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
    // Entries cannot be deleted from a folder without write permission; add leaves the other
    // permission bits alone.
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::File(std::string_view name) const { return path_ + "/" + std::string(name); }

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // ASSERT_TRUE leaves only this helper; the calling test runs on.
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

void WriteFileText(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

std::string TestDataDir() { return H4_TESTDATA_DIR; }

}  // namespace h4::test
