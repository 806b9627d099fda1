#pragma once

#include <cstddef>

// The answer of the maker's referral service, read from its raw HTTP response. Stateless; any
// thread.

inline constexpr size_t kReferralValueBytes = 260;

// What the service answered.
struct ReferralAnswer {
  char refData[kReferralValueBytes] = {};
  char country[kReferralValueBytes] = {};
};

// Reads a whole HTTP response (head and body, NUL-terminated): 0 with the values of a 200 answer
// whose body holds "refdata=", 2 otherwise (also for a body shorter than its Content-Length). The
// value after "refdata=" up to '&' is URL-decoded; the one after "country=" up to '&' or the end is
// taken as it stands. Both are cut at 259 bytes.
[[nodiscard]] int ReadReferralResponse(const char* response, ReferralAnswer* answer);
