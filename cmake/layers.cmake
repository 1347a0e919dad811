# The layers of src/layers.txt, as the build holds them: a layer's target sees the headers of
# its own layer and of the layers it stands on, each as "layer/file.h", and nothing else.
#
# Every layer has an include root of its own in the build tree, a folder that holds one link,
# named after the layer, to the layer's folder. A target given that root finds "layer/..."
# there and finds no other folder of the tree through it; the roots of the layers below come
# with their targets, linked PUBLIC, so a layer above sees them and a sibling never does.

set(SETUP_LAYERS_FILE ${PROJECT_SOURCE_DIR}/src/layers.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${SETUP_LAYERS_FILE})

file(STRINGS ${SETUP_LAYERS_FILE} _layer_lines REGEX "^[a-z]")
set(SETUP_LAYERS)
foreach(_line IN LISTS _layer_lines)
  string(REGEX REPLACE "[ \t]+" ";" _fields "${_line}")
  list(POP_FRONT _fields _layer _folder _target)
  list(APPEND SETUP_LAYERS ${_layer})
  set(SETUP_LAYER_${_layer}_FOLDER ${PROJECT_SOURCE_DIR}/${_folder})
  set(SETUP_LAYER_${_layer}_TARGET ${_target})
  if(_fields STREQUAL "-")
    set(_fields)
  endif()
  set(SETUP_LAYER_${_layer}_ON ${_fields})
endforeach()

# The include root of layer, made (again) at every configure.
function(setup_layer_root layer out)
  if(NOT DEFINED SETUP_LAYER_${layer}_FOLDER)
    message(FATAL_ERROR "No layer '${layer}' in ${SETUP_LAYERS_FILE}")
  endif()
  set(root ${PROJECT_BINARY_DIR}/layer-roots/${layer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${SETUP_LAYER_${layer}_FOLDER} ${root}/${layer} SYMBOLIC)
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# setup_layer(<target> <layer>): target is (one of) the layer's: it gets the layer's include
# root and is linked to the targets of the layers it stands on. A library passes both on to
# what links it.
function(setup_layer target layer)
  setup_layer_root(${layer} root)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  elseif(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
  foreach(floor IN LISTS SETUP_LAYER_${layer}_ON)
    if(floor STREQUAL "*")
      continue()
    endif()
    # A part of a layer (platform/sim) is linked as the layer.
    string(REGEX REPLACE "/.*" "" floor ${floor})
    set(floor_target ${SETUP_LAYER_${floor}_TARGET})
    if(floor_target STREQUAL "-" OR NOT TARGET ${floor_target})
      message(FATAL_ERROR "Layer ${layer} stands on ${floor}, which has no library target")
    endif()
    target_link_libraries(${target} ${scope} ${floor_target})
  endforeach()
endfunction()

# setup_layer_headers(<target> <layer>...): the include roots of layers whose code target does
# not link (a program that uses a few of their headers alone).
function(setup_layer_headers target)
  foreach(layer IN LISTS ARGN)
    setup_layer_root(${layer} root)
    target_include_directories(${target} PRIVATE ${root})
  endforeach()
endfunction()
