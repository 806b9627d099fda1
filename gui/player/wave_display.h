#pragma once

#include "audio/stream/sound_source.h"
#include "core/threads/thread.h"

// The player window's scrolling wave display: the sound it shows and the thread that draws it
// (its drawing comes with the display's view; here the thread lives until it is stopped). The
// thread is stopped before a new sound is installed and before the display goes.
class WaveDisplay : public LThread {
 public:
  WaveDisplay() = default;
  ~WaveDisplay() override;

  // Stops the thread, installs the sound and starts the thread again when the sound is usable.
  void SetSource(const LSoundSource& newSource);
  // Sets the stop event; when the thread runs, waits (without limit) until it has ended. The
  // display then shows silence.
  void StopThread();
  const LSoundSource& Source() const { return source_; }

  // How many excerpt lengths the sound spans: a scrub excerpt is the sound's length divided by it.
  int excerptCount = 1;

 protected:
  // Runs until stopped.
  void Run() override;

 private:
  LSoundSource source_;
};
