/*
 * Packs two strings behind their sizes into one buffer and posts it as a single message. With the
 * sizes first, the text is found at offset 16 plus the path size.
 */
#include "dictation/queue/post_path_and_text.h"

#include <cstdint>
#include <cstring>

#include "core/text/containers.h"
#include "core/threads/queued_notify_data_handler.h"

void PostPathAndText(LQueuedNotifyDataHandler* const* port,
                     int id,
                     const char* path,
                     const char* text) {
  const uint64_t pathBytes = strlen(path) + 1;
  const uint64_t textBytes = strlen(text) + 1;
  // "a.wav" and "hi" give 16 + 6 + 3 = 25 bytes, both zeros counted.
  const uint64_t total = 2 * sizeof(uint64_t) + pathBytes + textBytes;
  LArray<uint8_t> payload;
  if (!payload.Allocate(total))
    return;  // no memory for the message: the main window misses one notice
  memcpy(payload.data, &pathBytes, sizeof pathBytes);
  memcpy(payload.data + sizeof pathBytes, &textBytes, sizeof textBytes);
  memcpy(payload.data + 2 * sizeof(uint64_t), path, pathBytes);
  memcpy(payload.data + 2 * sizeof(uint64_t) + pathBytes, text, textBytes);
  LQueuedNotifyDataHandler::PostData(port, id, payload.data, total);
}
