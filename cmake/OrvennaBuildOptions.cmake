# Build variants and the levers that keep a clean build fast. Included before any target exists so
# the flags reach every library, program, test and fuzz target alike.

option(ORVENNA_SANITIZE "AddressSanitizer + UndefinedBehaviorSanitizer build (make test-asan)" OFF)
option(ORVENNA_FUZZ "libFuzzer build of the fuzz targets (clang only; see scripts/fuzz)" OFF)
# Libraries only: test files are many small suites with file-local helpers of the same names.
option(ORVENNA_UNITY "Compile each library in batches of sources (unity build)" ON)
set(ORVENNA_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
set(ORVENNA_DEBUG_INFO "full" CACHE STRING "Debug information: full (-g), lines (-g1) or none")
set_property(CACHE ORVENNA_DEBUG_INFO PROPERTY STRINGS full lines none)

# Only the debug information changes; the optimisation of each build type stays as it is.
if(NOT ORVENNA_DEBUG_INFO STREQUAL "full")
  foreach(config RELWITHDEBINFO DEBUG)
    string(REGEX REPLACE "(^| )-g[0-9]*( |$)" " " flags "${CMAKE_CXX_FLAGS_${config}}")
    if(ORVENNA_DEBUG_INFO STREQUAL "lines")
      string(APPEND flags " -g1")
    endif()
    set(CMAKE_CXX_FLAGS_${config} "${flags}")
  endforeach()
endif()

if(ORVENNA_SANITIZE)
  # UB halts at once, so a finding fails its test instead of scrolling past in the output.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()

if(ORVENNA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ORVENNA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Every library is instrumented for coverage; only the fuzz executables link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()

# ccache: a fresh clone of the repository on the same machine shares the developer's cache. Paths
# below the source folder are hashed relative to it and the working folder is left out of the hash,
# so the clone's path does not matter. The precompiled headers need the sloppiness settings, without
# which ccache refuses every compile that uses one (and nearly every compile here does). The compiler
# is checked by content, so a reinstalled but identical compiler keeps the cache warm.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(ORV_CCACHE_LAUNCHER ${CMAKE_BINARY_DIR}/ccache-launcher)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/ccache-launcher.in ${ORV_CCACHE_LAUNCHER} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ORV_CCACHE_LAUNCHER})
  # A unity batch names its sources by absolute path, so __FILE__ would carry the clone's path into
  # the preprocessed text and no other clone could share the object.
  add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
endif()

# Optimised builds: every function and datum in its own section, so the linker drops what no program
# reaches and the programs map and touch fewer pages (the agent's idle memory is mostly its code).
# Libraries are linked only where used.
set(ORV_OPTIMISED_CONFIG "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
add_compile_options("$<${ORV_OPTIMISED_CONFIG}:-ffunction-sections;-fdata-sections>")
add_link_options("$<${ORV_OPTIMISED_CONFIG}:LINKER:--gc-sections,-O1,--as-needed>")
