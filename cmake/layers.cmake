# The layers depend one way: frontend -> game -> engine. Includes are written from the source root
# ("engine/core/object.h"), so the source root is on no layer's include path. Instead each layer
# gets an include root in the build tree that links only its own folder; a target sees a folder only
# when it links the layer that exports it, and an include that reaches upwards does not compile.
set(BARRAGE_LAYER_ROOTS "${CMAKE_BINARY_DIR}/layers")

# barrage_layer_root(<folder> <out-var>): the include root that holds only <folder>.
function(barrage_layer_root folder out)
  set(root "${BARRAGE_LAYER_ROOTS}/${folder}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
  set(${out} "${root}" PARENT_SCOPE)
endfunction()

# Third-party headers in the system include folder are reachable from every target whatever its
# link line says. A fence is a folder of stand-in headers with the same names that each stop the
# compile with a clear line; it goes first on the path of the layers that must not use the library.
set(BARRAGE_FENCES "${CMAKE_BINARY_DIR}/fences")

# barrage_fence(<name> <parent-folder> <message> <glob>...): stand-ins for the headers under
# <parent-folder> that match the globs, keeping their paths relative to <parent-folder>.
function(barrage_fence name parent message)
  set(fence "${BARRAGE_FENCES}/${name}")
  file(GLOB_RECURSE headers RELATIVE "${parent}" LIST_DIRECTORIES false ${ARGN})
  if(NOT headers)
    message(FATAL_ERROR "fence ${name}: no headers match ${ARGN}")
  endif()
  foreach(header ${headers})
    file(CONFIGURE OUTPUT "${fence}/${header}" CONTENT "#error \"${message} (${header})\"\n" @ONLY)
  endforeach()
endfunction()

# barrage_fence_target(<target> <fence>...): puts the fences first on the target's own include path.
function(barrage_fence_target target)
  foreach(name ${ARGN})
    target_include_directories(${target} BEFORE PRIVATE "${BARRAGE_FENCES}/${name}")
  endforeach()
endfunction()
