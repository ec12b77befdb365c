# Helpers shared by every folder of the tree.

# Warnings for the project's own code; third-party headers come in as system
# includes and stay out of it. They are errors only where we ask for it (the test
# script and CI): a user's build never fails on a compiler's opinion.
option(QRVLX_WERROR "Treat compiler warnings as errors" OFF)
function(qrvlx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Wcast-align -Wformat=2 -Wimplicit-fallthrough
    $<$<BOOL:${QRVLX_WERROR}>:-Werror>)
endfunction()

# qrvlx_library(NAME [STATIC|SHARED] SOURCES ... [LIBS ...] [PUBLIC_INCLUDE dir])
function(qrvlx_library name)
  cmake_parse_arguments(A "STATIC;SHARED" "" "SOURCES;LIBS" ${ARGN})
  if(A_SHARED)
    add_library(${name} SHARED ${A_SOURCES})
  else()
    add_library(${name} STATIC ${A_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  qrvlx_warnings(${name})
endfunction()

# qrvlx_test(NAME SOURCES ... [LIBS ...] [TIMEOUT s] [THREADS]): one GoogleTest
# program, one ctest entry. Every test runs under its own machine root (see
# tests/support). THREADS marks a program whose code runs on more than one thread
# (threads of its own or a back end's event threads): it carries the ctest label
# "threads", and the test script runs those programs under ThreadSanitizer too.
function(qrvlx_test name)
  cmake_parse_arguments(A "THREADS" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE qrvlx_test_support ${A_LIBS} GTest::gtest GTest::gmock)
  qrvlx_warnings(${name})
  if(QRVLX_SANITIZE STREQUAL "thread")
    # GCC 12 sees overflows that cannot happen in std::vector's inlined insert under
    # -fsanitize=thread (the test fixtures build WAVE files that way); the other
    # builds keep the warning an error.
    target_compile_options(${name} PRIVATE -Wno-error=stringop-overflow)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "QRVLX_BIN_DIR=${CMAKE_BINARY_DIR}/bin;QRVLX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(A_THREADS)
    set_tests_properties(${name} PROPERTIES LABELS threads)
  endif()
endfunction()
