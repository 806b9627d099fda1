#pragma once

// The names of the command-line requests that the main window carries out (another start's
// arguments, or the program's own), for a start that tells the user about its arguments before it
// hands them on. Stateless; any thread.

// True when `argument` names a request or one of the program's start-up modes; any other argument
// is taken as a file to load.
[[nodiscard]] bool IsCommandLineRequest(const char* argument);
// True when the request takes the next argument as its value (a file).
[[nodiscard]] bool CommandLineRequestTakesValue(const char* argument);
// True when the request acts on the dictations (selects, finishes or deletes one): while a dialog
// or box of the program runs it waits until that closes. The others are answered at once: a file to
// load, which arrives as any dictation does and takes no row from the typist; -exit, which does
// nothing while one runs; the questions -getduration and -getposition; the flags.
[[nodiscard]] bool CommandLineRequestWaitsForDialogs(const char* argument);
