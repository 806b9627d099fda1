/*
 * Builds, reloads and frees a chain of records, one for each accepted ".dat" file of a folder.
 * Loading always starts with Clear, so records of the previous folder are written back and freed
 * even when the new folder turns out to be unset.
 */
#include "dictation/list/dictation_list.h"

#include "core/files/dir_iterator.h"
#include "core/files/path.h"
#include "core/settings/ini_file.h"
#include "core/threads/wait_interface.h"
#include "dictation/record/dictation.h"
#include "dictation/record/record_files.h"
#include "dictation/record/store_settings.h"

void DictationList::LoadFromFolder(int mode) {
  Clear();
  const char* folder = StoreFolderForMode(mode);
  if (!folder || !*folder)
    return;
  // Points at the link to fill next, so the first record needs no special case; Clear has just
  // left head null.
  Dictation** tail = &head;
  DirIterator it;
  for (bool more = it.Open(folder, "*.dat"); more; more = it.NextMatch()) {
    if (!IsListedKeyFileName(it.Name()))
      continue;
    char path[kPathSize];
    if (!PathJoin(path, folder, it.Name(), ""))
      continue;
    *tail = new Dictation(path);
    tail = &(*tail)->next;
  }
}

int DictationList::LoadDetails(LWaitInterface* reporter) {
  int count = 0;
  for (Dictation* record = head; record; record = record->next)
    ++count;
  int index = 0;
  for (Dictation* record = head; record; record = record->next, ++index) {
    if (reporter && reporter->IsCancelled())
      return 1;
    // Two records report 0 and 0.5 before the final 1.0. An empty chain never reaches this
    // division.
    if (reporter)
      reporter->SetProgress(static_cast<double>(index) / count);
    record->attachments.Load();
    record->bookmarks.Load();
    record->modified = 0;
  }
  if (reporter)
    reporter->SetProgress(1.0);
  return 0;
}

void DictationList::Clear() {
  while (Dictation* record = head) {
    // The link and the path live in the record, so both are used before the delete.
    head = record->next;
    if (*record->path)
      IniFile::Flush(record->path);
    delete record;
  }
}
