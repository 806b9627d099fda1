#pragma once

#include <cstdint>
#include <functional>

class ScopedRestore;

// The calendar time the token caches keep expiry times in: seconds since 1970. Tests replace the
// clock rather than wait. Any thread.
int64_t OAuthNowSeconds();
// Every later OAuthNowSeconds asks `clock`, until the restorer puts the system clock back.
ScopedRestore SetOAuthClockForTesting(std::function<int64_t()> clock);
