# Layers. Each library sees only its own layer and the layers below it:
#   utils <- platform <- model (Catalog, Model) <- services <- the programs
# A layer's include root is a folder of links made at configure time, holding only the source folders
# that layer may name, so an include of a higher layer ("Services/...", from a record) does not
# resolve and the build fails. Every include names its folder: "utils/Logger.h",
# "platform/JsonCoding.h", "Model/Metrics/DailyMetrics.h", "Services/Storage/DataStore.h".
set(ORV_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)

# orv_layer(<layer> <name>=<source folder>...)
# A nested name ("app/Models=app/Models") makes the folders above the link real, so only that one
# subfolder of app/ is visible to the layer.
function(orv_layer layer)
  file(MAKE_DIRECTORY ${ORV_LAYER_ROOT}/${layer})
  foreach(pair IN LISTS ARGN)
    string(REPLACE "=" ";" kv "${pair}")
    list(GET kv 0 name)
    list(GET kv 1 folder)
    set(link ${ORV_LAYER_ROOT}/${layer}/${name})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
    endif()
  endforeach()
endfunction()

orv_layer(utils utils=utils)
orv_layer(platform utils=utils platform=platform)
orv_layer(model utils=utils platform=platform Catalog=Shared/Catalog Model=Shared/Model)
orv_layer(services utils=utils platform=platform Catalog=Shared/Catalog Model=Shared/Model
          Services=Shared/Services)
# The application's view models: QtCore over the services, and of app/ only its Models folder, so a
# view model cannot name a widget or a view ("app/Views/...") of the layer above.
orv_layer(appmodels utils=utils platform=platform Catalog=Shared/Catalog Model=Shared/Model
          Services=Shared/Services app/Models=app/Models)
# The programs' own libraries: each names its own folder ("mcp/MCPQueries.h") over the shared layers.
orv_layer(programs utils=utils platform=platform Catalog=Shared/Catalog Model=Shared/Model
          Services=Shared/Services mcp=mcp agent=agent app=app)

set(ORV_PCH_HEADERS
  <QtCore/QString> <QtCore/QByteArray> <QtCore/QList> <QtCore/QHash> <QtCore/QMap>
  <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonValue> <QtCore/QDateTime>
  <QtCore/QObject> <string> <vector> <functional> <memory> <optional> <mutex>)

# orv_shared_pch(<target> <group> <headers>...)
# One precompiled header per group, made by the group's first target and reused by the rest: each
# one weighs about 150 MB, and twenty of them filled a small build disk. The targets of a group are
# compiled with the same flags; a header that a target's flags make unusable is read as text again
# (-Winvalid-pch says so), which costs time, never correctness.
function(orv_shared_pch target group)
  get_property(owner GLOBAL PROPERTY ORV_PCH_OWNER_${group})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    set_property(GLOBAL PROPERTY ORV_PCH_OWNER_${group} ${target})
  endif()
endfunction()

# orv_library(<target> LAYER <layer> LINK <libs>...)
# A static library of one layer; each source folder adds its files with target_sources().
function(orv_library target)
  cmake_parse_arguments(ARG "" "LAYER" "LINK" ${ARGN})
  add_library(${target} STATIC)
  target_include_directories(${target} PUBLIC ${ORV_LAYER_ROOT}/${ARG_LAYER})
  target_link_libraries(${target} PUBLIC ${ARG_LINK})
  orv_shared_pch(${target} libraries ${ORV_PCH_HEADERS})
  if(ORVENNA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ORVENNA_UNITY_BATCH})
  endif()
endfunction()

# The test run (tests/test-run): every test carries the run's marker, which its children inherit, and
# runs in a home and a runtime folder of the run's own, its XDG folders the home's defaults, so that
# nothing it does through its environment reaches the home of whoever runs it. TestRun.Begin makes
# them before any test; TestRun.End, after every test, fails on a process of the run still running
# and on anything written in the runner's own folders.
set(ORV_TEST_RUN_DIR ${CMAKE_BINARY_DIR}/test-run)
set(ORV_TEST_RUN_ENVIRONMENT
    ORV_TEST_RUN=${CMAKE_BINARY_DIR}
    HOME=${ORV_TEST_RUN_DIR}/home
    XDG_RUNTIME_DIR=${ORV_TEST_RUN_DIR}/runtime)
set(ORV_TEST_RUN_UNSET XDG_CACHE_HOME=unset: XDG_CONFIG_HOME=unset: XDG_DATA_HOME=unset: XDG_STATE_HOME=unset:)
set(ORV_TEST_RUN_STEPS TestRun.Begin TestRun.End)

# orv_join_test_run()
# Puts the tests added so far in this folder with add_test() into the test run (orv_test's suites are
# in it already). Called at the end of each folder that adds tests, after their own properties.
function(orv_join_test_run)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    if(NOT test IN_LIST ORV_TEST_RUN_STEPS)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${ORV_TEST_RUN_ENVIRONMENT})
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION ${ORV_TEST_RUN_UNSET})
      set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED OrvennaTestRun)
    endif()
  endforeach()
endfunction()

# orv_test(<target> LINK <libs>... [GUI] [SCREEN <width>x<height>] [PROPERTIES <name> <value>...])
# One test executable per library; its folder adds the sources with target_sources(). GUI suites get
# a QApplication on the offscreen platform, whose one screen is 800 by 800 unless SCREEN names a size.
# PROPERTIES are set on each of its tests.
function(orv_test target)
  cmake_parse_arguments(ARG "GUI" "SCREEN" "LINK;PROPERTIES" ${ARGN})
  set(platform offscreen)
  if(ARG_SCREEN)
    string(REPLACE "x" ";" size ${ARG_SCREEN})
    list(GET size 0 width)
    list(GET size 1 height)
    set(screens ${CMAKE_BINARY_DIR}/tests/${target}-screen.json)
    file(WRITE ${screens} "{\"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": ${width}, "
                          "\"height\": ${height}, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n")
    set(platform "offscreen:configfile=${screens}")
  endif()
  add_executable(${target})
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
  # Every suite's precompiled header carries the printers of Qt texts, so a failing comparison of
  # texts shows them in every suite alike.
  orv_shared_pch(${target} tests ${ORV_PCH_HEADERS} <gtest/gtest.h>
                 ${CMAKE_SOURCE_DIR}/tests/support/QtPrinters.h)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${ARG_PROPERTIES}
    DISCOVERY_TIMEOUT 60)
  # The tests the discovery finds join the test run in a script of their own, read by CTest after the
  # discovery's: a discovered test's properties pass through list expansions that split an
  # environment of several entries into properties of their own.
  set(join ${CMAKE_CURRENT_BINARY_DIR}/${target}-test-run.cmake)
  file(WRITE ${join}
       "set_tests_properties(\${${target}_TESTS} PROPERTIES\n"
       "  ENVIRONMENT \"QT_QPA_PLATFORM=${platform};ORV_TESTING=1;${ORV_TEST_RUN_ENVIRONMENT}\"\n"
       "  ENVIRONMENT_MODIFICATION \"${ORV_TEST_RUN_UNSET}\"\n"
       "  FIXTURES_REQUIRED OrvennaTestRun)\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${join})
endfunction()

# orv_list_built_sources(<file>)
# Writes the absolute path of every source file of every target, one a line, into <file>. Called once
# at the end of the top-level CMakeLists.txt, when every folder has added its targets; the
# Build.EveryTestSourceBuilt check compares the test sources on disk with it.
function(orv_list_built_sources file)
  set(pending ${CMAKE_SOURCE_DIR})
  set(sources "")
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        continue()
      endif()
      get_target_property(target_sources ${target} SOURCES)
      get_target_property(target_dir ${target} SOURCE_DIR)
      foreach(source IN LISTS target_sources)
        if(source MATCHES "^\\$<")
          continue()
        endif()
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${target_dir})
        list(APPEND sources ${path})
      endforeach()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES sources)
  list(SORT sources)
  list(JOIN sources "\n" text)
  file(WRITE ${file} "${text}\n")
endfunction()
