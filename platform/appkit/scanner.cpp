/*
 * Reads decimal numbers at the current offset, clamping those out of range. Each scan works on a
 * local offset and stores it only once a digit was found, so a lone "-" fails without moving.
 */
#include "platform/appkit/scanner.h"

#include <climits>

namespace appkit {

bool Scanner::ScanInt(int* value) {
  size_t at = location_;
  const bool negative = at < text_.size() && text_[at] == '-';
  if (at < text_.size() && (text_[at] == '-' || text_[at] == '+'))
    ++at;
  const size_t digits = at;
  long long magnitude = 0;
  // Digits past the range are still consumed, but no longer added, so the magnitude cannot
  // overflow a long long.
  for (; at < text_.size() && text_[at] >= '0' && text_[at] <= '9'; ++at)
    if (magnitude <= INT_MAX)  // past the range stays past it
      magnitude = magnitude * 10 + (text_[at] - '0');
  if (at == digits)
    return false;
  location_ = at;
  const long long signedValue = negative ? -magnitude : magnitude;
  if (value)
    *value = signedValue > INT_MAX   ? INT_MAX
             : signedValue < INT_MIN ? INT_MIN
                                     : static_cast<int>(signedValue);
  return true;
}

bool Scanner::ScanUnsignedLongLong(uint64_t* value) {
  size_t at = location_;
  uint64_t number = 0;
  for (; at < text_.size() && text_[at] >= '0' && text_[at] <= '9'; ++at) {
    const uint64_t digit = static_cast<uint64_t>(text_[at] - '0');
    // Tests before multiplying, as the product could wrap; once at the maximum, the number stays
    // there.
    number = number > (UINT64_MAX - digit) / 10 ? UINT64_MAX : number * 10 + digit;
  }
  if (at == location_)
    return false;
  location_ = at;
  if (value)
    *value = number;
  return true;
}

}  // namespace appkit
