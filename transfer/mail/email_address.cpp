/*
 * Two independent scans work on e-mail text here. The validators stop at the first broken rule; a
 * list passes only when its comma-separated entries all do. The recipient cursor checks no address
 * syntax: it cuts at commas, blanks and control characters, and the counter drives it with a
 * scratch buffer until it reports the end.
 */
#include "transfer/mail/email_address.h"

#include <cstring>

namespace {

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsLocalCharacter(char c) {
  // strchr also matches the terminating NUL of the set, so 0 is excluded first.
  return IsLetterOrDigit(c) || (c != 0 && strchr(".!#$%&'*+-/=?^_`{|}~", c) != nullptr);
}

bool IsBlankOrControl(char c) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
  // blanks. NUL counts as a blank too, so callers test for the end first.
  return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

bool IsValidEmailAddress(const char* address) {
  if (!address)
    return false;
  const size_t length = strlen(address);
  const char* at = strchr(address, '@');
  if (length > 320 || !at)
    return false;
  const size_t localLength = size_t(at - address);
  if (localLength < 1 || localLength > 64 || address[0] == '.' || at[-1] == '.')
    return false;
  for (const char* p = address; p < at; ++p) {
    if (!IsLocalCharacter(*p) || (p[0] == '.' && p[1] == '.'))
      return false;
  }
  const char* domain = at + 1;
  const size_t domainLength = strlen(domain);
  if (domainLength < 1 || domainLength > 255 || !IsLetterOrDigit(domain[0]) ||
      !IsLetterOrDigit(domain[domainLength - 1]) || !strchr(domain, '.') || strstr(domain, ".."))
    return false;
  // A second "@" fails here, since the split was made at the first one.
  for (const char* p = domain; *p; ++p) {
    if (!IsLetterOrDigit(*p) && *p != '-' && *p != '.')
      return false;
  }
  return true;
}

bool IsValidEmailAddressList(const char* list) {
  if (!list)
    return false;
  const char* p = list;
  for (;;) {
    while (*p == ' ' || *p == '\t')
      ++p;
    const char* end = strchr(p, ',');
    size_t length = end ? size_t(end - p) : strlen(p);
    while (length > 0 && (p[length - 1] == ' ' || p[length - 1] == '\t'))
      --length;
    char address[kEmailAddressSize * 2];
    if (length >= sizeof address)
      return false;
    memcpy(address, p, length);
    address[length] = 0;
    // An empty entry has no "@", so an empty list or a trailing comma makes the whole list
    // invalid.
    if (!IsValidEmailAddress(address))
      return false;
    if (!end)
      return true;
    p = end + 1;
  }
}

bool NextRecipient(const char** cursor, char* out) {
  const char* p = *cursor;
  out[0] = 0;
  if (!p || !*p)
    return false;
  while (*p && IsBlankOrControl(*p))
    ++p;
  if (!*p) {
    *cursor = p;
    return false;
  }
  size_t n = 0;
  while (*p && *p != ',' && !IsBlankOrControl(*p)) {
    // Characters beyond the 259th are still consumed, so the cursor ends up behind the whole
    // address.
    if (n + 1 < kEmailAddressSize)
      out[n++] = *p;
    ++p;
  }
  out[n] = 0;
  while (*p && IsBlankOrControl(*p))
    ++p;
  // Only a comma leads on to another address; anything else ends the list.
  *cursor = *p == ',' ? p + 1 : p + strlen(p);
  return true;
}

int CountRecipients(const char* list) {
  int count = 0;
  char address[kEmailAddressSize];
  for (const char* cursor = list; NextRecipient(&cursor, address);)
    count += address[0] != 0;
  return count;
}
