#pragma once

#include "core/net/network_services.h"

// Display order of an FTP directory listing: folders first, then names in byte order (capitals
// before small letters). Works on the caller's list; one thread at a time.

// Sorts the listing whose head pointer is at `head` and relinks it; true when it had two or more
// entries, false (listing untouched) otherwise.
bool SortList(FtpListingEntry** head);
// Negative when `a` goes before `b`, else positive. Two equal names have no defined order.
int CompareListingEntries(const FtpListingEntry* a, const FtpListingEntry* b);
