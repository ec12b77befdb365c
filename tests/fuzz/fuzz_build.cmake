# Settings of the fuzzing build, included by the top CMakeLists.txt when QRVLX_FUZZ is
# on: every object is instrumented for libFuzzer and checked by AddressSanitizer and
# UndefinedBehaviorSanitizer; only the folders the harnesses need are built.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QRVLX_FUZZ needs clang (configure with CXX=clang++-14 CC=clang-14)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
  -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
# clang 14 gets `if consteval` wrong inside constexpr functions: the standard
# library's is_constant_evaluated() then answers true at run time, and every string
# copy, search and comparison takes its character-by-character compile-time path (a
# fifth to a third of a harness's time). Without the feature macro the library asks
# the compiler's builtin, which clang 14 answers right.
add_compile_options(-U__cpp_if_consteval)
# clang 14 cannot compile the standard library's <expected>; see compat/expected.
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/compat)
set(QRVLX_FUZZ_DIRS
  platform
  runtimes/dialogic runtimes/tapi
  common config channels voip dialogic audio simulator tapi phrases messaging linectl messaging/hub tools
  tests/fuzz)
