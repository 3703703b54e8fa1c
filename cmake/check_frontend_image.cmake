# Fails when a frontend reaches into the cartridge image: its buffers, or a
# new path written over the image's RomPath to send a save elsewhere. The frontends read
# the image through the core's accessors (ImageBytes, LoadedImageBytes) and
# save through the commands' path forms.
# -DSOURCE_DIR=the source tree -DFRONTENDS="ui;cli;web"
set(found "")
foreach(frontend IN LISTS FRONTENDS)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${frontend}/*.h" "${SOURCE_DIR}/${frontend}/*.cpp")
  foreach(source IN LISTS sources)
    file(READ "${source}" text)
    if(text MATCHES "(\\.|->)Buffers([^A-Za-z0-9_]|$)" OR
       text MATCHES "(RomImage|rom_|rom)(\\.|->)RomPath[ \t]*=[^=]")
      file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
      list(APPEND found "${name}")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " names)
  message(FATAL_ERROR "A frontend reaches into the image's buffers or rewrites its path in:\n  ${names}")
endif()
