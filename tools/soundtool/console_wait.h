#pragma once

#include "core/threads/default_wait.h"

// The tool's wait interface: a plain wait that shows the engine's messages on standard error,
// each on a line of its own after "soundtool: ". One thread.
class ConsoleWait : public LDefaultWait {
 public:
  void ReportMessage(const char* text) override;
};
