# lyapunov_library(NAME [SOURCES FILES...] [PUBLIC LIBS...] [PRIVATE LIBS...] [EXCLUDE REGEX...]):
# a static library of the given sources, or of the .cc files in the calling folder (a program's
# main.cc left out), whose headers are included as "folder/file.h" from src/. Each library names
# what it links, so the dependency graph is written where the library is.
function(lyapunov_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;PUBLIC;PRIVATE;EXCLUDE")
  if(arg_SOURCES)
    set(sources ${arg_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  endif()
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cc$")
  foreach(pattern IN LISTS arg_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
endfunction()
