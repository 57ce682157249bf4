# Fails when a C++ source under tests/ is compiled by no target: a test file left out of every
# CMakeLists.txt never runs. Data under tests/fixtures/ is not a test source.
# Usage: cmake -DSOURCE_DIR=<repository> -DBUILT=<file of orv_list_built_sources> -P CheckTestSources.cmake
file(STRINGS ${BUILT} built)
file(GLOB_RECURSE on_disk LIST_DIRECTORIES false ${SOURCE_DIR}/tests/*.cpp)
set(missing "")
foreach(path IN LISTS on_disk)
  if(path MATCHES "^${SOURCE_DIR}/tests/fixtures/")
    continue()
  endif()
  list(FIND built ${path} at)
  if(at LESS 0)
    file(RELATIVE_PATH relative ${SOURCE_DIR} ${path})
    list(APPEND missing ${relative})
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "These test sources are in no build file, so they never run (add each to its "
                      "folder's CMakeLists.txt):\n  ${text}")
endif()
list(LENGTH on_disk count)
message(STATUS "every test source is built (${count} files)")
