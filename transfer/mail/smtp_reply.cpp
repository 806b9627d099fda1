/*
 * Cuts received bytes into SMTP replies, which may span several lines and several receives. The
 * reader feeds the parser from its buffer and receives more only once that is used up; bytes after
 * a finished reply stay there for the next Read. The parser keeps a partial reply between calls
 * and clears itself after a finished or overlong one.
 */
#include "transfer/mail/smtp_reply.h"

#include <cstdlib>
#include <cstring>

#include "core/net/line_deadline.h"
#include "platform/result/operation_result.h"
#include "transfer/net/net_socket.h"

void SmtpReplyParser::Restart() {
  lineLength_ = 0;
  lines_ = 0;
  startTls_ = false;
  eightBitMime_ = false;
  sawColon_ = false;
  textLength_ = 0;
}

int SmtpReplyParser::Feed(const char* bytes, size_t n, size_t* used, SmtpReply* reply) {
  for (size_t i = 0; i < n; ++i) {
    const char c = bytes[i];
    // Tested before the flag is set below, so the text starts after the first colon of the reply
    // and keeps later ones.
    if (sawColon_ && c != '\r' && textLength_ + 1 < sizeof text_)
      text_[textLength_++] = c;
    if (c == ':')
      sawColon_ = true;
    if (c != '\n') {
      if (lineLength_ + 1 < sizeof line_)
        line_[lineLength_++] = c;
      continue;
    }
    line_[lineLength_] = 0;
    if (strstr(line_, "STARTTLS"))
      startTls_ = true;
    if (strstr(line_, "8BITMIME"))
      eightBitMime_ = true;
    if (++lines_ > kMaxLines) {
      *used = i + 1;
      Restart();
      return kTooLong;
    }
    // "250-SIZE" announces another line, "250 OK" is the last. A line under four characters also
    // ends the reply.
    if (lineLength_ < 4 || line_[3] != '-') {
      *used = i + 1;
      reply->code = atoi(line_);
      reply->offersStartTls = startTls_;
      reply->offers8BitMime = eightBitMime_;
      while (textLength_ > 0 && text_[textLength_ - 1] == '\n')
        --textLength_;
      memcpy(reply->text, text_, textLength_);
      reply->text[textLength_] = 0;
      size_t lastLength = lineLength_;
      if (lastLength > 0 && line_[lastLength - 1] == '\r')
        --lastLength;
      memcpy(reply->lastLine, line_, lastLength);
      reply->lastLine[lastLength] = 0;
      Restart();
      return kComplete;
    }
    lineLength_ = 0;
  }
  *used = n;
  return kNeedMore;
}

int SmtpReplyReader::Read(LWaitInterface* wait, uint32_t timeoutMs, SmtpReply* reply) {
  // The whole reply has the time-out, however its bytes trickle in.
  const LineDeadline deadline(timeoutMs);
  tooLong_ = false;
  for (bool first = true;; first = false) {
    if (start_ < end_) {
      size_t used = 0;
      const int fed = parser_.Feed(buffer_ + start_, end_ - start_, &used, reply);
      start_ += used;
      tooLong_ = fed == SmtpReplyParser::kTooLong;
      if (fed != SmtpReplyParser::kNeedMore)
        return fed;
    }
    start_ = end_ = 0;
    const uint32_t leftMs = deadline.LeftMs();
    // The first pass receives even with no time left, so data already waiting can be read.
    if (!first && leftMs == 0)
      return kResultFailed;
    size_t got = 0;
    const int received = socket_->Receive(wait, buffer_, sizeof buffer_, &got, leftMs);
    if (received != kResultDone)
      return received;
    end_ = got;
  }
}
