#pragma once

#include "core/text/long_string.h"

// Splits one command text into the arguments of a program to start, one per NextArg call.
// Arguments are separated by spaces; a double quote opens a quoted run, in which spaces and tabs
// are kept and the closing quote ends the argument at once; "\ " is a kept space, and any other
// backslash is kept as it is. The splitter reads the caller's text through `cursor` (not owned: the
// text must outlive it) and owns `argument`. One thread at a time.
struct CommandLineSplitter {
  const char* cursor = nullptr;
  LLongString argument;  // the argument last read

  CommandLineSplitter() = default;
  explicit CommandLineSplitter(const char* text) : cursor(text) {}

  // Reads the next argument into `argument`; false when the text holds no further argument.
  // An empty quoted argument ("") is no argument and is passed over.
  bool NextArg();
};

// The number of arguments after the first (the program) in `text`; 0 for a null or blank text.
int CountCommandLineArgs(const char* text);
