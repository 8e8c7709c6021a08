# Project-wide build helpers: warnings, sanitizers and the three target kinds
# (libraries, test programs, fuzz targets).

find_package(Threads REQUIRED)

set(VL_WARNINGS -Wall -Wextra -Wno-unused-parameter)
set(VL_SANITIZER_FLAGS "")
if(VOLANTIS_SANITIZE)
  set(VL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(VOLANTIS_TSAN)
  set(VL_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(VOLANTIS_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz build needs clang: configure with CXX=clang++ CC=clang")
  endif()
  # Libraries get coverage instrumentation; only the fuzz programs link libFuzzer's main.
  set(VL_SANITIZER_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
endif()
add_compile_options(${VL_WARNINGS} ${VL_SANITIZER_FLAGS})
add_link_options(${VL_SANITIZER_FLAGS})

# Adds every folder below DIR that has its own CMakeLists.txt.
# (EXCLUDE_FROM_ALL may follow DIR.)
function(vl_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child} ${ARGN})
    endif()
  endforeach()
endfunction()

# vl_library(NAME [DEPS targets...] [FOLDERS subfolders...]): a static library of every .cpp
# in the current folder and in the named subfolders (concerns grouped in folders of their
# own that are not libraries of their own).
function(vl_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;FOLDERS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(folder ${ARG_FOLDERS})
    file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# vl_test(NAME LIBS targets... [LABELS labels...]): one GoogleTest program of every .cpp in
# the current folder. LABELS go on every test of the program (e.g. "threads": the tests
# that scripts/test.sh --tsan runs under ThreadSanitizer).
find_package(GTest REQUIRED)
include(GoogleTest)
# The environment of every test (SDL looks for joysticks without its udev monitor and
# its own USB drivers, whose threads LeakSanitizer cannot stop at exit). The sanitizers
# ignore what the graphics libraries keep and do inside (tests/lsan_suppressions.txt, tests/tsan_suppressions.txt).
# AddressSanitizer does not follow the dynamic TLS blocks of the libraries the GL driver
# loads: depending on the address layout its leak check read a stale block and crashed.
set(VL_TEST_ENVIRONMENT
  ALSOFT_DRIVERS=null ALSOFT_CONF=/dev/null LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
  SDL_JOYSTICK_DISABLE_UDEV=1 SDL_JOYSTICK_HIDAPI=0
  ASAN_OPTIONS=intercept_tls_get_addr=0
  LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan_suppressions.txt:print_suppressions=0
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/tests/tsan_suppressions.txt)
function(vl_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(VOLANTIS_TSAN AND NOT "threads" IN_LIST ARG_LABELS)
    # Kept as a target (its folder may add to it) but neither built nor run.
    add_executable(${name} EXCLUDE_FROM_ALL ${sources})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VL_TEST_OUTPUT_DIRECTORY})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} vl_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    return()
  endif()
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VL_TEST_OUTPUT_DIRECTORY})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vl_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  if(VOLANTIS_SANITIZE OR VOLANTIS_TSAN)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/keep_gl_driver_loaded.cpp)
    target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # List-valued properties (the environment, several labels) do not survive
  # gtest_discover_tests' PROPERTIES: set them on the discovered tests from a script that
  # CTest reads after the discovery's own.
  set(environment "${VL_TEST_ENVIRONMENT}")
  set(labels "${ARG_LABELS}")
  set(properties_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(CONFIGURE OUTPUT ${properties_script} CONTENT [=[
if(@name@_TESTS)
  set_tests_properties(${@name@_TESTS} PROPERTIES ENVIRONMENT "@environment@")
  if(NOT "@labels@" STREQUAL "")
    set_tests_properties(${@name@_TESTS} PROPERTIES LABELS "@labels@")
  endif()
endif()
]=] @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_script})
endfunction()

# vl_fuzz(NAME SOURCE LIBS targets...): a fuzz target. In the fuzz build it is a libFuzzer
# program; in every build it is also NAME_replay, which runs the seed corpus
# fuzz/corpus/NAME and is registered with CTest. Both are built into fuzz/bin of the build.
function(vl_fuzz name source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set(corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  add_executable(${name}_replay ${source} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VL_FUZZ_OUTPUT_DIRECTORY})
  target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS})
  add_test(NAME ${name}_replay COMMAND ${name}_replay ${corpus})
  if(VOLANTIS_FUZZ)
    add_executable(${name} ${source})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VL_FUZZ_OUTPUT_DIRECTORY})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()
