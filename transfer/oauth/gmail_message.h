#pragma once

#include "core/text/long_string.h"

struct EmailMessage;

// The text of a message for the Gmail interface, with LF line ends: "To" and "Subject" headers,
// then, only with attachments, a multipart/mixed body with the boundary "boundarymixed"; the text
// part always. Attachments are base64 with line breaks; a file that cannot be read whole is left
// out. CR and LF are taken out of the To and Subject texts, so that they cannot add header lines.
// Any thread.
void BuildGmailMessageText(const EmailMessage& message, LLongString* text);

// The JSON object {"raw": ...} with `text` in base64 (standard alphabet, no padding, no line
// breaks).
void BuildGmailRawJson(const LLongString& text, LLongString* json);

// An attachment's content type by its extension (any letter case).
const char* AttachmentContentType(const char* name);

// A header text as a mail header carries it: as it stands when every byte is below 0x80, else one
// "=?utf-8?q?...?=" word (at most 779 characters) in which bytes above 32 and below 0x80 other
// than "?", "_" and "=" stand as they are and every other byte is "=" and two hexadecimal digits.
void EncodeMailHeaderText(const char* text, LLongString* out);
