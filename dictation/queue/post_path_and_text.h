#pragma once

class LQueuedNotifyDataHandler;

// Posts `id` to `port` with the payload {u64 path length + 1; u64 text length + 1; path and its
// zero; text and its zero}: path + text + 18 bytes. Any thread.
void PostPathAndText(LQueuedNotifyDataHandler* const* port,
                     int id,
                     const char* path,
                     const char* text);
