#pragma once

#include <functional>

namespace h4 {

class TForm1;

// What a program that starts the window may add to its start: `beforeShow`
// runs once the main window is made, before it shows; `afterStart` once the
// start is done (the offer to recover work answered). The shipped window
// adds nothing; a test's own window program adds its drivers here.
struct StartAdditions {
  std::function<void(TForm1&)> beforeShow;
  std::function<void(TForm1&)> afterStart;
};

// Start-up: the application, its title, the main window, then, once the
// window has shown its first frame, the program's icon, the rest of the
// window's start (TForm1::FinishStart), the about box (hidden), the offer to
// recover work a window that did not close left, and the event loop until
// the main window has closed. An error that escapes any of this is shown in the error box and
// ends the program. Returns the program's exit code.
int RunWindowProgram(int argc, char* argv[], const StartAdditions& additions = {});

}  // namespace h4
