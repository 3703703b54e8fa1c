/*
 * Reads a whole file into memory and only then puts it in the view, so a failed read changes
 * nothing there.
 */
#include "app/text_file.h"

#include <cstdio>

#include "common/unique_file.h"

namespace h4 {

int LoadTextFileIntoView(WindowLayer& window, const std::string& path) {
  const UniqueFile file(std::fopen(path.c_str(), "rb"));
  std::string bytes;
  bool ok = static_cast<bool>(file);
  if (ok) {
    char buffer[1 << 16];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
      bytes.append(buffer, read);
    // fread returns 0 at the end and on an error alike; ferror tells them apart.
    ok = std::ferror(file.get()) == 0;
  }
  if (!ok) {
    window.AppendLog("Error: Could not open TEXT file '" + path + "'.");
    return -1;
  }
  window.ReplaceText(bytes);
  window.AppendLog("TEXT file '" + path + "' loaded successfully!");
  return 0;
}

}  // namespace h4
