# Fails when a source file of FOLDERS breaks the rule RULE:
#   core-window     a folder of the core implements the window layer: the core
#                   reaches the user through WindowLayer and never stands in
#                   for the window itself (a routine that keeps or drops its
#                   own Log lines is a LogSink);
#   frontend-image  a frontend reaches into the cartridge image: its buffers,
#                   or a new path written over the image's RomPath to send a
#                   save elsewhere. The frontends read the image through the
#                   core's accessors (ImageBytes, LoadedImageBytes) and save
#                   through the commands' path forms.
# -DSOURCE_DIR=the source tree -DFOLDERS="common;rom;..." -DRULE=core-window
if(RULE STREQUAL "core-window")
  set(patterns "public[ \t\r\n]+WindowLayer")
  set(what "The core implements the window layer in")
elseif(RULE STREQUAL "frontend-image")
  set(patterns "(\\.|->)Buffers([^A-Za-z0-9_]|$)" "(RomImage|rom_|rom)(\\.|->)RomPath[ \t]*=[^=]")
  set(what "A frontend reaches into the image's buffers or rewrites its path in")
else()
  message(FATAL_ERROR "check_sources: no rule '${RULE}'")
endif()

set(found "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(READ "${source}" text)
    foreach(pattern IN LISTS patterns)
      if(text MATCHES "${pattern}")
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
        list(APPEND found "${name}")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " names)
  message(FATAL_ERROR "${what}:\n  ${names}")
endif()
