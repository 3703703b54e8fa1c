# Checks the core's folders against its layers: a source file of a layer
# folder may include headers of its own folder and of the layers it links,
# directly or through other layers, and of no other folder of the project.
#
#   cmake -DLAYERS=<build>/core_layers.txt -DSOURCE_DIR=<source> -P check_layers.cmake
#
# Exits with an error listing every include that breaks the rule.

cmake_minimum_required(VERSION 3.25)

file(STRINGS "${LAYERS}" lines)
set(layers "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([a-z_]+):(.*)$" _ "${line}")
  set(name "${CMAKE_MATCH_1}")
  set(depends "${CMAKE_MATCH_2}")
  # Layers come lowest first, so every dependency's closure is known here.
  set(closure "${name}")
  foreach(dependency IN LISTS depends)
    list(APPEND closure ${closure_${dependency}})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set(closure_${name} "${closure}")
  list(APPEND layers "${name}")
endforeach()

set(faults "")
foreach(layer IN LISTS layers)
  file(GLOB sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/")
    foreach(include IN LISTS includes)
      string(REGEX MATCH "\"([^\"/]+)/" _ "${include}")
      set(folder "${CMAKE_MATCH_1}")
      if(NOT folder IN_LIST closure_${layer})
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        list(APPEND faults "${shown}: ${include} (layer ${layer} links only: ${closure_${layer}})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes across the core's layers:\n  ${text}")
endif()
list(LENGTH layers count)
message(STATUS "core layers: ${count} folders, every include within the layers each links")
