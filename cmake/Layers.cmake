# One library per layer, each compiled against an include root of its own.
#
# kvtw_layer(NAME ROOT folder... OWN folder... [SOURCES file...]) makes the static library NAME
# whose sources see, as "folder/Header.h", only the folders listed under
# ROOT: the root is a directory in the build tree holding symbolic links to them. "platform"
# stands for the platform layer's own headers without its subfolders (the Qt host, the fake
# host); such a subfolder is listed on its own ("platform/qt"). An include of
# any other folder of src/ finds nothing, and the compile fails there with the include named.
# The root is private to the library: nothing that links it sees more through it.
#
# A quoted include is also looked for beside the file that includes it, and a path through the
# root's links may climb out of them ("link/../transfer/..."), so the root alone does not hold
# the rule. Every compile of a layer therefore runs through cmake/check-layer-includes.sh, which
# fails it when the compiler read a file of the source tree outside the root's folders, however
# it was reached, or one of src/ by a path that climbs with "..".

function(kvtw_layer_root name)
  set(root "${CMAKE_BINARY_DIR}/layers/${name}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}")
  foreach(folder IN LISTS ARGN)
    if(folder STREQUAL "platform")
      file(MAKE_DIRECTORY "${root}/platform")
      file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/platform/*.h")
      foreach(header IN LISTS headers)
        get_filename_component(file "${header}" NAME)
        file(CREATE_LINK "${header}" "${root}/platform/${file}" SYMBOLIC)
      endforeach()
    else()
      if(NOT IS_DIRECTORY "${CMAKE_SOURCE_DIR}/src/${folder}")
        message(FATAL_ERROR "kvtw_layer(${name}): no folder src/${folder}")
      endif()
      get_filename_component(parent "${root}/${folder}" DIRECTORY)
      file(MAKE_DIRECTORY "${parent}")
      file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/${folder}" "${root}/${folder}" SYMBOLIC)
    endif()
  endforeach()
  set(KVTW_LAYER_ROOT "${root}" PARENT_SCOPE)
endfunction()

# Every header of the layer's own folders (OWN) is also compiled on its own against the root, so
# a header that no source of the layer includes is held to the same rule, and every header is
# known to stand alone.
function(kvtw_layer name)
  cmake_parse_arguments(LAYER "" "" "ROOT;OWN;SOURCES" ${ARGN})
  kvtw_layer_root(${name} ${LAYER_ROOT})
  set(checks "")
  foreach(folder IN LISTS LAYER_OWN)
    file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${folder}/*.h")
    foreach(header IN LISTS headers)
      file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}/src" "${header}")
      string(MAKE_C_IDENTIFIER "${relative}" id)
      set(check "${CMAKE_BINARY_DIR}/layers/${name}.headers/${id}.cpp")
      file(CONFIGURE OUTPUT "${check}" CONTENT "#include \"${relative}\"\n")
      list(APPEND checks "${check}")
    endforeach()
  endforeach()
  add_library(${name} STATIC ${LAYER_SOURCES} ${checks})
  kvtw_layer_compile(${name} ${name} "${KVTW_LAYER_ROOT}" ${LAYER_ROOT})
endfunction()

# Compiles target as the layer named layer: against its include root, through the check of
# what it includes (before any launcher the build was configured with, such as ccache).
function(kvtw_layer_compile target layer root)
  string(JOIN ":" folders ${ARGN})
  target_include_directories(${target} PRIVATE "${root}")
  set(launcher sh "${CMAKE_SOURCE_DIR}/cmake/check-layer-includes.sh" "${CMAKE_SOURCE_DIR}"
      "${CMAKE_BINARY_DIR}" ${layer} "${folders}" ${CMAKE_CXX_COMPILER_LAUNCHER})
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
  set_property(GLOBAL PROPERTY KVTW_LAYER_ROOT_${layer} "${root}")
  set_property(GLOBAL PROPERTY KVTW_LAYER_FOLDERS_${layer} ${ARGN})
endfunction()

# An object library that is compiled only when asked for (a test builds it), from source as the
# layer named layer compiles its own: for the tests that the rule holds.
function(kvtw_layer_probe target layer source)
  get_property(root GLOBAL PROPERTY KVTW_LAYER_ROOT_${layer})
  get_property(folders GLOBAL PROPERTY KVTW_LAYER_FOLDERS_${layer})
  if(NOT root)
    message(FATAL_ERROR "kvtw_layer_probe(${target}): no layer ${layer}")
  endif()
  add_library(${target} OBJECT EXCLUDE_FROM_ALL "${source}")
  kvtw_layer_compile(${target} ${layer} "${root}" ${folders})
endfunction()
