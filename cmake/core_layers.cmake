# h4_core_layer(NAME SOURCES file... [DEPENDS layer...]): the core library of
# the folder NAME, h4NAME (alias h4::NAME). It links the layers it DEPENDS on,
# each of which must already be declared: the order of declaration is the
# order of the layers, lowest first.
#
# h4_core_layers_done(): declares h4::core, every layer together.
#
# h4_include_rule(FOLDER name...): the folder FOLDER (relative to the source
# tree) may include headers of the folders named: a core layer stands for
# itself and every layer it builds on; any other name stands for itself.
#
# h4_write_include_rules(): writes what the check of includes reads
# (cmake/check_layers.cmake): the layers, then every rule.

set_property(GLOBAL PROPERTY H4_CORE_LAYERS "")
set_property(GLOBAL PROPERTY H4_INCLUDE_RULES "")

function(h4_core_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPENDS")
  get_property(declared GLOBAL PROPERTY H4_CORE_LAYERS)
  set(links "")
  foreach(dependency IN LISTS arg_DEPENDS)
    if(NOT dependency IN_LIST declared)
      message(FATAL_ERROR "core layer ${name}: ${dependency} is not declared before it")
    endif()
    list(APPEND links h4${dependency})
  endforeach()
  add_library(h4${name} STATIC ${arg_SOURCES})
  add_library(h4::${name} ALIAS h4${name})
  target_include_directories(h4${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(h4${name} PUBLIC ${links})
  set_property(GLOBAL APPEND PROPERTY H4_CORE_LAYERS ${name})
  set_property(GLOBAL PROPERTY H4_CORE_LAYER_DEPENDS_${name} "${arg_DEPENDS}")
endfunction()

function(h4_core_layers_done)
  get_property(layers GLOBAL PROPERTY H4_CORE_LAYERS)
  add_library(h4core INTERFACE)
  add_library(h4::core ALIAS h4core)
  foreach(layer IN LISTS layers)
    target_link_libraries(h4core INTERFACE h4${layer})
  endforeach()
endfunction()

function(h4_include_rule folder)
  list(JOIN ARGN "," names)
  set_property(GLOBAL APPEND PROPERTY H4_INCLUDE_RULES "${folder}=${names}")
endfunction()

function(h4_write_include_rules)
  get_property(layers GLOBAL PROPERTY H4_CORE_LAYERS)
  get_property(rules GLOBAL PROPERTY H4_INCLUDE_RULES)
  # One line per layer, "name:dependency;dependency", lowest first; then one
  # line per other folder, "folder=name,name".
  set(text "")
  foreach(layer IN LISTS layers)
    get_property(depends GLOBAL PROPERTY H4_CORE_LAYER_DEPENDS_${layer})
    string(APPEND text "${layer}:${depends}\n")
  endforeach()
  foreach(rule IN LISTS rules)
    string(APPEND text "${rule}\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/core_layers.txt "${text}")
endfunction()
