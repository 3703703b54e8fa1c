#pragma once

#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

namespace h4 {
class TForm1;
}

namespace h4::test {

class FormWindow;
class TempDir;

// The current folder changed for a test's time, then put back.
class CurrentDir {
 public:
  explicit CurrentDir(const std::string& path);
  CurrentDir(const CurrentDir&) = delete;
  CurrentDir& operator=(const CurrentDir&) = delete;
  ~CurrentDir();

 private:
  std::string previous_;
};

// The lines the Log view shows.
std::vector<std::string> LogViewLines(const TForm1& form);

// Replaces the text line `from` that follows a .TEXT line of the view by
// `to`, as typing would. False when the view has no such line.
bool ReplaceBlockLine(QPlainTextEdit& view, const QString& from, const QString& to);

// Shows the window, waits until it is active and puts the focus in the text
// view. False when the platform never activated it.
bool ShowWithTextViewFocused(TForm1& form);

// Makes the demo cartridge (examples/h4demo) as demo.nes in `dir` and opens
// it and the examples' demo.tbl through Open ROM file and Open TABLE file,
// `window` answering the dialogs. A failure to make it fails the test.
void OpenDemoKit(TForm1& form, FormWindow& window, const TempDir& dir);

// A cartridge file of `size` bytes: the iNES signature, then a pattern
// seeded with `seed`.
std::vector<std::uint8_t> RomBytes(std::size_t size, std::uint8_t seed);

}  // namespace h4::test
