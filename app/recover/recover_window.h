#pragma once

#include <cstdint>
#include <span>

#include "dictation/list/dictation_list.h"
#include "gui/keys/key_handler.h"
#include "gui/status/status_bar.h"
#include "gui/toolbar/tool_bar.h"
#include "gui/window/window.h"

class Dictation;
class LQueuedNotifyDataHandler;

// What the recover window needs of the window that runs it: the maker's web pages and the about
// box of the help menu, and the port that takes message 19 for a dictation brought back. The
// main window implements it; tests give a recording one. Main thread.
class RecoverWindowOwner {
 public:
  // Commands 9005-9009 and 9014.
  virtual void OpenMakerPage(uint32_t command) = 0;
  // Command 9090.
  virtual void ShowAboutBox() = 0;
  // Where message 19 with a recovered record's key-file path is posted.
  virtual LQueuedNotifyDataHandler* const* DictationMessagePort() = 0;

 protected:
  ~RecoverWindowOwner() = default;
};

// "Recover Old Dictation(s)": the dictations of the old-dictations folder in a list, to play one,
// find some, delete them for good or bring them back into the current folder (each brought back
// is announced to the main window as message 19). Run modally by RunRecoverWindow; main thread.
//
// Life: made -> filled and shown (`ready`) -> run until closed -> torn down (ready cleared, the
// list's column widths saved under "RecoverLV100") -> destroyed with its records.
class RecoverWindow : public LWindow {
 public:
  static constexpr int kListId = 101;
  static constexpr uint32_t kPlayCommand = 1001;
  static constexpr uint32_t kRecoverCommand = 1002;
  static constexpr uint32_t kDeleteCommand = 1003;
  static constexpr uint32_t kFindCommand = 1004;
  static constexpr uint32_t kCloseCommand = 8001;
  static constexpr uint32_t kCloseCommand2 = 801;
  static constexpr uint32_t kSelectionCommand = 8002;
  static constexpr uint32_t kAboutCommand = 9090;
  static constexpr char kPlacementName[] = "RecoverDialog";
  static constexpr char kListSettings[] = "RecoverLV100";
  static constexpr char kFindPrefix[] = "FindRecover";
  static constexpr char kHelpTopic[] = "recover";
  // Columns; the notes column shows at most this many bytes.
  static constexpr int kNotesColumn = 3;
  static constexpr size_t kNotesColumnBytes = 128;
  // The toolbar's items (the help item is added when the toolbar is made).
  static std::span<const LToolBar::ToolBarItem> ToolbarItems();

  explicit RecoverWindow(RecoverWindowOwner* owner);
  ~RecoverWindow() override;

  void OnInit() override;
  void OnDestroy() override;
  // Enables the commands by the list's rows and selection; only while ready.
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // The help topic "recover".
  void OnHelp(uint32_t command) override;
  bool OnKey(const LKey& key);

  // Reads the old-dictations folder again into the list and selects `row` (limited to the rows).
  void Fill(int row);
  // Moves the selected dictations back into the current folder and announces each; closes the
  // window when any came back.
  void Recover();
  // Asks, then deletes the selected dictations with all their files.
  void DeleteForGood();
  // Selects the rows whose chosen column holds the text the Find dialog asks for.
  void Find();
  void Play();
  // Whether the toolbar item of the command is enabled.
  bool IsCommandEnabled(uint32_t command) const;
  // The record shown in a row; null when none.
  Dictation* RecordOfRow(int row);

  // Set when a dictation was brought back or deleted for good: the result of the run.
  bool changed = false;
  bool ready = false;

 protected:
  void RelayoutControls() override;

 private:
  class KeyPart : public LKeyHandler {
   public:
    explicit KeyPart(RecoverWindow* owner) : owner_(owner) {}
    bool OnKeyDown(const LKey& key) override { return owner_->OnKey(key); }

   private:
    RecoverWindow* owner_;
  };

  RecoverWindowOwner* owner_;
  DictationList records_;
  LToolBar toolbar_;
  LStatusBar statusBar_;
  KeyPart keyPart_{this};
};

// Runs the recover window modally over `parent` (may be null); true when it brought back or
// deleted any dictation.
bool RunRecoverWindow(LWindow* parent, RecoverWindowOwner* owner);
