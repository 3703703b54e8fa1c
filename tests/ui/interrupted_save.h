#pragma once

#include <optional>

namespace h4::test {

// The window's tests run again as a child that saves a large image and is
// signalled meanwhile (interrupted_save_test.cpp). Run in place of the tests
// when the environment asks for that role: the exit code, or nullopt when it
// does not.
std::optional<int> RunInterruptedSaveRole();

}  // namespace h4::test
