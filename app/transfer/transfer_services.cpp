/*
 * Hands function pointers and objects to the Install functions through which the main window
 * reaches the transfer dialogs, the DCT copy writer and the two threads.
 */
#include "app/transfer/transfer_services.h"

#include "app/mainwindow/seams/dispatch_dialogs.h"
#include "app/mainwindow/seams/dock_interfaces.h"
#include "app/mainwindow/seams/transfer_interfaces.h"
#include "app/transfer/dispatch_dialogs.h"
#include "app/transfer/dock_options_dialog.h"
#include "app/transfer/dock_record_dialog.h"
#include "app/transfer/email_settings_dialog.h"
#include "app/transfer/forward_dialog.h"
#include "app/transfer/receive_method_pages.h"
#include "app/transfer/transfer_threads.h"
#include "transfer/forward/dct_copy_writer.h"

void InstallTransferServices() {
  DockAudioRecordDlg::InstallMaker(&MakeDockRecordDialog);
  DockOptionsDialog::Install(&RunDockOptionsDialog);
  DictationSend::InstallDctWriter(&WriteDictationDctCopy);
  InstallTransferThreads();
  InstallReceiveMethodOptions();
  // Install gets only an address, so the object is a function-local static: made on the first
  // call, it outlives this function, where a plain local would be gone.
  static EmailSettingsRunner emailSettings;
  LEmailSettingsDialog::Install(&emailSettings);
  static TransferDispatchDialogs dispatchDialogs;
  DispatchDialogs::Install(&dispatchDialogs);
  ForwardDialog::Install(&ForwardDictationsDialog::Run);
}
