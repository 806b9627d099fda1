/*
 * Reads HTTP replies from a socket, either in steps or whole. In steps, ReadHttpReplyHead must
 * come first, as it leaves the socket at the body's first byte and records how the body ends;
 * ReadHttpReplyBody then picks chunks, a fixed length or the close. Read whole, ReadHttpToClose
 * gathers head and body together and SplitHttpReply separates them afterwards. Every path keeps
 * the reply below kMaxHttpReplyBytes, so a server cannot make it grow without end.
 */
#include "transfer/oauth/http_reply.h"

#include <strings.h>

#include <cstddef>
#include <cstring>

#include "core/net/connection.h"
#include "platform/result/operation_result.h"
#include "transfer/net/http_client.h"
#include "transfer/net/http_lines.h"
#include "transfer/net/http_text.h"
#include "transfer/net/net_socket.h"

namespace {

constexpr char kContentLength[] = "Content-Length: ";
constexpr char kTransferEncoding[] = "Transfer-Encoding: ";
constexpr char kETag[] = "ETag: ";
// Bytes taken from the connection at a time.
constexpr size_t kPieceBytes = 8192;
// Hexadecimal digits of a chunk size below kMaxHttpReplyBytes, with room for leading zeros.
constexpr size_t kMaxChunkSizeDigits = 16;

bool StartsWithNoCase(const char* line, const char* prefix) {
  // A line shorter than the prefix simply does not match, since the comparison stops at its
  // closing zero.
  return strncasecmp(line, prefix, strlen(prefix)) == 0;
}

const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t')
    ++text;
  return text;
}

// A decimal number of at most 18 digits, blanks around it allowed; false for anything else.
bool ParseDecimal(const char* text, uint64_t* value) {
  text = SkipBlanks(text);
  const size_t digits = strspn(text, "0123456789");
  // Eighteen digits always fit in 64 bits, so the sum below cannot overflow. Text after the
  // number, as in "12x", makes it invalid.
  if (digits == 0 || digits > 18 || *SkipBlanks(text + digits) != 0)
    return false;
  *value = 0;
  for (size_t i = 0; i < digits; ++i)
    *value = *value * 10 + uint64_t(text[i] - '0');
  return true;
}

// A chunk size line: hexadecimal digits, maybe followed by ";" and extensions.
bool ParseChunkSize(const char* text, uint64_t* value) {
  text = SkipBlanks(text);
  const size_t digits = strspn(text, "0123456789abcdefABCDEF");
  if (digits == 0 || digits > kMaxChunkSizeDigits)
    return false;
  const char* after = SkipBlanks(text + digits);
  if (*after != 0 && *after != ';')
    return false;
  *value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const char c = text[i];
    // Setting bit 0x20 turns "A" to "F" into small letters, so both cases share one formula: "A"
    // and "a" give 10. The text "1A" runs through 1 to 26.
    const uint64_t digit = c <= '9' ? uint64_t(c - '0') : uint64_t((c | 0x20) - 'a' + 10);
    *value = *value * 16 + digit;
    // Tested after each digit, so the value is refused long before it could wrap around.
    if (*value >= kMaxHttpReplyBytes)
      return false;
  }
  return true;
}

// Appends exactly `count` bytes from the connection to `body`, in pieces.
int ReceiveInto(LWaitInterface* wait,
                NetSocket* socket,
                uint64_t count,
                LLongString* body,
                uint32_t timeoutMs) {
  char piece[kPieceBytes];
  while (count > 0) {
    const size_t want = count < sizeof piece ? size_t(count) : sizeof piece;
    // Asks for exactly the bytes still due, so nothing that belongs to the next chunk line is
    // taken from the socket.
    const int result = socket->ReceiveAll(wait, piece, want, timeoutMs);
    if (result != kResultDone)
      return result;
    if (!Connection::AppendGrowing(body, piece, want))
      return kResultFailed;
    count -= want;
  }
  return kResultDone;
}

// Joins the chunks into `body` until one of size 0. After a failure `body` may hold the chunks
// read so far.
int ReadChunks(LWaitInterface* wait, NetSocket* socket, LLongString* body, uint32_t timeoutMs) {
  LLongString line;
  for (;;) {
    int result = SocketReadLine(wait, socket, &line, timeoutMs);
    if (result != kResultDone)
      return result;
    uint64_t size = 0;
    // The total is tested before any byte of the chunk is received, so an oversized claim costs no
    // memory.
    if (!ParseChunkSize(line.c_str(), &size) || body->length + size >= kMaxHttpReplyBytes)
      return kResultFailed;
    // Trailer lines after the last chunk stay unread on the socket, so it cannot be used for
    // another reply.
    if (size == 0)
      return kResultDone;
    result = ReceiveInto(wait, socket, size, body, timeoutMs);
    if (result != kResultDone)
      return result;
    char end[2];
    result = socket->ReceiveAll(wait, end, sizeof end, timeoutMs);
    if (result != kResultDone)
      return result;
    // Each chunk's data must be followed by CR LF. Without this test a wrong size would make
    // leftover data pass for the next size line.
    if (end[0] != '\r' || end[1] != '\n')
      return kResultFailed;
  }
}

}  // namespace

int ReadHttpReplyHead(LWaitInterface* wait,
                      NetSocket* socket,
                      HttpReplyHead* head,
                      uint32_t statusLineMs,
                      uint32_t lineTimeoutMs) {
  *head = HttpReplyHead();
  LLongString line;
  int result = SocketReadLine(wait, socket, &line, statusLineMs);
  if (result != kResultDone)
    return result;
  // A status of 0 means that the line was no HTTP status line.
  head->status = ParseHttpStatus(line.c_str());
  if (head->status == 0)
    return kResultFailed;
  for (int count = 0;; ++count) {
    // Allows kMaxHeaderLines header lines and the blank one after them; a server that goes on
    // sending lines is cut off here.
    if (count > kMaxHeaderLines)
      return kResultFailed;
    result = SocketReadLine(wait, socket, &line, lineTimeoutMs);
    if (result != kResultDone)
      return result;
    const char* text = line.c_str();
    // The blank line ends the head, and the next byte on the socket belongs to the body.
    if (*text == 0)
      return kResultDone;
    if (StartsWithNoCase(text, kContentLength)) {
      // A bad or oversized length fails the whole reply at once; ignoring it would mean reading to
      // the close instead.
      if (!ParseDecimal(text + strlen(kContentLength), &head->contentLength) ||
          head->contentLength >= kMaxHttpReplyBytes)
        return kResultFailed;
      head->hasLength = true;
    } else if (StartsWithNoCase(text, kTransferEncoding)) {
      head->chunked = strcasestr(text + strlen(kTransferEncoding), "chunked") != nullptr;
    } else if (StartsWithNoCase(text, kETag)) {
      head->etag.AssignCString(SkipBlanks(text + strlen(kETag)));
    }
  }
}

int ReadHttpReplyBody(LWaitInterface* wait,
                      NetSocket* socket,
                      const HttpReplyHead& head,
                      LLongString* body,
                      uint32_t timeoutMs) {
  body->Empty();
  // Chunks come before the length because HTTP lets Transfer-Encoding override Content-Length when
  // a reply has both.
  if (head.chunked)
    return ReadChunks(wait, socket, body, timeoutMs);
  if (head.hasLength)
    return ReceiveInto(wait, socket, head.contentLength, body, timeoutMs);
  // These statuses have no body by definition, so waiting for one could last until the time-out.
  if (head.status == 204 || head.status == 304)
    return kResultDone;
  return ReadHttpToClose(wait, socket, body, timeoutMs);
}

int ReadHttpToClose(LWaitInterface* wait,
                    NetSocket* socket,
                    LLongString* reply,
                    uint32_t timeoutMs) {
  reply->Empty();
  char piece[kPieceBytes];
  size_t want = 2048;
  for (;;) {
    // A wait that ends readable and then a receive that fails is the close; a wait that does not
    // end readable is the time-out.
    const int ready = socket->WaitReadable(wait, timeoutMs);
    if (ready != kResultDone)
      return ready;
    size_t got = 0;
    const int result = socket->Receive(wait, piece, want, &got, timeoutMs);
    if (result == kResultCancelled)
      return result;
    if (result != kResultDone)
      return kResultDone;
    // The sum is tested before appending, so the text never reaches the limit.
    if (reply->length + got >= kMaxHttpReplyBytes || !Connection::AppendGrowing(reply, piece, got))
      return kResultFailed;
    want = sizeof piece;
  }
}

// Returns the status, or 0 when the text does not begin like an HTTP/1 reply. `*body` points into
// `reply` and is valid only while that string lives unchanged. For "HTTP/1.0 200 OK", a header, a
// blank line and "x", the result is 200 and "x"; without a blank line the body is empty.
int SplitHttpReply(const LLongString& reply, const char** body) {
  const char* text = reply.c_str();
  const char* end = strstr(text, "\r\n\r\n");
  *body = end ? end + 4 : text + strlen(text);
  const size_t lineEnd = strcspn(text, "\r\n");
  LLongString statusLine;
  // The status line is copied out so that the parser sees it alone, without the headers behind it.
  statusLine.AppendBytes(text, lineEnd);
  return strncmp(text, "HTTP/1.", 7) == 0 ? ParseHttpStatus(statusLine.c_str()) : 0;
}
