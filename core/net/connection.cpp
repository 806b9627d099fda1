#include "core/net/connection.h"

#include <climits>
#include <cstring>

namespace {

constexpr char kLineEnd[] = "\n";

// Pieces through the installed network services.
auto ServicesReceiver(LWaitInterface* wait, NetSocket* socket, uint32_t timeoutMs) {
  const int timeout = timeoutMs > uint32_t(INT_MAX) ? INT_MAX : int(timeoutMs);
  return [=](char* piece, size_t size, size_t* count) {
    return NetworkServices::Get().ReceiveUntil(wait, socket, piece, size, count, kLineEnd, timeout);
  };
}

}  // namespace

bool Connection::AppendGrowing(LLongString* line, const char* bytes, uint64_t count) {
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
  return ReadPieces(ServicesReceiver(wait, socket, timeoutMs),
                    [line](const char* bytes, uint64_t count) {
                      for (uint64_t i = 0; i < count; ++i)
                        line->PushChar(bytes[i]);
                    });
}

int Connection::ReadLine(LWaitInterface* wait,
                         NetSocket* socket,
                         LLongString* line,
                         uint32_t timeoutMs) {
  return ReadPieces(
      ServicesReceiver(wait, socket, timeoutMs),
      [line](const char* bytes, uint64_t count) { (void)AppendGrowing(line, bytes, count); });
}
