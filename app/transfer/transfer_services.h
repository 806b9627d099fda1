#pragma once

// Installs what the dictation-transfer subsystem gives the main window: the dock (audio cable)
// recording window, the dock file-transfer options dialog, the DCT copy writer, the intake and
// status threads, the e-mail settings
// dialog, the dispatch dialogs and the forward dialog. Start-up calls it once, before the main
// window is made. Main thread.
void InstallTransferServices();
