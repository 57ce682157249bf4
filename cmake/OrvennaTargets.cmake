# One library per top folder; sources are picked up by glob so adding a file needs no CMake edit.
# orv_library(<target> DIRS <dir>... [EXCLUDE <regex>] LINK <libs>...)
function(orv_library target)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DIRS;LINK" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
    list(APPEND sources ${found})
  endforeach()
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LINK})
  target_precompile_headers(${target} PRIVATE
    <QtCore/QString> <QtCore/QByteArray> <QtCore/QList> <QtCore/QHash> <QtCore/QMap>
    <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonValue> <QtCore/QDateTime>
    <QtCore/QObject> <string> <vector> <functional> <memory> <optional> <mutex>)
endfunction()

# orv_test(<target> DIRS <dir>... LINK <libs>... [GUI])
# One test executable per library; GUI suites get a QApplication on the offscreen platform.
function(orv_test target)
  cmake_parse_arguments(ARG "GUI" "" "DIRS;LINK;EXCLUDE_DIRS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS ARG_EXCLUDE_DIRS)
    list(FILTER sources EXCLUDE REGEX "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_GUI)
    target_link_libraries(${target} PRIVATE orvtestsupport_gui ${ARG_LINK})
  else()
    target_link_libraries(${target} PRIVATE orvtestsupport ${ARG_LINK})
  endif()
  target_compile_definitions(${target} PRIVATE
    ORV_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    ORV_TEST_SUPPORT_DIR="${CMAKE_SOURCE_DIR}/tests/support"
    ORV_BUNDLE_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORV_TESTING=1"
    DISCOVERY_TIMEOUT 60)
endfunction()
