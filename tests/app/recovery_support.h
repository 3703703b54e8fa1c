#pragma once

// What the tests of the recovery copies share: a state folder of their own
// and copies of typed text.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/recovery_format.h"
#include "support/temp_dir.h"

namespace h4::test {

inline std::string ReadAllText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RecoveryStoreTest : public testing::Test {
 protected:
  std::string Folder() const { return dir_.File("state/h4text/recovery"); }

  static RecoveryCopy Copy(std::int64_t savedAt, std::u16string text) {
    RecoveryCopy copy;
    copy.SavedAt = savedAt;
    copy.Text = std::move(text);
    copy.TextModified = true;
    return copy;
  }

  std::size_t CopiesInFolder() const {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      n += entry.path().extension() == ".h4recovery" ? 1 : 0;
    }
    return n;
  }

  TempDir dir_;
};

}  // namespace h4::test
