/*
 * Keeps two process-wide hooks, a dialogs object and a codec settings runner, which callers
 * install and other code reaches through here; the object is not owned.
 */
#include "app/mainwindow/dispatch_dialogs.h"

namespace {

DispatchDialogs* g_dispatchDialogs = nullptr;
CodecSettingsDialogRunner g_codecSettingsDialog = nullptr;

}  // namespace

void DispatchDialogs::Install(DispatchDialogs* dialogs) {
  g_dispatchDialogs = dialogs;
}

DispatchDialogs* DispatchDialogs::Installed() {
  return g_dispatchDialogs;
}

void InstallCodecSettingsDialog(CodecSettingsDialogRunner runner) {
  g_codecSettingsDialog = runner;
}

bool RunCodecSettingsDialog(LWindow* owner,
                            RawAudioSettings& record,
                            const char* section,
                            const char* okText) {
  // With no runner installed the result is true, as if accepted, and `record` stays unchanged.
  return !g_codecSettingsDialog || g_codecSettingsDialog(owner, record, section, okText);
}
