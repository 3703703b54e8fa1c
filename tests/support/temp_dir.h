#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace h4::test {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }
  // Full path of `name` inside the folder.
  std::string File(std::string_view name) const;

 private:
  std::string path_;
};

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteFileText(const std::string& path, std::string_view text);
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

// Folder of the test data shipped with the tests.
std::string TestDataDir();

}  // namespace h4::test
