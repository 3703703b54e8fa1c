#pragma once

namespace h4 {

// What h4text-cli returns to its caller.
enum ExitCode : int {
  kExitSuccess = 0,
  // A step failed; its Log line on standard error says why.
  kExitStepFailed = 1,
  // The command line is wrong; a short usage text went to standard error.
  kExitUsage = 2,
  // Within the program only: a wrong command line whose reason cannot be
  // told, as standard error is one of the run's inputs. main() returns
  // kExitUsage and writes nothing.
  kExitUsageUnsaid = -2,
};

}  // namespace h4
