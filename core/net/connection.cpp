#include "core/net/connection.h"

#include <climits>
#include <cstring>

namespace {

constexpr char kLineEnd[] = "\n";

// Takes pieces until the LF, handing each one, without its line end, to `append`.
template <typename Append>
int ReadPieces(LWaitInterface* wait, NetSocket* socket, uint32_t timeoutMs, Append append) {
  const int timeout = timeoutMs > uint32_t(INT_MAX) ? INT_MAX : int(timeoutMs);
  bool receivedAny = false;
  for (;;) {
    char piece[Connection::kPieceBytes];
    size_t count = 0;
    const int result = NetworkServices::Get().ReceiveUntil(wait, socket, piece, sizeof piece,
                                                           &count, kLineEnd, timeout);
    if (result == kResultCancelled)
      return kResultCancelled;
    if (result != kResultDone)
      return receivedAny ? kResultDone : kResultFailed;
    if (count > sizeof piece)
      count = sizeof piece;
    const bool complete = count > 0 && piece[count - 1] == '\n';
    if (complete)
      --count;
    // Also a CR that ends a piece without LF: a CR LF split across two pieces goes whole.
    if (count > 0 && piece[count - 1] == '\r')
      --count;
    append(piece, uint64_t(count));
    receivedAny = true;
    if (complete)
      return kResultDone;
  }
}

}  // namespace

int Connection::ReadLineInto(LWaitInterface* wait,
                             NetSocket* socket,
                             BoundedText* line,
                             uint32_t timeoutMs) {
  return ReadPieces(wait, socket, timeoutMs, [line](const char* bytes, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i)
      line->PushChar(bytes[i]);
  });
}

int Connection::ReadLine(LWaitInterface* wait,
                         NetSocket* socket,
                         LLongString* line,
                         uint32_t timeoutMs) {
  return ReadPieces(wait, socket, timeoutMs, [line](const char* bytes, uint64_t count) {
    const uint64_t needed = line->length + count + 1;
    if (needed >= line->capacity) {
      if (line->capacity > kGrowLimit)
        return;
      uint64_t capacity = line->capacity ? line->capacity * 4 : needed;
      while (capacity < needed)
        capacity *= 2;
      if (!line->Reserve(capacity))
        return;
    }
    if (count)
      memcpy(line->data + line->length, bytes, count);
    line->length += count;
    line->Terminate();
  });
}
