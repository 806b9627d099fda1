# Run by ctest at its start (see tarvel_discover_tests): lists the tests of one GoogleTest binary
# and registers them with CTest. A suite named in the costs file (tests/suite_costs.txt) gets a CTest
# test of its own that runs its tests in one process (--gtest_filter=Suite.*), with that cost, so
# ctest starts the long ones first; the binary's other suites, each of which takes less than a
# sanitizer process's start, all run in one process, a CTest test named after the binary. The list
# is made again only when the binary or the costs file is newer than it.
#
# Set by the caller: TARVEL_TEST_BINARY, TARVEL_TEST_LIST (the file written here),
# TARVEL_TEST_WORKING_DIR, TARVEL_TEST_TIMEOUT (seconds per test of the suite),
# TARVEL_TEST_SUITE_TIMEOUT_CAP (seconds), TARVEL_DISCOVERY_TIMEOUT, TARVEL_SOURCE_DIR,
# TARVEL_TEST_COSTS (the costs file).

if(NOT EXISTS "${TARVEL_TEST_BINARY}")
  get_filename_component(missing "${TARVEL_TEST_BINARY}" NAME)
  add_test("${missing}_NOT_BUILT" "${missing}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${TARVEL_TEST_LIST}" OR NOT "${TARVEL_TEST_LIST}" IS_NEWER_THAN "${TARVEL_TEST_BINARY}"
   OR NOT "${TARVEL_TEST_LIST}" IS_NEWER_THAN "${TARVEL_TEST_COSTS}")
  execute_process(COMMAND "${TARVEL_TEST_BINARY}" --gtest_list_tests
                  WORKING_DIRECTORY "${TARVEL_TEST_WORKING_DIR}"
                  TIMEOUT ${TARVEL_DISCOVERY_TIMEOUT}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TARVEL_TEST_BINARY} failed (${listed}):\n${listing}")
  endif()
  # The costs file: "Suite seconds" lines, "#" comments.
  file(STRINGS "${TARVEL_TEST_COSTS}" cost_lines REGEX "^[^#]")
  foreach(line IN LISTS cost_lines)
    if(line MATCHES "^([^ ]+) +([0-9.]+)$")
      set("cost_of_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  # Suites are lines without indentation ("Suite." or "Prefix/Suite.  # TypeParam = ..."), their
  # tests the indented lines below them; disabled tests do not run and are not counted.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(script "")
  set(suite "")
  set(count 0)
  set(shared_suites "")
  set(shared_count 0)
  macro(tarvel_add_entry name filter tests cost)
    math(EXPR timeout "${TARVEL_TEST_TIMEOUT} * ${tests}")
    if(timeout GREATER TARVEL_TEST_SUITE_TIMEOUT_CAP)
      set(timeout ${TARVEL_TEST_SUITE_TIMEOUT_CAP})
    endif()
    string(APPEND script
      "add_test([==[${name}]==] [==[${TARVEL_TEST_BINARY}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TARVEL_TEST_WORKING_DIR}]==]"
      " TIMEOUT ${timeout} COST ${cost} ENVIRONMENT [==[TARVEL_SOURCE_DIR=${TARVEL_SOURCE_DIR}]==]"
      # A run whose every test was skipped ends with code 77 (tests/support/test_main.cpp).
      " SKIP_RETURN_CODE 77)\n")
  endmacro()
  macro(tarvel_take_suite)
    if(NOT suite STREQUAL "" AND count GREATER 0 AND NOT suite MATCHES "^DISABLED_")
      if(DEFINED "cost_of_${suite}")
        tarvel_add_entry("${suite}" "${suite}.*" ${count} "${cost_of_${suite}}")
      else()
        list(APPEND shared_suites "${suite}")
        math(EXPR shared_count "${shared_count} + ${count}")
      endif()
    endif()
  endmacro()
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
      set(next "${CMAKE_MATCH_1}")
      tarvel_take_suite()
      set(suite "${next}")
      set(count 0)
    elseif(line MATCHES "^  ([^ ]+)" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  tarvel_take_suite()
  list(LENGTH shared_suites shared_length)
  if(shared_length EQUAL 1)
    tarvel_add_entry("${shared_suites}" "${shared_suites}.*" ${shared_count} 0)
  elseif(shared_length GREATER 1)
    get_filename_component(binary_name "${TARVEL_TEST_BINARY}" NAME)
    list(JOIN shared_suites ".*:" filter)
    tarvel_add_entry("${binary_name}" "${filter}.*" ${shared_count} 0)
  endif()
  file(WRITE "${TARVEL_TEST_LIST}" "${script}")
endif()
include("${TARVEL_TEST_LIST}")
