# Test helpers shared by every folder's tests/ directory.
if(BUILD_TESTING)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

set(VESK_TESTDATA_DIR ${CMAKE_SOURCE_DIR}/testdata)

# What every test runs with. Returns from a function leave its frame poisoned,
# so a pointer kept to a local past its scope is reported where it is used.
#
# intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 (and of LLVM up to
# 16) takes a dynamic TLS block that starts 16 bytes past a page boundary for
# one with the header of glibc before 2.25, and reads its range from the two
# words before it. glibc 2.36 has no such header, so the leak checker scans a
# garbage range and crashes at exit ("Tracer caught signal 11") in any program
# that dlopens modules with TLS (Qt plug-ins, Mesa, LLVM). Without the
# interception no dynamic TLS range is recorded; the leak check itself stays
# on (cmake/tests checks that a leak still fails a run). Drop the option once
# the toolchain's runtime no longer guesses at the old header.
set(VESK_ASAN_OPTIONS detect_leaks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0)
set(VESK_TEST_ENVIRONMENT
  QT_QPA_PLATFORM=offscreen LC_ALL=C TZ=UTC
  ASAN_OPTIONS=${VESK_ASAN_OPTIONS}
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp)

# vesk_add_test(<name> SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest executable and registers each of its tests with CTest.
function(vesk_add_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    VESK_TESTDATA_DIR="${VESK_TESTDATA_DIR}"
    VESK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VESK_PYTHON="/usr/bin/python3")
  # The environment goes through an env(1) launcher: discovered tests cannot
  # carry list-valued properties.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "/usr/bin/env;${VESK_TEST_ENVIRONMENT}")
  set(props TIMEOUT 300)
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${props})
endfunction()
