# tarvel_module(NAME DEPS <modules or libraries...>)
#
# One folder of a subsystem: every .cpp in the folder but *_test.cpp and *_fuzz.cpp becomes the static
# library tarvel_NAME (an interface library when the folder has headers only); the *_test.cpp files
# become the GoogleTest binary NAME_tests, each test registered with CTest on its own.
# Our libraries are built without exceptions and without run-time type information.
function(tarvel_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(tests ${sources})
  list(FILTER sources EXCLUDE REGEX "_(test|fuzz|bench)\\.cpp$")
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")

  set(lib tarvel_${name})
  if(sources)
    add_library(${lib} STATIC ${sources})
    target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${lib} PUBLIC ${ARG_DEPS})
    target_compile_options(${lib} PRIVATE -fno-exceptions -fno-rtti)
  else()
    add_library(${lib} INTERFACE)
    target_include_directories(${lib} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${lib} INTERFACE ${ARG_DEPS})
  endif()

  if(TARVEL_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${lib} ${ARG_TEST_DEPS} tarvel_test_support)
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      PROPERTIES ENVIRONMENT "TARVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
