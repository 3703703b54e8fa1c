# h4_core_layer(NAME SOURCES file... [DEPENDS layer...]): the core library of
# the folder NAME, h4NAME (alias h4::NAME). It links the layers it DEPENDS on,
# each of which must already be declared: the order of declaration is the
# order of the layers, lowest first.
#
# h4_core_layers_done(): declares h4::core, every layer together, and the
# test that checks the folders' includes against the declared layers.

set_property(GLOBAL PROPERTY H4_CORE_LAYERS "")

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
  set(text "")
  foreach(layer IN LISTS layers)
    target_link_libraries(h4core INTERFACE h4${layer})
    get_property(depends GLOBAL PROPERTY H4_CORE_LAYER_DEPENDS_${layer})
    string(APPEND text "${layer}:${depends}\n")
  endforeach()
  # One line per layer, "name:dependency;dependency", lowest first.
  file(WRITE ${PROJECT_BINARY_DIR}/core_layers.txt "${text}")
endfunction()
