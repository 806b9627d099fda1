#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/ini_file.h"
#include "dictation/record/store_settings.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_main_window_shell_for_testing.h"
#include "tests/support/recording_workers_for_testing.h"

namespace tarvel::test {

// A shown main window (the real set-up) whose transport operations and the operations of later
// parts record their calls in `log` ("play 0", "stop", "prefs 5", "notify 2 <text>" ...) instead
// of acting, and whose timers record their ids. The shell records what reaches the platform side
// ("platform <id>"), the controller manager its status refreshes.
class RecordingDispatchDialog : public MainDialog {
 public:
  void Play(bool withPausing) override { Note("play " + std::to_string(withPausing)); }
  void StopWithBackStep() override { Note("stop"); }
  void JumpToStart() override { Note("start"); }
  void JumpToEnd() override { Note("end"); }
  void Rewind() override { Note("rewind"); }
  void FastForward() override { Note("fast forward"); }
  void EndWinding() override { Note("end winding"); }
  void JumpToTime() override { Note("jump to time"); }
  void JumpBack() override { Note("jump back"); }
  void JumpForward() override { Note("jump forward"); }
  void SelectPreviousDictation() override { Note("previous"); }
  void SelectNextDictation() override { Note("next"); }
  void VolumeUp() override { Note("volume up"); }
  void VolumeDown() override { Note("volume down"); }
  void ApplyVolumeControl() override { Note("volume control"); }
  void OpenVideoPreview() override { Note("video preview"); }
  void RefreshPositionDisplay() override { Note("position display"); }
  void Notify(int kind, const char* text) override {
    Note("notify " + std::to_string(kind) + " " + text);
  }
  void ApplyViewSettings(bool saveMiniPosition) override {
    Note("view settings " + std::to_string(saveMiniPosition));
  }
  void RefitWindow() override { Note("refit"); }
  void LoadFilesCommand(bool deleteAfterLoad) override {
    Note("load " + std::to_string(deleteAfterLoad));
  }
  FinishOutcome DoneOrDispatch(bool dispatch) override {
    Note("done or dispatch " + std::to_string(dispatch));
    return finishOutcome;
  }
  FinishOutcome DoneSelected() override {
    Note("done");
    return finishOutcome;
  }
  void ShowSelectedDictationInfo() override { Note("information"); }
  void LoadCdTracks() override { Note("cd"); }
  void ShowWordTemplateMenu() override { Note("template menu"); }
  void ShowDockMenu() override { Note("dock menu"); }
  void Sync() override { Note("sync"); }
  void OpenDefaultWordTemplate() override { Note("default template"); }
  void OpenWordTemplate(int n) override { Note("template " + std::to_string(n)); }
  void OpenDockCableRecorder() override { Note("dock cable"); }
  void LoadDockFolder() override { Note("dock folder"); }
  void SaveAsDct() override { Note("save dct"); }
  void ExportNotes() override { Note("export notes"); }
  void RenameSelected() override { Note("rename"); }
  void DeleteSelected(bool confirm) override { Note("delete " + std::to_string(confirm)); }
  void EditAttachments() override { Note("attachments"); }
  void OpenAttachmentList() override { Note("attachment list"); }
  void ForwardSelected() override { Note("forward"); }
  void RecoverOldDictations() override { Note("recover"); }
  void SelectAll() override { Note("select all"); }
  void RunSpeechToText() override { Note("speech"); }
  void ShowSpeechToTextMenu() override { Note("speech menu"); }
  void ApplyAudioProcess(int process) override { Note("process " + std::to_string(process)); }
  void UndoAudioProcess() override { Note("undo process"); }
  void ToggleHotKeys() override { Note("hot keys"); }
  void SetVideoPaneMode(int mode) override { Note("video " + std::to_string(mode)); }
  void ToggleTypingPad() override { Note("typing pad"); }
  void ToggleTopmost() override { Note("topmost"); }
  void InsertDictationField(int field) override { Note("insert " + std::to_string(field)); }
  void CopyDictationField(int field) override { Note("copy " + std::to_string(field)); }
  void ToggleColumn(int column) override { Note("column " + std::to_string(column)); }
  void ShowColumnHeaderMenu() override { Note("header menu"); }
  void ShowDictationContextMenu() override { Note("context menu"); }
  void ShowExternalVideoMenu() override { Note("video menu"); }
  // "prefs <page>", with " option <n>" for an option other than 0.
  int OpenPreferences(int page, int option) override {
    Note("prefs " + std::to_string(page) + (option ? " option " + std::to_string(option) : ""));
    return 0;
  }
  void OnTimer(int32_t id) override { timers.push_back(id); }

  // The log since the last call, emptied.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(log);
    return taken;
  }

  // The same without the position-display refreshes that selection changes make.
  std::vector<std::string> TakeActions() {
    std::vector<std::string> actions;
    for (std::string& entry : Take()) {
      if (entry != "position display")
        actions.push_back(std::move(entry));
    }
    return actions;
  }

  std::vector<std::string> log;
  std::vector<int32_t> timers;
  // What Done and Dispatch answer.
  FinishOutcome finishOutcome = FinishOutcome::kFinished;

 private:
  void Note(std::string entry) { log.push_back(std::move(entry)); }
};

// The shell of RecordingDispatchDialog: the commands the platform side offers to the shell's help
// links are the ones that reached it.
class PlatformSideShell : public RecordingMainWindowShell {
 public:
  bool HandleHelpLink(uint32_t command) override {
    calls.push_back("platform " + std::to_string(command));
    return false;
  }
};

// The window made, set up and shown, with a virtual clock.
class DispatchDialogFixture {
 public:
  DispatchDialogFixture() : clock_(runloop::Main().UseVirtualClockForTesting(1000)) {
    dialog = std::make_unique<RecordingDispatchDialog>();
    dialog->CreateNativeWindow();
    dialog->Show(0, true);
    runloop::Main().RunUntilIdle();
    // The hot-key polling's first turn (it is not armed again: OnTimer only records).
    runloop::Main().AdvanceClockForTesting(250);
    runloop::Main().RunUntilIdle();
    dialog->Take();
    dialog->timers.clear();
    workers.log.clear();
    shell.calls.clear();
  }
  ~DispatchDialogFixture() {
    dialog.reset();
    runloop::Main().RunUntilIdle();
  }

  // Writes a listed record "<current>/<8 digits>.dat" with its name and "loadcomplete".
  void AddRecord(int number, const char* loadComplete) {
    char name[16];
    std::snprintf(name, sizeof name, "/%.8d.dat", number);
    const std::string path = std::string(StoreSettings::Instance().currentFolder) + name;
    IniFile::WriteString(path.c_str(), "file", "loadcomplete", loadComplete);
    IniFile::WriteString(path.c_str(), "file", "name", name + 1);
  }
  // The platform side's commands since the last call, emptied.
  std::vector<std::string> TakePlatform() {
    std::vector<std::string> taken;
    for (const std::string& call : shell.calls) {
      if (call.rfind("platform ", 0) == 0)
        taken.push_back(call);
    }
    shell.calls.clear();
    return taken;
  }

  PlatformSideShell shell;
  RecordingWorkers workers;
  std::unique_ptr<RecordingDispatchDialog> dialog;

 private:
  ScopedRestore clock_;
};

}  // namespace tarvel::test
