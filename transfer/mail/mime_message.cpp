/*
 * Turns a mail request into the text that follows DATA and streams it over a connected socket. The
 * caller first picks a body encoding with ChooseBodyEncoding, because that choice also shapes its
 * MAIL FROM command, then calls WriteMimeMessage, and afterwards sends the closing dot line
 * itself. WriteMimeMessage sends the header block, passes the body through the line cutter and
 * dot-stuffer, and then streams the attachments in batches between boundary lines. The first send
 * that does not finish ends the work and its result goes back to the caller.
 */
#include "transfer/mail/mime_message.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/crypto/base64.h"
#include "platform/result/operation_result.h"
#include "transfer/mail/smtp_request.h"
#include "transfer/net/net_socket.h"
#include "transfer/oauth/gmail_message.h"

namespace {

constexpr uint32_t kHeaderSendMs = 20000;
constexpr uint32_t kBodySendMs = 30000;
// Stays well below SMTP's limit of 998 characters a line, with room for a stuffed dot.
constexpr size_t kMaxBodyLine = 700;
constexpr size_t kMaxBoundary = 70;
constexpr int kLockWaitMs = 1000;
constexpr int kLockStepMs = 50;
constexpr int64_t kFractionStepMs = 500;
// Full base64 lines are 78 bytes with their CR LF, so a batch goes out at its 53rd line (53 * 78 =
// 4134).
constexpr size_t kAttachmentBatch = 4096;

int Send(LWaitInterface* wait, NetSocket* socket, const char* text, size_t length, uint32_t ms) {
  return socket->SendAll(wait, text, length, ms);
}

int SendText(LWaitInterface* wait, NetSocket* socket, const char* text, uint32_t ms) {
  return Send(wait, socket, text, strlen(text), ms);
}

// One piece of a body line, dot-stuffed, with CR LF when `lineEnd`.
int SendBodyPiece(LWaitInterface* wait,
                  NetSocket* socket,
                  const char* piece,
                  size_t length,
                  bool lineEnd) {
  LLongString line;
  // A line holding a single dot ends an SMTP message, and the receiver strips one leading dot.
  // Each piece starts a new line on the wire, so the test belongs here and not only at the start
  // of the original line.
  if (length > 0 && piece[0] == '.')
    line.AppendChar('.');
  line.AppendBytes(piece, length);
  if (lineEnd)
    line.Append("\r\n");
  // A body that ends in CR LF leaves an empty last piece, for which there is nothing to send.
  return line.length == 0 ? kResultDone
                          : Send(wait, socket, line.c_str(), line.length, kBodySendMs);
}

// One body line without its CR LF, cut after the last blank of its first 700 characters (or at
// 700) while longer than that.
int SendBodyLine(LWaitInterface* wait,
                 NetSocket* socket,
                 const char* text,
                 size_t length,
                 bool lineEnd) {
  // A run of 1500 characters without a blank goes out as lines of 700, 700 and 100.
  while (length > kMaxBodyLine) {
    size_t cut = kMaxBodyLine;
    for (size_t i = kMaxBodyLine; i > 0; --i) {
      if (text[i - 1] == ' ') {
        // The blank stays at the end of the first line: one at index 650 gives a cut of 651. A cut
        // is at least 1, so the loop always moves on.
        cut = i;
        break;
      }
    }
    const int sent = SendBodyPiece(wait, socket, text, cut, true);
    if (sent != kResultDone)
      return sent;
    text += cut;
    length -= cut;
  }
  return SendBodyPiece(wait, socket, text, length, lineEnd);
}

int SendBody(LWaitInterface* wait, NetSocket* socket, const char* body) {
  const char* p = body ? body : "";
  for (const char* end; (end = strstr(p, "\r\n")) != nullptr; p = end + 2) {
    const int sent = SendBodyLine(wait, socket, p, size_t(end - p), true);
    if (sent != kResultDone)
      return sent;
  }
  // Text after the last CR LF goes out without a line end, still dot-stuffed so that it can never
  // end the message early.
  return SendBodyLine(wait, socket, p, strlen(p), false);
}

bool EndsWithNoCase(const char* text, const char* suffix) {
  const size_t length = strlen(text);
  const size_t suffixLength = strlen(suffix);
  // The length test comes first, as the pointer would otherwise start before the text.
  return length >= suffixLength && strcasecmp(text + length - suffixLength, suffix) == 0;
}

// The content type of an SMTP attachment: sound files by name, everything else as bytes.
const char* ContentTypeOfAttachment(const char* name) {
  if (EndsWithNoCase(name, ".wav"))
    return "audio/wav";
  if (EndsWithNoCase(name, ".mp3"))
    return "audio/mpeg";
  return "application/octet-stream";
}

char RandomLetterOrDigit() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  uint8_t byte = 0;
  if (getrandom(&byte, 1, 0) != 1)
    byte = uint8_t(clock());
  // The remainder favours some characters slightly, which does no harm: the boundary only has to
  // differ from the body.
  return kChars[byte % 62];
}

// The domain of a sender address: the text after its last '@' up to a '>' or a blank, holding only
// what a domain may hold; "localhost" when there is none.
void SenderDomain(const char* sender, char* out, size_t size) {
  const char* at = strrchr(sender, '@');
  size_t n = 0;
  for (const char* p = at ? at + 1 : ""; *p && *p != '>' && *p != ' ' && n + 1 < size; ++p) {
    // isalnum needs a value in the unsigned char range; a negative char would be undefined
    // behaviour.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!isalnum(c) && c != '-' && c != '.')
      break;
    out[n++] = char(c);
  }
  out[n] = 0;
  if (n == 0)
    snprintf(out, size, "localhost");
}

}  // namespace

// The first byte above 126 decides, so DEL (127) counts as 8-bit text too. A null body is treated
// as empty and goes as 7-bit.
BodyEncoding ChooseBodyEncoding(const char* body, bool serverTakes8Bit) {
  for (const char* p = body ? body : ""; *p; ++p) {
    if (static_cast<unsigned char>(*p) > 126)
      return serverTakes8Bit ? BodyEncoding::k8Bit : BodyEncoding::kQuotedPrintable;
  }
  return BodyEncoding::k7Bit;
}

void EncodeQuotedPrintable(const char* body, LLongString* out) {
  static const char kHex[] = "0123456789ABCDEF";
  constexpr size_t kMaxQuotedLine = 76;
  size_t column = 0;
  for (const char* p = body ? body : ""; *p; ++p) {
    // Only the pair CR LF is a line break. A lone CR or LF falls through and becomes "=0D" or
    // "=0A".
    if (p[0] == '\r' && p[1] == '\n') {
      out->Append("\r\n");
      column = 0;
      ++p;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(*p);
    // The end of the text counts as a line end. A blank there is escaped, since mail servers may
    // strip trailing blanks.
    const bool lineEndNext = p[1] == 0 || (p[1] == '\r' && p[2] == '\n');
    const bool literal =
        (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEndNext);
    // At column 73 a three-character escape in mid-line starts a new line (73 + 3 > 75), while as
    // the last character of its line it just fits in 76.
    const size_t width = literal ? 1 : 3;
    // A soft break keeps room for its "=" within the line's 76 characters.
    if (column + width > kMaxQuotedLine - (lineEndNext ? 0 : 1)) {
      out->Append("=\r\n");
      column = 0;
    }
    if (literal) {
      out->AppendChar(char(c));
    } else {
      out->AppendChar('=');
      out->AppendChar(kHex[c >> 4]);
      out->AppendChar(kHex[c & 15]);
    }
    column += width;
  }
}

// Only the body is searched. Attachments need no check, because a delimiter line starts with "--"
// and base64 has no hyphen.
void ChooseMimeBoundary(const char* body, LLongString* boundary) {
  boundary->AssignCString(kMimeBoundaryBase);
  const char* text = body ? body : "";
  while (strstr(text, boundary->c_str())) {
    // At 70 characters, MIME's limit for a boundary, the search starts over from the base text
    // with new random characters.
    if (boundary->length >= kMaxBoundary)
      boundary->AssignCString(kMimeBoundaryBase);
    boundary->AppendChar(RandomLetterOrDigit());
  }
}

// Day and month names come from fixed tables, so the program's locale cannot change them. The year
// is written as "20" and two digits, which holds for 2000 to 2099.
void FormatMailDate(int64_t unixSeconds, char* out, size_t size) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t seconds = time_t(unixSeconds);
  tm local{};
  localtime_r(&seconds, &local);
  const long offset = local.tm_gmtoff;
  // The sign is printed apart from the digits: an offset of -12600 seconds gives a distance of
  // 12600, so 3 hours and 30 minutes, written "-0330".
  const long distance = offset < 0 ? -offset : offset;
  snprintf(out, size, "%s, %.2d %s 20%.2d %.2d:%.2d:%.2d %s%.2ld%.2ld", kDays[local.tm_wday % 7],
           local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year % 100, local.tm_hour,
           local.tm_min, local.tm_sec, offset < 0 ? "-" : "+", distance / 3600, distance / 60 % 60);
}

void FormatMessageId(const char* sender, char* out, size_t size) {
  static const char kHex[] = "0123456789abcdef";
  uint8_t bytes[16] = {};
  if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
    // Without the kernel's random bytes the time and the process still make the part unique.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Two 64-bit values fill the 16 bytes exactly.
    const uint64_t mixed[2] = {uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec),
                               uint64_t(getpid())};
    memcpy(bytes, mixed, sizeof bytes);
  }
  char random[2 * sizeof bytes + 1];
  for (size_t i = 0; i < sizeof bytes; ++i) {
    random[2 * i] = kHex[bytes[i] >> 4];
    random[2 * i + 1] = kHex[bytes[i] & 15];
  }
  random[2 * sizeof bytes] = 0;
  char domain[256];
  SenderDomain(sender ? sender : "", domain, sizeof domain);
  // The longest result takes 291 bytes with its zero (32 digits, a domain of up to 255 and three
  // marks), which fits kMessageIdSize.
  snprintf(out, size, "<%s@%s>", random, domain);
}

void CleanHeaderText(const char* text, char* out) {
  size_t n = 0;
  // Dropped characters do not count towards the 259, and the last of the 260 bytes is kept for the
  // zero.
  for (const char* p = text ? text : ""; *p && n < 259; ++p) {
    if (*p != '\r' && *p != '\n')
      out[n++] = *p;
  }
  out[n] = 0;
}

void AttachmentName(const char* path, char* out) {
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\')
      name = p + 1;
  }
  size_t n = 0;
  for (const char* p = name; *p && n < 259; ++p) {
    // The name is placed between quotes in the part's headers, where a quote or line break would
    // end the value early.
    if (*p != '\r' && *p != '\n' && *p != '"')
      out[n++] = *p;
  }
  out[n] = 0;
}

AttachmentReader::AttachmentReader(const char* path) {
  fd_ = open(path, O_RDONLY | O_CLOEXEC);
  if (fd_ < 0)
    return;
  bool locked = false;
  // Each try is non-blocking, so a program that holds the file exclusively delays the sending
  // thread by about a second at most.
  for (int waited = 0; !locked && waited <= kLockWaitMs; waited += kLockStepMs) {
    locked = flock(fd_, LOCK_SH | LOCK_NB) == 0;
    if (!locked)
      usleep(kLockStepMs * 1000);
  }
  struct stat info {};
  if (!locked || fstat(fd_, &info) != 0) {
    // Resetting fd_ makes IsOpen false, so NextLine gives 0 and the destructor does not close the
    // descriptor twice.
    close(fd_);
    fd_ = -1;
    return;
  }
  size_ = info.st_size;
}

// Closing the descriptor also gives up the shared lock.
AttachmentReader::~AttachmentReader() {
  if (fd_ >= 0)
    close(fd_);
}

size_t AttachmentReader::NextLine(char* line) {
  if (!IsOpen())
    return 0;
  // 57 bytes become 76 base64 characters, 78 with CR LF, which fits the caller's 80.
  uint8_t bytes[57];
  size_t got = 0;
  // A short read is topped up to 57 bytes. A smaller block in mid-file would put "=" padding
  // inside the base64 stream.
  while (got < sizeof bytes) {
    const ssize_t n = read(fd_, bytes + got, sizeof bytes - got);
    if (n <= 0)
      break;
    got += size_t(n);
  }
  if (got == 0)
    return 0;
  position_ += int64_t(got);
  size_t length = Base64Encode(bytes, got, line, kBase64NoLineBreaks);
  line[length++] = '\r';
  line[length++] = '\n';
  return length;
}

int WriteMimeMessage(LWaitInterface* wait,
                     const SmtpRequest& request,
                     NetSocket* socket,
                     const char* sender,
                     BodyEncoding encoding) {
  wait->SetProgress(0.2);
  wait->SetStatusText("Sending Message Text", 1);
  char from[260];
  char to[260];
  char subject[260];
  CleanHeaderText(sender, from);
  CleanHeaderText(request.To, to);
  CleanHeaderText(request.Subject, subject);
  LLongString encodedSubject;
  EncodeMailHeaderText(subject, &encodedSubject);
  char date[64];
  FormatMailDate(int64_t(time(nullptr)), date, sizeof date);
  char messageId[kMessageIdSize];
  FormatMessageId(from, messageId, sizeof messageId);
  LLongString text;
  text.Format(
      "MIME-Version: 1.0\r\nFrom: %s\r\nTo: %s\r\nSubject: %s\r\nDate: %s\r\n"
      "Message-ID: %s\r\nX-Mailer: Tarvel\r\n",
      from, to, encodedSubject.c_str(), date, messageId);
  static const char kTextPart[] = "Content-Type: text/plain; charset=\"utf-8\"\r\n";
  LLongString boundary;
  const int count = request.Attachments ? request.AttachmentCount : 0;
  // With attachments the message headers end here and the text part gets its own after the first
  // delimiter. Without them the lines below simply continue the message headers.
  if (count > 0) {
    ChooseMimeBoundary(request.Body, &boundary);
    text.AppendFormat("Content-Type: %s; boundary=%s\r\n\r\n--%s\r\n", "multipart/mixed",
                      boundary.c_str(), boundary.c_str());
  }
  text.Append(kTextPart);
  LLongString quoted;
  const char* body = request.Body;
  if (encoding == BodyEncoding::k8Bit) {
    text.Append("Content-Transfer-Encoding: 8bit\r\n");
  } else if (encoding == BodyEncoding::kQuotedPrintable) {
    text.Append("Content-Transfer-Encoding: quoted-printable\r\n");
    // `body` points into `quoted` from here on, so `quoted` must live until the body is sent.
    // 7-bit text needs no encoding header, as that is MIME's default.
    EncodeQuotedPrintable(request.Body, &quoted);
    body = quoted.c_str();
  }
  text.Append("\r\n");
  int sent = Send(wait, socket, text.c_str(), text.length, kHeaderSendMs);
  if (sent == kResultDone)
    sent = SendBody(wait, socket, body);
  if (sent != kResultDone || count == 0)
    return sent;

  wait->SetProgress(0.3);
  wait->SetStatusText("Sending Message Attachment(s)", 1);
  int64_t lastFractionMs = NetNowMs();
  for (int i = 0; i < count; ++i) {
    char name[260];
    AttachmentName(request.Attachments[i] ? request.Attachments[i] : "", name);
    LLongString encodedName;
    EncodeMailHeaderText(name, &encodedName);
    // The leading CR LF belongs to the delimiter and closes whatever the part before left open.
    text.Format(
        "\r\n--%s\r\nContent-Type: %s; name=\"%s\"\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment; filename=\"%s\"\r\n\r\n",
        boundary.c_str(), ContentTypeOfAttachment(name), encodedName.c_str(), encodedName.c_str());
    sent = Send(wait, socket, text.c_str(), text.length, kHeaderSendMs);
    if (sent != kResultDone)
      return sent;
    AttachmentReader file(request.Attachments[i] ? request.Attachments[i] : "");
    LLongString batch;
    char line[80];
    for (size_t length; (length = file.NextLine(line)) > 0;) {
      batch.AppendBytes(line, length);
      if (batch.length >= kAttachmentBatch) {
        sent = Send(wait, socket, batch.c_str(), batch.length, kHeaderSendMs);
        if (sent != kResultDone)
          return sent;
        batch.Empty();
      }
      if (wait->IsCancelled())
        return kResultCancelled;
      if (NetNowMs() - lastFractionMs >= kFractionStepMs) {
        lastFractionMs = NetNowMs();
        // Attachments fill the range from 0.3 to 0.9: half way through the second of two gives 0.3
        // + 1.5 * 0.6 / 2 = 0.75. Size() is not zero here, as NextLine gives nothing for an empty
        // file.
        wait->SetProgress(0.3 + (i + double(file.Position()) / double(file.Size())) * 0.6 / count);
      }
    }
    if (batch.length > 0) {
      sent = Send(wait, socket, batch.c_str(), batch.length, kHeaderSendMs);
      if (sent != kResultDone)
        return sent;
    }
  }
  // The trailing "--" marks the last delimiter.
  text.Format("\r\n--%s--\r\n", boundary.c_str());
  return SendText(wait, socket, text.c_str(), kHeaderSendMs);
}
