# Writes the manual page of h4text-cli from its --help text.
#
#   cmake -DCLI=<h4text-cli> -DVERSION=<version> -DOUT=<page> -P help_to_man.cmake
#
# The help text's first line, "h4text-cli: what it is.", gives the NAME. A
# line that ends in a colon and starts in the first column ("Usage:",
# "Subcommands:") starts a section of that name in capitals, except that
# "Usage" becomes SYNOPSIS; the lines before the first such heading are the
# DESCRIPTION, after the SYNOPSIS. Every line is kept as the help shows it, in no-fill mode, so
# the page says exactly what --help says.

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${CLI}" --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${CLI} --help failed: ${result}")
endif()

# One list element per line. Semicolons and square brackets would change how
# CMake splits the list, so they travel as placeholders.
string(REPLACE ";" "@SEMICOLON@" help "${help}")
string(REPLACE "[" "@OPEN@" help "${help}")
string(REPLACE "]" "@CLOSE@" help "${help}")
string(REGEX REPLACE "\n$" "" help "${help}")
string(REPLACE "\n" ";" lines "${help}")

# The sections in the order a manual page has them: NAME, SYNOPSIS, then the
# help's introduction as DESCRIPTION, then its other sections in order.
set(name "")
set(synopsis "")
set(description "")
set(rest "")
set(section description)
set(first TRUE)
foreach(line IN LISTS lines)
  if(first)
    # "h4text-cli: the command-line companion of ..." -> NAME
    string(REGEX REPLACE "^h4text-cli: *" "" name "${line}")
    string(REGEX REPLACE "\\.$" "" name "${name}")
    string(REPLACE "\\" "\\e" name "${name}")
    set(first FALSE)
    continue()
  endif()
  if(line MATCHES "^([A-Za-z][A-Za-z ]*):$")
    string(TOUPPER "${CMAKE_MATCH_1}" heading)
    if(heading STREQUAL "USAGE")
      set(section synopsis)
    else()
      set(section rest)
      string(APPEND rest ".fi\n.SH ${heading}\n.nf\n")
    endif()
    continue()
  endif()
  # Escapes: backslashes, hyphens, and a line that would read as a request.
  string(REPLACE "\\" "\\e" line "${line}")
  string(REPLACE "-" "\\-" line "${line}")
  if(line MATCHES "^[.']")
    set(line "\\&${line}")
  endif()
  string(APPEND ${section} "${line}\n")
endforeach()

set(page ".TH H4TEXT-CLI 1 \"\" \"h4text ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\nh4text\\-cli \\- ${name}\n")
string(APPEND page ".SH SYNOPSIS\n.nf\n${synopsis}.fi\n")
string(APPEND page ".SH DESCRIPTION\n.nf\n${description}${rest}.fi\n")
string(APPEND page ".SH SEE ALSO\nh4text(1)\n")
string(REPLACE "@SEMICOLON@" ";" page "${page}")
string(REPLACE "@OPEN@" "[" page "${page}")
string(REPLACE "@CLOSE@" "]" page "${page}")
file(WRITE "${OUT}" "${page}")
