#pragma once

#include <string>

// Whether the load of a received file (one of the intake's folder, incoming_files.h) ended: a file
// whose load ends the program must not be loaded again at every start. Before such a load the
// load worker writes a marker file into the program's data folder naming the file (its path and
// which file it is: a new file given the same name is another) and how many loads of it began in a
// row without ending; the load's end removes it, and the crash handler adds that the program
// crashed. At the next start a marker whose file is still there names a file whose load was cut
// off; one whose file is gone or replaced was left by a load that ended, and goes. A
// crash during it, or a second load of it cut off, sets the file aside (NextToSetAside); a first
// load cut off by a kill or a power loss, which the file did not cause, is tried once more. The
// load worker's thread begins and ends; the crash handler's mark is async-signal-safe; the start
// reads it before the worker runs.
class ReceivedLoadMarker {
 public:
  // Before the load of `path`; nothing for a file that is not a received one.
  static void Begin(const char* path);
  // After the load, whatever it gave.
  static void End();
  // For the crash handler: the load under way, if any, ended in a crash.
  static void MarkCrashed();
  // For the start, before the worker runs: the received file whose load a crash ended, or whose
  // load was cut off twice in a row; empty for none. The marker goes with it, so the file is
  // set aside and told once.
  static std::string NextToSetAside();
};
