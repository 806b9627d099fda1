#pragma once

#include <cstddef>

// E-mail addresses as the senders and the settings dialog take them. Any thread.

// Whether `address` is one plain address: at most 320 characters; a local part of 1 to 64 letters,
// digits, "." and the characters !#$%&'*+-/=?^_`{|}~, not beginning or ending with "." and without
// ".."; a domain of 1 to 255 letters, digits, "-" and ".", beginning and ending with a letter or
// digit, holding a "." and no "..".
bool IsValidEmailAddress(const char* address);
// Whether every comma-separated address of `list` is valid (blanks around them ignored).
bool IsValidEmailAddressList(const char* list);

// The size of a recipient buffer (with its NUL).
inline constexpr size_t kEmailAddressSize = 260;

// The next address of a recipient list at `*cursor` into `out` (kEmailAddressSize bytes; longer
// addresses are cut), moving the cursor past it. An address ends at a comma or at any blank or
// control character; blanks and control characters around it are skipped; the list goes on only
// after a comma. False at the end of the list; `out` may be empty for an empty entry (",,").
bool NextRecipient(const char** cursor, char* out);
// The number of non-empty addresses of a recipient list.
int CountRecipients(const char* list);
