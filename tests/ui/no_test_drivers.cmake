# Fails when the shipped window program holds the name of a test's
# environment variable (H4TEXT_TEST_...): such a program could change what it
# does because of one. The tests' own window program must hold them, or the
# check would find nothing anywhere.
#
#   cmake -DSHIPPED=<h4text> -DTEST_WINDOW=<h4text_test_window> -P no_test_drivers.cmake

cmake_minimum_required(VERSION 3.25)

file(STRINGS "${SHIPPED}" found REGEX "H4TEXT_TEST_")
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "${SHIPPED} reads test variables: ${found}")
endif()
file(STRINGS "${TEST_WINDOW}" drivers REGEX "H4TEXT_TEST_(ANSWER|TYPE|DUMP)")
list(LENGTH drivers count)
if(count LESS 3)
  message(FATAL_ERROR "the check finds no test variable in ${TEST_WINDOW}: ${drivers}")
endif()
