#pragma once

// Crash catching for the whole process, installed at the very start: a crash of any thread writes
// a report into the reports' folder and starts this program in "-crashhandler" mode, which offers
// the user to report it. Main thread.

// 0 when the handlers are in place, else the error of the failing call; the program runs on
// without crash catching then.
int InstallCrashExceptionPort();
// Puts back the system's default handling.
void RemoveCrashExceptionPort();
