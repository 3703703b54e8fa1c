# Fails when a folder of the core implements the window layer: the core
# reaches the user through WindowLayer and never stands in for the window
# itself (a routine that keeps or drops its own Log lines is a LogSink).
# -DSOURCE_DIR=the source tree -DLAYERS="common;rom;..."
set(found "")
foreach(layer IN LISTS LAYERS)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(READ "${source}" text)
    if(text MATCHES "public[ \t\r\n]+WindowLayer")
      file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
      list(APPEND found "${name}")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " names)
  message(FATAL_ERROR "The core implements the window layer in:\n  ${names}")
endif()
