# The layers of the program as include folders: a library's sources see the headers of their own
# folders and the public headers of the libraries they link, nothing else, so an include against
# the layers fails to build.
#
#   plattero_layer(<target> FOLDERS <folder>... [PUBLIC_HEADERS <name>... | ALL_HEADERS_PUBLIC])
#
# Each tree is made of symbolic links under <build>/layers/<target>/ to the headers in the source
# tree: "own" holds every header of the target's folders and is seen by its sources only; "public"
# holds the headers named in PUBLIC_HEADERS (file names in the target's single folder) and is seen
# by the targets that link it. A PRIVATE link passes no headers on, only the library itself, so a
# library sees a lower one only when it links it. An executable has no public tree.
function(plattero_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "ALL_HEADERS_PUBLIC" "" "FOLDERS;PUBLIC_HEADERS")
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${root})

  set(own_headers)
  foreach(folder IN LISTS LAYER_FOLDERS)
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    list(APPEND own_headers ${headers})
  endforeach()

  set(public_headers)
  if(LAYER_ALL_HEADERS_PUBLIC)
    set(public_headers ${own_headers})
  else()
    list(LENGTH LAYER_FOLDERS folder_count)
    if(LAYER_PUBLIC_HEADERS AND NOT folder_count EQUAL 1)
      message(FATAL_ERROR "plattero_layer(${target}): PUBLIC_HEADERS names files of a single folder")
    endif()
    foreach(name IN LISTS LAYER_PUBLIC_HEADERS)
      set(header ${LAYER_FOLDERS}/${name})
      if(NOT header IN_LIST own_headers)
        message(FATAL_ERROR "plattero_layer(${target}): no header ${header}")
      endif()
      list(APPEND public_headers ${header})
    endforeach()
  endif()

  foreach(header IN LISTS own_headers)
    get_filename_component(dir ${root}/own/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${root}/own/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${root}/own)

  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "EXECUTABLE")
    file(MAKE_DIRECTORY ${root}/public)
    foreach(header IN LISTS public_headers)
      get_filename_component(dir ${root}/public/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${root}/public/${header} SYMBOLIC)
    endforeach()
    target_include_directories(${target} INTERFACE ${root}/public)
  endif()
endfunction()

# A static library of the .cpp files of one folder, laid out as above.
#   plattero_layer_library(<target> FOLDER <folder> [PUBLIC_HEADERS <name>... | ALL_HEADERS_PUBLIC])
function(plattero_layer_library target)
  cmake_parse_arguments(PARSE_ARGV 1 LIBRARY "ALL_HEADERS_PUBLIC" "FOLDER" "PUBLIC_HEADERS")
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${LIBRARY_FOLDER}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PRIVATE plattero_warnings)
  if(LIBRARY_ALL_HEADERS_PUBLIC)
    plattero_layer(${target} FOLDERS ${LIBRARY_FOLDER} ALL_HEADERS_PUBLIC)
  else()
    plattero_layer(${target} FOLDERS ${LIBRARY_FOLDER} PUBLIC_HEADERS ${LIBRARY_PUBLIC_HEADERS})
  endif()
endfunction()
