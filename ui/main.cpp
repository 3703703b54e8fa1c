#include "ui/start_up.h"

// The window program h4text: the start-up alone, with nothing added.
int main(int argc, char* argv[]) { return h4::RunWindowProgram(argc, argv); }
