/*
 * Gives ReadPieces its two ends for a real connection. Both public readers pass it the same
 * receiver, bound to the installed network services, and an append step for their own kind of
 * text. Neither reader empties that text first, so a caller that reuses one must reset it before
 * the next line.
 */
#include "core/net/connection.h"

#include <climits>
#include <cstring>

namespace {

constexpr char kLineEnd[] = "\n";

// Pieces through the installed network services.
auto ServicesReceiver(LWaitInterface* wait, NetSocket* socket) {
  return [=](char* piece, size_t size, size_t* count, uint32_t leftMs) {
    // ReceiveUntil takes an int: 3,000,000,000 ms left goes in as INT_MAX instead of turning
    // negative.
    const int timeout = leftMs > uint32_t(INT_MAX) ? INT_MAX : int(leftMs);
    return NetworkServices::Get().ReceiveUntil(wait, socket, piece, size, count, kLineEnd, timeout);
  };
}

}  // namespace

bool Connection::AppendGrowing(LLongString* line, const char* bytes, uint64_t count) {
  // The extra 1 is room for Terminate below. With capacity 260 and length 250, 9 more bytes need
  // 260, which already triggers growth to 1040.
  const uint64_t needed = line->length + count + 1;
  if (needed >= line->capacity) {
    uint64_t capacity = line->capacity ? line->capacity * 4 : needed;
    while (capacity < needed)
      capacity *= 2;
    if (!line->Reserve(capacity))
      return false;
  }
  if (count)
    memcpy(line->data + line->length, bytes, count);
  line->length += count;
  line->Terminate();
  return true;
}

int Connection::ReadLineInto(LWaitInterface* wait,
                             NetSocket* socket,
                             BoundedText* line,
                             uint32_t timeoutMs) {
  return ReadPieces(
      ServicesReceiver(wait, socket),
      [line](const char* bytes, uint64_t count) {
        for (uint64_t i = 0; i < count; ++i)
          line->PushChar(bytes[i]);
      },
      timeoutMs);
}

int Connection::ReadLine(LWaitInterface* wait,
                         NetSocket* socket,
                         LLongString* line,
                         uint32_t timeoutMs) {
  return ReadPieces(
      ServicesReceiver(wait, socket),
      [line](const char* bytes, uint64_t count) { (void)AppendGrowing(line, bytes, count); },
      timeoutMs);
}
