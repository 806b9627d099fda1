// The dictation list's operations that set-up and close call; the list's own part defines them.

#include "app/mainwindow/main_dialog.h"

void MainDialog::SetTagColumnTitles() {}

void MainDialog::SaveNotes() {}
