#pragma once

class HotKeyListPage;

// The hot-key subsystem's side of the "Hot-Keys" page: filling its list from the hot-key store,
// the add and change dialog, deleting entries and the page's part of accepting the preferences.
// The subsystem installs it at start-up; without one the list stays empty, Change runs the
// toolkit's least command dialog and nothing else happens. Main thread only.
class LHotKeyPageServices {
 public:
  // Fills the page's list with the stored entries, naming their commands by index from `names`
  // (`count` of them).
  virtual void FillList(HotKeyListPage& page, const char* const* names, int count) = 0;
  // Runs the dialog for entry `entry` (-1: a new one); true when it ended with OK.
  virtual bool RunEntryDialog(HotKeyListPage& page, int entry) = 0;
  // Removes the entries of the selected rows, after asking.
  virtual void DeleteSelected(HotKeyListPage& page) = 0;
  // The preferences were accepted ("Hotkey" "Enabled" is already written).
  virtual void Apply(HotKeyListPage& page) = 0;

  static void Install(LHotKeyPageServices* services);
  static LHotKeyPageServices* Installed();

 protected:
  ~LHotKeyPageServices() = default;
};
