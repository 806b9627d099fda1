#pragma once

#include <functional>
#include <vector>

class Dictation;
class LWaitInterface;
class LWindow;

// The dictation-transfer subsystem's services that the main window's dictation commands run. The
// subsystem installs each at start-up; until it does, each fails plainly. Main thread (the DCT
// writer: the thread of the progress task that runs it).

// The modal "Forward Dictation(s)" dialog and the forwarding that follows it.
class ForwardDialog {
 public:
  using Runner = std::function<bool(LWindow* owner, const std::vector<Dictation*>& records)>;
  // An empty runner removes the installed one.
  static void Install(Runner runner);
  // Runs the dialog over `owner` for the records, in list order; true when every forward
  // succeeded. Without an installed dialog nothing is forwarded: false.
  static bool Run(LWindow* owner, const std::vector<Dictation*>& records);
};

// Sending dictations: here, writing a dictation as a DCT file.
class DictationSend {
 public:
  using DctWriter =
      std::function<int(LWaitInterface* progress, Dictation* record, const char* path)>;
  // An empty writer removes the installed one.
  static void InstallDctWriter(DctWriter writer);
  // Writes the record as a DCT file at `path` (created with mode 0666 narrowed by the program's
  // umask), reporting through `progress`: kResultDone, kResultCancelled or kResultFailed. Without
  // an installed writer it reports "Couldn't save DCT file" and fails, writing nothing.
  static int WriteDctCopy(LWaitInterface* progress, Dictation* record, const char* path);
};
