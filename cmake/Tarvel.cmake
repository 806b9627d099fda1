# tarvel_subsystem(NAME DIRS <folders...> DEPS <libraries...>)
#
# One subsystem is one static library, tarvel_NAME, made of every .cpp in its folders except
# *_test.cpp, *_fuzz.cpp and *_bench.cpp. The *_test.cpp files of each folder become one GoogleTest
# binary named after the folder (core/text -> core_text_tests), each of its test suites registered
# with CTest on its own so that ctest runs them in parallel.
#
# With TARVEL_UNITY_BATCH > 0 (every configuration that scripts/build.sh makes) a library's files
# compile up to that many at a time as one unit, never mixing folders: most of a file's compile time
# is parsing the headers it shares with its neighbours. So names local to a .cpp (anonymous-namespace
# or static helpers, constants, `using` declarations, macros) must be unique within its folder: give
# a new one a name of its own (kVocHeaderBytes, not a second kHeaderBytes) or use the folder's shared
# helper. A file that cannot take part (say, one that must include a header before Xlib's macros)
# is left out with set_source_files_properties(... PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON) in its
# subsystem's CMakeLists.txt.
# Every file still includes what it uses: with TARVEL_UNITY_REVERSED (the release build) each
# folder's files are batched in the opposite order, so a file is compiled once after only the files
# before it (test build) and once after only the files behind it (release build). A file that leans
# on a neighbour's include fails in one of the two unless files on both sides give it that header.

# Every test stops after this many seconds (the X11 tests, each with an X server of its own, set
# their own limit); a suite, which runs its tests one after another, after this many per test, and
# never later than the cap.
set(TARVEL_TEST_TIMEOUT 120)
set(TARVEL_TEST_SUITE_TIMEOUT_CAP 900)

# Listing a binary's tests (at ctest's start) may take this many seconds: CMake's 5 are too few for
# a sanitizer binary's start on a loaded machine, where a slow listing drops the binary's tests.
set(TARVEL_DISCOVERY_TIMEOUT 60)

# The resources that ctest shares out among tests (cmake/TarvelTestResources.cmake writes the file
# when ctest starts): an X11 test takes RESOURCE_GROUPS "x11:1".
set(CTEST_RESOURCE_SPEC_FILE ${PROJECT_BINARY_DIR}/ctest-resources.json)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/ctest-resources-include.cmake CONTENT "\
set(TARVEL_TEST_RESOURCE_FILE [==[${CTEST_RESOURCE_SPEC_FILE}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/TarvelTestResources.cmake]==])
")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
             ${PROJECT_BINARY_DIR}/ctest-resources-include.cmake)

# Registers the tests of a GoogleTest binary with CTest: a CTest test for each long suite named in
# tests/suite_costs.txt and one for all the binary's other suites, each running its tests in one
# process (cmake/TarvelTestSuites.cmake lists them when ctest starts), in the temp HOME that the
# test main() makes for each test, with the source tree's location. Starting a sanitizer process
# costs more than most suites, so a process per long suite and per binary rather than per test;
# a suite still runs alone with --gtest_filter.
# WORKING_DIRECTORY may be given; it defaults to the binary's build folder.
function(tarvel_discover_tests binary)
  cmake_parse_arguments(arg "" "WORKING_DIRECTORY" "" ${ARGN})
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${binary}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT "\
set(TARVEL_TEST_BINARY [==[$<TARGET_FILE:${binary}>]==])
set(TARVEL_TEST_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${binary}_suites.cmake]==])
set(TARVEL_TEST_WORKING_DIR [==[${arg_WORKING_DIRECTORY}]==])
set(TARVEL_TEST_TIMEOUT ${TARVEL_TEST_TIMEOUT})
set(TARVEL_TEST_SUITE_TIMEOUT_CAP ${TARVEL_TEST_SUITE_TIMEOUT_CAP})
set(TARVEL_DISCOVERY_TIMEOUT ${TARVEL_DISCOVERY_TIMEOUT})
set(TARVEL_SOURCE_DIR [==[${PROJECT_SOURCE_DIR}]==])
set(TARVEL_TEST_COSTS [==[${PROJECT_SOURCE_DIR}/tests/suite_costs.txt]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/TarvelTestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Unity batches are written by us, not by CMake's UNITY_BUILD: each batch file includes its sources
# by their path below the source root ("core/text/format.cpp"), never by an absolute path, so the
# batch files are the same in every checkout and the compile cache serves a clone in another folder.
# A batch file is rewritten only when its list changes, so a configure run does not recompile it.
function(tarvel_write_unity_batch target index sources)
  set(text "/* Compiles these files as one unit (cmake/Tarvel.cmake). */\n")
  foreach(src ${sources})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${src})
    string(APPEND text "#include \"${relative}\"\n")
  endforeach()
  set(batch ${CMAKE_BINARY_DIR}/unity/${target}_${index}.cpp)
  set(old "")
  if(EXISTS ${batch})
    file(READ ${batch} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${batch} "${text}")
  endif()
  set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batch})
endfunction()

# Replaces a target's .cpp files with batch files once the folder's CMakeLists.txt has run, so that
# a file it gives flags of its own or marks SKIP_UNITY_BUILD_INCLUSION compiles alone, as in CMake's
# unity builds. EVEN puts each source folder's files into groups of at most `size`, sized evenly
# (nine files make groups of five and four, not eight and one) and never mixing folders; ORDER takes
# the files in order, `size` at a time.
function(tarvel_make_unity_batches target size mode)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(folders)
  foreach(src ${sources})
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${src})
      set(src ${source_dir}/${src})
    endif()
    set(alone OFF)
    foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS
                     INCLUDE_DIRECTORIES)
      get_source_file_property(value ${src} TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(alone ON)
      endif()
    endforeach()
    set(key all)
    if(mode STREQUAL EVEN)
      get_filename_component(folder ${src} DIRECTORY)
      string(MAKE_C_IDENTIFIER "${folder}" key)
    elseif(alone)
      continue()  # in order: the batches are of the files that take part
    endif()
    if(NOT key IN_LIST folders)
      list(APPEND folders ${key})
    endif()
    list(APPEND files_${key} ${src})
    list(APPEND alone_${key} ${alone})
  endforeach()
  if(TARVEL_UNITY_REVERSED)
    foreach(key ${folders})
      list(REVERSE files_${key})
      list(REVERSE alone_${key})
    endforeach()
  endif()
  # A folder's groups are sized over all its files; the files that compile alone then drop out of
  # their group (the groups stay as they were before a file gained flags of its own).
  set(index 0)
  foreach(key ${folders})
    list(LENGTH files_${key} count)
    math(EXPR groups "(${count} + ${size} - 1) / ${size}")
    set(position 0)
    foreach(group RANGE 1 ${groups})
      if(mode STREQUAL EVEN)
        math(EXPR end "(${count} * ${group} + ${groups} - 1) / ${groups}")
      else()
        math(EXPR end "${position} + ${size}")
        if(end GREATER ${count})
          set(end ${count})
        endif()
      endif()
      set(batch)
      while(position LESS end)
        list(GET files_${key} ${position} file)
        list(GET alone_${key} ${position} alone)
        if(NOT alone)
          list(APPEND batch ${file})
        endif()
        math(EXPR position "${position} + 1")
      endwhile()
      if(batch)
        tarvel_write_unity_batch(${target} ${index} "${batch}")
        math(EXPR index "${index} + 1")
      endif()
    endforeach()
  endforeach()
endfunction()

# Compiles a test binary's files sixteen at a time as one unit: most of a test file's compile time is
# parsing the test framework's and the library's headers and compiling the inline code they share,
# which a batch does once.
function(tarvel_unity_tests binary)
  if(TARVEL_UNITY_BATCH GREATER 0)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL tarvel_make_unity_batches ${binary} 16 ORDER)")
  endif()
  # A test file's fixtures sit in an anonymous namespace; in a batch the file is an included one,
  # where the compiler would take such a base class for a header's mistake.
  target_compile_options(${binary} PRIVATE -Wno-subobject-linkage)
endfunction()

function(tarvel_subsystem name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(lib tarvel_${name})
  set(all_sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "_(test|fuzz|bench)\\.cpp$")
    list(APPEND all_sources ${sources})
  endforeach()
  if(all_sources)
    add_library(${lib} STATIC ${all_sources})
    if(TARVEL_UNITY_BATCH GREATER 0)
      cmake_language(EVAL CODE
        "cmake_language(DEFER CALL tarvel_make_unity_batches ${lib} ${TARVEL_UNITY_BATCH} EVEN)")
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
