#pragma once

#include <cstddef>
#include <cstdint>

class LWaitInterface;
class NetSocket;

// One SMTP reply: its code (the leading number of the last line, as atoi reads it), its text (what
// follows the first ":" of the received reply, carriage returns and the last line feed dropped, at
// most 1023 characters), its last line as received (without CR LF, at most 258 characters) and
// whether any line offered STARTTLS or 8BITMIME.
struct SmtpReply {
  int code = 0;
  bool offersStartTls = false;
  bool offers8BitMime = false;
  char text[1024] = {};
  char lastLine[259] = {};
};

// Reads replies from bytes as they come. A line whose fourth character is "-" continues the reply;
// any other line ends it. Lines keep at most 258 characters; a reply of more than kMaxLines lines
// fails, so that a server cannot keep the reader going. Any thread; one reply at a time.
class SmtpReplyParser {
 public:
  static constexpr int kMaxLines = 1000;
  // Feed results.
  static constexpr int kNeedMore = -1;
  static constexpr int kComplete = 0;
  static constexpr int kTooLong = 2;

  // Takes bytes up to the end of the reply (`*used` of `n`); kComplete fills `reply`, after which
  // the parser starts on the next reply.
  int Feed(const char* bytes, size_t n, size_t* used, SmtpReply* reply);

 private:
  void Restart();

  char line_[259] = {};
  size_t lineLength_ = 0;
  int lines_ = 0;
  bool startTls_ = false;
  bool eightBitMime_ = false;
  bool sawColon_ = false;
  char text_[1024] = {};
  size_t textLength_ = 0;
};

// Replies read from a connection, 512 bytes at a time; bytes after a reply wait for the next.
class SmtpReplyReader {
 public:
  explicit SmtpReplyReader(NetSocket* socket) : socket_(socket) {}
  // 0 with `reply` filled; a receive failure or cancel as its result (2 or 1); 2 for a reply of too
  // many lines.
  [[nodiscard]] int Read(LWaitInterface* wait, uint32_t timeoutMs, SmtpReply* reply);
  // Whether the last Read failed on a reply of too many lines.
  bool TooLong() const { return tooLong_; }

 private:
  NetSocket* socket_;
  SmtpReplyParser parser_;
  char buffer_[512] = {};
  size_t start_ = 0;
  size_t end_ = 0;
  bool tooLong_ = false;
};
