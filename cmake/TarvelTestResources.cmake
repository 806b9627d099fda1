# Run by ctest at its start (see cmake/Tarvel.cmake): writes the resource file that ctest reads
# after its tests are listed. Every X11 test holds one of max(1, cores / 2) "x11" slots, counting
# the cores this ctest may run on (nproc follows taskset), so that X11 tests beside one another
# leave their servers, which answer every wait of the tests, a core to run on.
#
# Set by the caller: TARVEL_TEST_RESOURCE_FILE (the file written here).
execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE)
math(EXPR x11_slots "${cores} / 2")
if(x11_slots LESS 1)
  set(x11_slots 1)
endif()
file(WRITE "${TARVEL_TEST_RESOURCE_FILE}" "\
{\"version\": {\"major\": 1, \"minor\": 0},
 \"local\": [{\"x11\": [{\"id\": \"servers\", \"slots\": ${x11_slots}}]}]}
")
