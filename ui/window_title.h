#pragma once

#include <QString>
#include <string>

namespace h4 {

// The main window's title: the program's title alone while the view holds
// no file and no change; with a file, its name first ("script.txt[*] - ...");
// "[*]" is where Qt shows the mark of changed text.
QString MainWindowTitle(const std::string& viewFile, bool modified);

}  // namespace h4
