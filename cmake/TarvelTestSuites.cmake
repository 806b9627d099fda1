# Run by ctest at its start (see tarvel_discover_tests): lists the tests of one GoogleTest binary
# and registers one CTest test per test suite, which runs that suite's tests in one process
# (--gtest_filter=Suite.*). The list is made again only when the binary is newer than it.
#
# Set by the caller: TARVEL_TEST_BINARY, TARVEL_TEST_LIST (the file written here),
# TARVEL_TEST_WORKING_DIR, TARVEL_TEST_TIMEOUT (seconds per test of the suite),
# TARVEL_TEST_SUITE_TIMEOUT_CAP (seconds), TARVEL_DISCOVERY_TIMEOUT, TARVEL_SOURCE_DIR.

if(NOT EXISTS "${TARVEL_TEST_BINARY}")
  get_filename_component(missing "${TARVEL_TEST_BINARY}" NAME)
  add_test("${missing}_NOT_BUILT" "${missing}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${TARVEL_TEST_LIST}" OR NOT "${TARVEL_TEST_LIST}" IS_NEWER_THAN "${TARVEL_TEST_BINARY}")
  execute_process(COMMAND "${TARVEL_TEST_BINARY}" --gtest_list_tests
                  WORKING_DIRECTORY "${TARVEL_TEST_WORKING_DIR}"
                  TIMEOUT ${TARVEL_DISCOVERY_TIMEOUT}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TARVEL_TEST_BINARY} failed (${listed}):\n${listing}")
  endif()
  # Suites are lines without indentation ("Suite." or "Prefix/Suite.  # TypeParam = ..."), their
  # tests the indented lines below them; disabled tests do not run and are not counted.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(script "")
  set(suite "")
  set(count 0)
  macro(tarvel_emit_suite)
    if(NOT suite STREQUAL "" AND count GREATER 0 AND NOT suite MATCHES "^DISABLED_")
      math(EXPR timeout "${TARVEL_TEST_TIMEOUT} * ${count}")
      if(timeout GREATER TARVEL_TEST_SUITE_TIMEOUT_CAP)
        set(timeout ${TARVEL_TEST_SUITE_TIMEOUT_CAP})
      endif()
      string(APPEND script
        "add_test([==[${suite}]==] [==[${TARVEL_TEST_BINARY}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${TARVEL_TEST_WORKING_DIR}]==]"
        " TIMEOUT ${timeout} ENVIRONMENT [==[TARVEL_SOURCE_DIR=${TARVEL_SOURCE_DIR}]==]"
        # A suite whose every test was skipped ends with code 77 (tests/support/test_main.cpp).
        " SKIP_RETURN_CODE 77)\n")
    endif()
  endmacro()
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
      set(next "${CMAKE_MATCH_1}")
      tarvel_emit_suite()
      set(suite "${next}")
      set(count 0)
    elseif(line MATCHES "^  ([^ ]+)" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  tarvel_emit_suite()
  file(WRITE "${TARVEL_TEST_LIST}" "${script}")
endif()
include("${TARVEL_TEST_LIST}")
