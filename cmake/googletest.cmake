# GoogleTest for the test executables, from the first of:
#   1. the source tree given as -DTALVORA_GTEST_SOURCE=DIR, built with the project;
#   2. an installed GoogleTest with its CMake package (Debian's libgtest-dev
#      and libgmock-dev natively, MSYS2's mingw-w64-i686-gtest);
#   3. the sources Debian's googletest package puts in /usr/src/googletest,
#      built with the project (the only way when cross-compiling from Debian).
# Each gives the targets GTest::gtest, GTest::gmock and GTest::gtest_main.
set(TALVORA_GTEST_SOURCE "" CACHE PATH
    "GoogleTest source tree to build with the project (empty: an installed one, else /usr/src/googletest)")

set(talvora_gtest_source "${TALVORA_GTEST_SOURCE}")
if(NOT talvora_gtest_source)
  find_package(GTest CONFIG QUIET)
  if(NOT GTest_FOUND)
    if(EXISTS /usr/src/googletest/CMakeLists.txt)
      set(talvora_gtest_source /usr/src/googletest)
    else()
      message(FATAL_ERROR
        "GoogleTest not found: install it (with its CMake package), pass "
        "-DTALVORA_GTEST_SOURCE=DIR with its sources, or build the program "
        "alone with -DBUILD_TESTING=OFF")
    endif()
  endif()
endif()

if(talvora_gtest_source)
  # The tests start no threads, and the win32 thread model has no pthreads.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${talvora_gtest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  message(STATUS "GoogleTest: built from ${talvora_gtest_source}")
else()
  message(STATUS "GoogleTest: installed, ${GTest_DIR}")
endif()
