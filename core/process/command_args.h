#pragma once

#include <cstdint>

#include "core/text/string_list.h"

// The argument vector of a program to start: argv[0] the program (a path, or a name looked up in
// PATH), then its arguments, each handed to the program exactly as stored. No shell ever reads
// them, so quotes, "$(...)", backquotes, semicolons and blanks in file names are plain characters.
// Command lines written as one text are split into arguments first; file names and other values
// are put into the split arguments afterwards (AddTemplate), never into the text before splitting.
// Owned by its user; one thread at a time.
class LCommandArgs {
 public:
  LCommandArgs() = default;
  LCommandArgs(const LCommandArgs&) = delete;
  LCommandArgs& operator=(const LCommandArgs&) = delete;

  // Appends one argument as it is (null appends an empty one).
  void Add(const char* argument);
  // Appends the arguments of a command text split by CommandLineSplitter (blanks separate, double
  // quotes group, "\ " is a blank).
  void AddSplit(const char* commandText);
  // Splits `commandTemplate` like AddSplit, then replaces each "%s" inside the split arguments by
  // the next of the `count` values (a missing value counts as empty) and each "%%" by "%". A value
  // never adds or joins arguments, whatever it holds.
  void AddTemplate(const char* commandTemplate, const char* const* values, int count);
  // Replaces the arguments with copies of `other`'s.
  void CopyFrom(const LCommandArgs& other);

  // The null-terminated vector for posix_spawn; null when there are no arguments.
  char* const* Argv() const { return args_.count ? args_.items : nullptr; }
  uint64_t Count() const { return args_.count; }
  const char* operator[](uint64_t i) const { return args_[i]; }

 private:
  LStringList args_;
};
