# tarvel_subsystem(NAME DIRS <folders...> DEPS <libraries...>)
#
# One subsystem is one static library, tarvel_NAME, made of every .cpp in its folders except
# *_test.cpp, *_fuzz.cpp and *_bench.cpp. The *_test.cpp files of each folder become one GoogleTest
# binary named after the folder (core/text -> core_text_tests), each test registered with CTest on its
# own so that ctest runs them in parallel.
#
# With TARVEL_UNITY_BATCH > 0 (scripts/build.sh test and tsan) a library's files compile up to that
# many at a time as one unit, never mixing folders: most of a file's compile time is parsing the
# headers it shares with its neighbours. So names local to a .cpp (anonymous-namespace or static
# helpers, constants, `using` declarations, macros) must be unique within its folder: give a new
# one a name of its own (kVocHeaderBytes, not a second kHeaderBytes) or use the folder's shared
# helper. A file that cannot take part (say, one that must include a header before Xlib's macros)
# is left out with set_source_files_properties(... PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON) in its
# subsystem's CMakeLists.txt. The release build compiles each file on its own, so every file still
# includes what it uses.

# Every test stops after this many seconds (the X11 tests, each with an X server of its own, set
# their own limit).
set(TARVEL_TEST_TIMEOUT 120)

# Listing a binary's tests (at ctest's start) may take this many seconds: CMake's 5 are too few for
# a sanitizer binary's start on a loaded machine, where a slow listing drops the binary's tests.
set(TARVEL_DISCOVERY_TIMEOUT 60)

# Registers the tests of a GoogleTest binary with CTest, each with the time limit, run in the temp
# HOME that the test main() makes, with the source tree's location. Extra arguments are passed on
# to gtest_discover_tests.
function(tarvel_discover_tests binary)
  gtest_discover_tests(${binary} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${TARVEL_DISCOVERY_TIMEOUT} ${ARGN}
    PROPERTIES TIMEOUT ${TARVEL_TEST_TIMEOUT} ENVIRONMENT "TARVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# Compiles a test binary's files sixteen at a time as one unit: most of a test file's compile time is
# parsing the test framework's and the library's headers and compiling the inline code they share,
# which a batch does once.
function(tarvel_unity_tests binary)
  set_target_properties(${binary} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  # A test file's fixtures sit in an anonymous namespace; in a batch the file is an included one,
  # where the compiler would take such a base class for a header's mistake.
  target_compile_options(${binary} PRIVATE -Wno-subobject-linkage)
endfunction()

# Puts the sources of one folder into unity groups of at most TARVEL_UNITY_BATCH files, sized
# evenly (nine files make groups of five and four, not eight and one).
function(tarvel_unity_groups prefix)
  list(LENGTH ARGN count)
  math(EXPR groups "(${count} + ${TARVEL_UNITY_BATCH} - 1) / ${TARVEL_UNITY_BATCH}")
  string(MAKE_C_IDENTIFIER "${prefix}" prefix)
  set(index 0)
  foreach(src ${ARGN})
    math(EXPR group "${index} * ${groups} / ${count}")
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${prefix}_${group})
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()

function(tarvel_subsystem name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(lib tarvel_${name})
  set(all_sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "_(test|fuzz|bench)\\.cpp$")
    if(sources AND TARVEL_UNITY_BATCH GREATER 0)
      tarvel_unity_groups(${dir} ${sources})
    endif()
    list(APPEND all_sources ${sources})
  endforeach()
  if(all_sources)
    add_library(${lib} STATIC ${all_sources})
    if(TARVEL_UNITY_BATCH GREATER 0)
      set_target_properties(${lib} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    endif()
    target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${lib} PUBLIC ${ARG_DEPS})
  else()  # a subsystem whose first source has not landed yet
    add_library(${lib} INTERFACE)
    target_include_directories(${lib} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${lib} INTERFACE ${ARG_DEPS})
  endif()

  if(NOT TARVEL_TESTS)
    return()
  endif()
  foreach(dir ${ARG_DIRS})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp)
    if(tests)
      if(dir STREQUAL ".")
        set(folder ${name})
      else()
        string(REPLACE "/" "_" folder "${name}_${dir}")
      endif()
      set(binary ${folder}_tests)
      add_executable(${binary} ${tests})
      tarvel_unity_tests(${binary})
      target_link_libraries(${binary} PRIVATE ${lib} tarvel_test_support)
      tarvel_discover_tests(${binary})
    endif()
  endforeach()
endfunction()
