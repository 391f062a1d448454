# Helpers shared by every folder of the tree.

option(VD_UNITY "Compile the units of libraries and test areas in batches" ON)

# vd_unity(<target> [SEPARATE <files...>])
# Most of a unit's compile time goes into reading the same Qt, standard and library headers, so
# a target's units are compiled eight to a batch. A unit whose file-local names clash with a
# neighbour's is named SEPARATE by its folder and compiled alone.
function(vd_unity target)
  cmake_parse_arguments(ARG "" "" "SEPARATE" ${ARGN})
  if(NOT VD_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # A batch includes its units like headers, so GCC would warn of every class that holds a type
  # of its unit's anonymous namespace, which is sound inside one unit.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  if(ARG_SEPARATE)
    set_source_files_properties(${ARG_SEPARATE} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# vd_add_library(<target> [DEPS <targets...>] [SUBDIRS <folders...>] [SEPARATE <files...>]
#                [ONE_BY_ONE])
# One library per folder, made of every .cpp and .h in the folder (not recursive) and in each of
# the SUBDIRS named, which group a large library's files by concern. Every one of those folders is
# on the include path, so files include each other by file name alone.
# Its units are compiled in batches (vd_unity), unless ONE_BY_ONE: the engine and the dialects
# keep one object per unit, so that what the compiler inlines on their measured paths does not
# depend on which files share a batch.
# A folder with no sources yet becomes an interface library.
function(vd_add_library target)
  cmake_parse_arguments(ARG "ONE_BY_ONE" "" "DEPS;SUBDIRS;SEPARATE" ${ARGN})
  set(_dirs "${CMAKE_CURRENT_SOURCE_DIR}")
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND _dirs "${CMAKE_CURRENT_SOURCE_DIR}/${sub}")
  endforeach()
  set(_sources "")
  set(_headers "")
  foreach(dir IN LISTS _dirs)
    file(GLOB _dir_sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    file(GLOB _dir_headers CONFIGURE_DEPENDS "${dir}/*.h")
    list(APPEND _sources ${_dir_sources})
    list(APPEND _headers ${_dir_headers})
  endforeach()
  if(_sources)
    add_library(${target} STATIC ${_sources} ${_headers})
    target_include_directories(${target} PUBLIC ${_dirs})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if(NOT ARG_ONE_BY_ONE)
      vd_unity(${target} SEPARATE ${ARG_SEPARATE})
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${_dirs})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Programs link with lld where it is installed: several times faster than the default linker on
# programs of this size (a 40 MB test program: 20 s with the default linker, 5 s with lld). The
# runner and its benchmark keep the default linker for their start-up script
# (vd_place_startup_code).
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" VD_LINKER_LLD)
if(VD_LINKER_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# vd_add_test(<name> SOURCES <files...> LIBS <targets...> [SEPARATE <files...>])
# One GoogleTest executable per area, registered with CTest. Every test runs headless.
function(vd_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SEPARATE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Every test sees the shared test helpers, and prints Qt values readably.
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support")
  target_compile_options(${name} PRIVATE -include "${PROJECT_SOURCE_DIR}/tests/support/QtPrinters.h")
  # A test's own units are mostly GoogleTest's macros: optimising and describing them fully for
  # the debugger costs ~40 % of their compile time and buys nothing (the code under test keeps
  # its build type's options; line tables still give backtraces and sanitizer reports).
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${name} PRIVATE -O1 -g1)
  endif()
  vd_unity(${name} SEPARATE ${ARG_SEPARATE})
  # The environment every test runs in comes through a launcher: a list given as the tests'
  # ENVIRONMENT property would be cut at its first separator by the test discovery.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
    "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen
    "VD_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "VD_BINARY_DIR=${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# vd_add_test_area(<name> LIBS <targets...> [SEPARATE <files...>])
# The test executable of one area: every .cpp in the folder. Skipped while the folder has no
# sources or a library it needs is not built yet.
function(vd_add_test_area name)
  cmake_parse_arguments(ARG "" "" "LIBS;SEPARATE" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT _sources)
    return()
  endif()
  # Headers join the target so that a new Q_OBJECT header is seen by moc without a fresh configure.
  file(GLOB _headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(APPEND _sources ${_headers})
  foreach(lib IN LISTS ARG_LIBS)
    if(NOT TARGET ${lib})
      return()
    endif()
  endforeach()
  vd_add_test(${name} SOURCES ${_sources} LIBS ${ARG_LIBS} SEPARATE ${ARG_SEPARATE})
endfunction()

# vd_discovered_test_properties(<file name> TESTS <tests...> PROPERTIES <name value...>)
# Properties of tests that the test executables list when the build runs (gtest_discover_tests):
# they are set by a file that runs after the discovered tests are known.
function(vd_discovered_test_properties name)
  cmake_parse_arguments(ARG "" "" "TESTS;PROPERTIES" ${ARGN})
  list(JOIN ARG_TESTS " " _tests)
  list(JOIN ARG_PROPERTIES " " _properties)
  set(_file "${CMAKE_CURRENT_BINARY_DIR}/${name}.cmake")
  file(WRITE "${_file}" "set_tests_properties(${_tests} PROPERTIES ${_properties})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_file}")
endfunction()
