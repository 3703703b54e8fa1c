#pragma once

#include <QIcon>
#include <QImage>

namespace h4 {

// The program's own pictures, drawn when asked for; nothing is loaded from
// files.

// The main window's icon: a game cartridge marked "H4", at 16, 32 and 48
// pixels.
QIcon ProgramIconSet();

// One size of that icon.
QImage ProgramIconImage(int size);

// The about box's picture: 256 by 224 pixels (the console's screen), 256
// colours.
QImage AboutPicture();

}  // namespace h4
