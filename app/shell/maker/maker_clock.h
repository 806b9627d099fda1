#pragma once

#include <ctime>

class ScopedRestore;

// The wall-clock time the maker services (update check, push notifications, query strings) go by:
// time(nullptr), unless a test set a time of its own. Any thread.
time_t MakerNow();
// Makes MakerNow answer `now` until the returned restorer puts the real clock back.
ScopedRestore SetMakerNowForTesting(time_t now);
