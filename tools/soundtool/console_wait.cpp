/*
 * Prefixes engine messages and prints them apart from standard output's results.
 */
#include "tools/soundtool/console_wait.h"

#include <cstdio>

void ConsoleWait::ReportMessage(const char* text) {
  fprintf(stderr, "soundtool: %s\n", text);
}
