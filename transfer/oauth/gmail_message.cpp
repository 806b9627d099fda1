/*
 * Builds an e-mail as MIME text and wraps that text as the JSON body for a Gmail send.
 * BuildGmailMessageText writes the headers, the text part and the attachments in order, using the
 * helpers for names, content types and base64. BuildGmailRawJson then takes the finished text, so
 * it has to run second. Output goes into strings owned by the caller.
 */
#include "transfer/oauth/gmail_message.h"

#include <strings.h>

#include <cstring>

#include "core/crypto/base64.h"
#include "core/files/file_read.h"
#include "core/text/json_escape.h"
#include "transfer/mail/smtp_request.h"

namespace {

// The blank line ends the message's own headers, and the first boundary line opens the text part.
// The boundary must match the separators written in BuildGmailMessageText.
constexpr char kBoundaryStart[] =
    "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"boundarymixed\"\n\n"
    "--boundarymixed\n";
constexpr size_t kMaxNameBytes = 259;
constexpr size_t kMaxEncodedWordChars = 779;

bool EndsWithNoCase(const char* text, const char* ending) {
  const size_t length = strlen(text), endingLength = strlen(ending);
  // The length is compared first, as a name shorter than the ending would put the pointer before
  // its start.
  return length >= endingLength && strcasecmp(text + length - endingLength, ending) == 0;
}

// A header value without CR and LF.
void AppendHeaderValue(LLongString* text, const char* value) {
  for (const char* p = value ? value : ""; *p; ++p) {
    if (*p != '\r' && *p != '\n')
      text->AppendChar(*p);
  }
}

// The last path component (after the last "/" or "\"), at most kMaxNameBytes bytes.
void LastComponent(const char* path, LLongString* name) {
  // Both separators count, so "C:\mail/a.wav" gives "a.wav"; a path that ends in a separator gives
  // an empty name.
  const char* start = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\')
      start = p + 1;
  }
  const size_t length = strlen(start);
  name->Empty();
  name->AppendBytes(start, length < kMaxNameBytes ? length : kMaxNameBytes);
}

}  // namespace

const char* AttachmentContentType(const char* name) {
  if (EndsWithNoCase(name, ".wav"))
    return "audio/wav";
  if (EndsWithNoCase(name, ".mp3"))
    return "audio/mpeg";
  if (EndsWithNoCase(name, ".pdf"))
    return "application/pdf";
  return "application/octet-stream";
}

void EncodeMailHeaderText(const char* text, LLongString* out) {
  out->Empty();
  bool plain = true;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    plain = plain && *p < 0x80;
  if (plain) {
    out->Append(text);
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  constexpr char kEnd[] = "?=";
  out->Append("=?utf-8?q?");
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    // In the "q" encoding "=" starts an escape, "_" stands for a blank and "?" ends a field, so
    // these three are escaped, as are blanks and control characters.
    const bool stands = *p > 32 && *p < 0x80 && *p != '?' && *p != '_' && *p != '=';
    const size_t needed = stands ? 1 : 3;
    // Keeps room for the closing "?=" and stops between whole escapes. After the 10 opening
    // characters 255 escaped bytes fit: that makes 775, and one more would need 775 + 3 + 2 = 780.
    if (out->length + needed + strlen(kEnd) > kMaxEncodedWordChars)
      break;
    if (stands) {
      out->AppendChar(char(*p));
    } else {
      out->AppendChar('=');
      // High half first: the byte 0xC3 gives 12 and 3, written "=C3".
      out->AppendChar(kHex[*p >> 4]);
      out->AppendChar(kHex[*p & 15]);
    }
  }
  out->Append(kEnd);
}

void BuildGmailMessageText(const EmailMessage& message, LLongString* text) {
  text->AssignCString("To: ");
  AppendHeaderValue(text, message.To);
  text->Append("\nSubject: ");
  AppendHeaderValue(text, message.Subject);
  text->Append("\n");
  const bool withAttachments = message.Attachments && message.AttachmentCount > 0;
  if (withAttachments)
    text->Append(kBoundaryStart);
  // With attachments this line heads the first part; without them it is the last header of the
  // message itself. The blank line after it starts the text in both cases.
  text->Append("Content-Type: text/plain; charset=\"utf-8\"\n\n");
  text->Append(message.Body);
  if (!withAttachments)
    return;
  for (int i = 0; i < message.AttachmentCount; ++i) {
    const char* path = message.Attachments[i];
    LLongString bytes, name, encodedName, base64;
    // An unreadable file does not stop the message: the loop goes on, and the caller is not told
    // here.
    if (!path || !ReadWholeFile(path, bytes))
      continue;
    LastComponent(path, &name);
    EncodeMailHeaderText(name.c_str(), &encodedName);
    Base64EncodeToString(reinterpret_cast<const uint8_t*>(bytes.c_str()), bytes.length, &base64, 0);
    text->AppendFormat(
        "\n\n--boundarymixed\nContent-Type: %s\nContent-Disposition: attachment; "
        "filename=\"%s\"\nContent-Transfer-Encoding: base64\n\n",
        AttachmentContentType(name.c_str()), encodedName.c_str());
    text->AppendString(base64);
    text->Append("\n\n");
  }
  // Closes the multipart body, and is written even when every attachment was left out, since the
  // opening boundary is already in the text.
  text->Append("--boundarymixed--");
}

void BuildGmailRawJson(const LLongString& text, LLongString* json) {
  LLongString raw;
  // Encoded by length, and without line breaks so that the value stays one unbroken JSON string.
  Base64EncodeToString(reinterpret_cast<const uint8_t*>(text.c_str()), text.length, &raw,
                       kBase64NoPadding | kBase64NoLineBreaks);
  json->AssignCString("{\"raw\": \"");
  AppendJsonEscaped(json, raw.c_str());
  json->Terminate();
  json->Append("\"}");
}
