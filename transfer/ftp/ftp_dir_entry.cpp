/*
 * Keeps a listing as a linked list that owns its heap entries, with a pointer to the last link for
 * appending.
 */
#include "transfer/ftp/ftp_dir_entry.h"

FtpDirEntry* FtpDirListing::Append() {
  if (count >= kMaxEntries)
    return nullptr;
  FtpDirEntry* entry = new FtpDirEntry;
  // After a sort the tail may have moved: find the true end again.
  while (*tail_)
    tail_ = &(*tail_)->next;
  *tail_ = entry;
  // Points at the new entry's link, so the next append has no search to do unless the order
  // changed.
  tail_ = &entry->next;
  ++count;
  return entry;
}

void FtpDirListing::Clear() {
  FtpListingEntry* entry = head;
  while (entry) {
    FtpListingEntry* next = entry->next;
    delete static_cast<FtpDirEntry*>(entry);
    entry = next;
  }
  head = nullptr;
  tail_ = &head;
  count = 0;
  cursor_ = nullptr;
  cursorStarted_ = false;
}

// `cursorStarted_` tells a walk not yet begun from one past the end, which keeps returning null
// until Clear.
FtpDirEntry* FtpDirListing::NextEntry() {
  cursor_ = cursorStarted_ ? (cursor_ ? cursor_->next : nullptr) : head;
  cursorStarted_ = true;
  return static_cast<FtpDirEntry*>(cursor_);
}
