#pragma once

#include <QFont>

namespace h4 {

// The windows' font: "MS Sans Serif" 8 point where it is installed, otherwise
// the system's user-interface font.
QFont WindowFont();

// The text view's font: "Courier New" 9 point where it is installed,
// otherwise the system's monospaced font at 9 point.
QFont TextViewFont();

}  // namespace h4
