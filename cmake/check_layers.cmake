# Checks the folders of the project against the core's layers: a source file
# of a layer folder may include headers of its own folder and of the layers
# it links, directly or through other layers, and of no other folder of the
# project; a source file of another folder with a rule (the frontends, the
# test folders) may include headers of the folders its rule names, a core
# layer standing for itself and every layer it builds on.
#
#   cmake -DLAYERS=<build>/core_layers.txt -DSOURCE_DIR=<source> -P check_layers.cmake
#
# Exits with an error listing every include that breaks the rule.

cmake_minimum_required(VERSION 3.25)

file(STRINGS "${LAYERS}" lines)
set(folders "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([a-z_]+):(.*)$")
    set(name "${CMAKE_MATCH_1}")
    set(depends "${CMAKE_MATCH_2}")
    # Layers come lowest first, so every dependency's closure is known here.
    set(closure "${name}")
    foreach(dependency IN LISTS depends)
      list(APPEND closure ${closure_${dependency}})
    endforeach()
    list(REMOVE_DUPLICATES closure)
    set(closure_${name} "${closure}")
    set(allowed_${name} "${closure}")
    list(APPEND folders "${name}")
  elseif(line MATCHES "^([a-z_/]+)=(.*)$")
    set(folder "${CMAKE_MATCH_1}")
    string(REPLACE "," ";" names "${CMAKE_MATCH_2}")
    set(allowed "")
    foreach(name IN LISTS names)
      if(DEFINED closure_${name})
        list(APPEND allowed ${closure_${name}})
      else()
        list(APPEND allowed ${name})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES allowed)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    set(allowed_${key} "${allowed}")
    list(APPEND folders "${folder}")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "${LAYERS}: a line that is neither a layer nor a rule: ${line}")
  endif()
endforeach()

set(faults "")
set(files 0)
foreach(folder IN LISTS folders)
  string(MAKE_C_IDENTIFIER "${folder}" key)
  file(GLOB sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  list(LENGTH sources count)
  math(EXPR files "${files} + ${count}")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/")
    foreach(include IN LISTS includes)
      string(REGEX MATCH "\"([^\"/]+)/" _ "${include}")
      set(included "${CMAKE_MATCH_1}")
      if(NOT included IN_LIST allowed_${key})
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        list(JOIN allowed_${key} ", " may)
        list(APPEND faults "${shown}: ${include} (${folder} may include only: ${may})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes across the layers:\n  ${text}")
endif()
list(LENGTH folders count)
message(STATUS "layers: ${count} folders, ${files} files, every include within what each may include")
