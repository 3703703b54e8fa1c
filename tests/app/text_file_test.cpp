/*
 * Tests that LoadTextFileIntoView hands a file's bytes to the view unchanged, returning 0 and
 * logging success. When the file cannot be opened it returns -1, logs an error and leaves the
 * view's text unset.
 */
#include "app/text_file.h"

#include <gtest/gtest.h>

#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using Lines = std::vector<std::string>;

TEST(LoadTextFileIntoView, PutsTheWholeFileIntoTheViewByteForByte) {
  test::TempDir dir;
  const std::string path = dir.File("script.txt");
  std::string bytes(200000, 'x');
  // Steps of 7 share no factor with 256, so i % 256 takes every byte value, zero and line breaks
  // included.
  for (std::size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i % 256);
  test::WriteFileText(path, bytes);
  test::ScriptedWindow window;
  EXPECT_EQ(LoadTextFileIntoView(window, path), 0);
  EXPECT_EQ(window.text, std::optional<std::string>(bytes));
  EXPECT_EQ(window.LogLines(), (Lines{"TEXT file '" + path + "' loaded successfully!"}));
}

TEST(LoadTextFileIntoView, UnreadableFileLeavesTheView) {
  test::TempDir dir;
  // One path names no file, the other is a directory.
  for (const std::string& path : {dir.File("none.txt"), dir.path()}) {
    test::ScriptedWindow window;
    EXPECT_EQ(LoadTextFileIntoView(window, path), -1);
    EXPECT_FALSE(window.text.has_value());
    EXPECT_EQ(window.LogLines(), (Lines{"Error: Could not open TEXT file '" + path + "'."}));
  }
}

}  // namespace
}  // namespace h4
