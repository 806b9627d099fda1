#pragma once

class Dictation;
class LWaitInterface;

// The records of one data folder, as the main window lists them: a chain of Dictation objects
// through their `next` links, owned by the list. One thread at a time (the main thread).
class DictationList {
 public:
  Dictation* head = nullptr;

  DictationList() = default;
  DictationList(const DictationList&) = delete;
  DictationList& operator=(const DictationList&) = delete;
  ~DictationList() { Clear(); }

  // Replaces the list with one record for every key file ("<8 digits>.dat") in the current data
  // folder (mode 0) or the old-dictations folder (mode 1), in directory order. Another mode or an
  // unset folder leaves the list empty.
  void LoadFromFolder(int mode);
  // Reloads every record's attachment and bookmark lists, reporting progress; 1 when the reporter
  // cancelled, else 0.
  [[nodiscard]] int LoadDetails(LWaitInterface* reporter);
  // Frees every record, writing back its key file first.
  void Clear();
};
