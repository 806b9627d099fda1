#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/long_string.h"

class LWaitInterface;
class NetSocket;
struct EmailMessage;
struct SmtpRequest;

// The message text that follows DATA, streamed to the connection: headers, the text part and each
// attachment in base64, read 57 bytes at a time. Header texts lose CR and LF, so that they cannot
// add header lines; body lines are dot-stuffed and cut at 700 characters. Runs on the sending
// thread.

inline constexpr char kMimeBoundaryBase[] = "gc0p4Jq0M2Yt08jU534c";

// How the text part travels: as it is (7-bit text), as 8-bit text (the server offered 8BITMIME)
// or quoted-printable (8-bit text to a server without it).
enum class BodyEncoding { k7Bit, k8Bit, kQuotedPrintable };
// The encoding of `body` for a server that does (or does not) take 8-bit text.
BodyEncoding ChooseBodyEncoding(const char* body, bool serverTakes8Bit);
// `body` (lines ending in CR LF) as quoted-printable: lines of at most 76 characters, soft breaks
// "=" CR LF, every byte above 126, "=" and a blank before a line end as "=XX".
void EncodeQuotedPrintable(const char* body, LLongString* out);

// 0 written; 1 cancelled; a send failure's result (2).
[[nodiscard]] int WriteMimeMessage(LWaitInterface* wait,
                                   const SmtpRequest& request,
                                   NetSocket* socket,
                                   const char* sender,
                                   BodyEncoding encoding);

// The boundary for a body: the base text, extended with random letters and digits while the body
// contains it (at most 70 characters).
void ChooseMimeBoundary(const char* body, LLongString* boundary);
// Local time as a mail header's date: "Mon, 07 Dec 2026 09:05:03 +0100".
void FormatMailDate(int64_t unixSeconds, char* out, size_t size);
// A Message-ID header value, "<random@domain>": 32 random hex digits and the domain of `sender`
// (an address, perhaps in angle brackets), or "localhost" when it names none.
inline constexpr size_t kMessageIdSize = 300;
void FormatMessageId(const char* sender, char* out, size_t size);
// A header value: at most 259 bytes, CR and LF removed.
void CleanHeaderText(const char* text, char* out /* 260 bytes */);
// The base name of a path (after the last "/" or "\"), at most 259 bytes, without CR, LF or '"'.
void AttachmentName(const char* path, char* out /* 260 bytes */);

// An attachment file opened for streaming: read-only, with a shared lock taken within 1000 ms.
// Empty or unreadable files give nothing. Closes on destruction.
class AttachmentReader {
 public:
  explicit AttachmentReader(const char* path);
  ~AttachmentReader();
  AttachmentReader(const AttachmentReader&) = delete;
  AttachmentReader& operator=(const AttachmentReader&) = delete;

  bool IsOpen() const { return fd_ >= 0 && size_ > 0; }
  int64_t Size() const { return size_; }
  int64_t Position() const { return position_; }
  // The next base64 line (of up to 57 bytes) with its CR LF into `line` (at least 80 bytes); its
  // length, 0 at the end.
  size_t NextLine(char* line);

 private:
  int fd_ = -1;
  int64_t size_ = 0;
  int64_t position_ = 0;
};
