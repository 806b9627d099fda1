#pragma once

// Joins the intake and status threads of the transfer subsystem to the main window: the maker of
// its transfer threads (each returned running at low priority, posting messages 28 and 30 to the
// window's message slot) and the intake thread's sync port for the Sync command. Start-up calls
// it once, before the main window is made. Main thread.
void InstallTransferThreads();
