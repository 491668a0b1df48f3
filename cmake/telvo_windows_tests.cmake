# The tests of the Windows build: GoogleTest built from its sources with the
# cross compiler (Debian's googletest package ships them in
# /usr/src/googletest), the test binary run through Wine by ctest
# (CMAKE_CROSSCOMPILING_EMULATOR of the toolchain file).
#
# Left out are the tests that stand on what only POSIX has: processes
# started with fork and exec or a shell (the e2e harness and the tests
# built on it: the Windows binary is compared against the Linux one by
# tools/windows_compare.sh instead), host trees with symlinks, FIFOs, modes
# and other users (temp_tree.h and the host drive, drive and export tests),
# signals, rlimits and the mtools images. They run in the Linux build.
if(NOT TELVO_TESTS)
  return()
endif()

set(TELVO_GTEST_SOURCE /usr/src/googletest CACHE PATH "The sources of GoogleTest")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${TELVO_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB_RECURSE TELVO_TEST_SOURCES CONFIGURE_DEPENDS tests/*.cpp)
set(TELVO_TESTS_POSIX_ONLY
  tests/e2e/.*
  tests/dos/console_io_test.cpp
  tests/dos/drives_test.cpp
  tests/dos/host_drive_test.cpp
  tests/dos/host_names_test.cpp
  tests/dos/dos_files_test.cpp
  tests/dos/environment_test.cpp
  tests/dos/image_mtools_test.cpp
  tests/export/export_file_test.cpp
  tests/fixtures/bench_shapes_test.cpp
  tests/masterdisk/master_disk_e2e_test.cpp)
foreach(pattern ${TELVO_TESTS_POSIX_ONLY})
  list(FILTER TELVO_TEST_SOURCES EXCLUDE REGEX "/${pattern}$")
endforeach()

file(GLOB TELVO_FIXTURE_SOURCES CONFIGURE_DEPENDS tools/fixtures/*.cpp)
set(TELVO_FIXTURES_POSIX_ONLY fixtures_main bench_shapes seeds)
foreach(module ${TELVO_FIXTURES_POSIX_ONLY})
  list(REMOVE_ITEM TELVO_FIXTURE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tools/fixtures/${module}.cpp)
endforeach()

enable_testing()
include(GoogleTest)
add_executable(telvo_tests ${TELVO_TEST_SOURCES} ${TELVO_FIXTURE_SOURCES})
target_include_directories(telvo_tests PRIVATE tests tools/fixtures)
target_link_libraries(telvo_tests PRIVATE telvo_core gtest nlohmann_json::nlohmann_json)
target_compile_definitions(telvo_tests PRIVATE TELVO_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
gtest_discover_tests(telvo_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 120)
