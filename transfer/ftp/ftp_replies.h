#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <ctime>

#include "core/text/short_string.h"

struct FtpDirEntry;

// Readers of what an FTP server says on its control connection and in machine listings: reply
// lines, the 227 reply of PASV, the folder of a PWD reply and the facts of MLSD and MLST lines.
// They read untrusted text with every index bounded. Stateless; any thread.

// What one line of a reply is.
enum class FtpReplyLineKind {
  kSkipped,  // empty, indented or a continuation ("123-"): part of a multi-line reply
  kFinal,    // ends the reply: the code and the text are set
};

// Classifies one control line (CR and LF already removed); for a final line, the decimal number
// at its start is the code and the text from the fifth character on is the text.
FtpReplyLineKind FtpParseReplyLine(const char* line, uint16_t* code, LShortString* text);

// The address and port of a 227 reply's six numbers "(a,b,c,d,p1,p2)"; false when one is missing,
// above 255, or the port is 0.
[[nodiscard]] bool FtpParsePassiveReply(const char* text, uint8_t address[4], uint16_t* port);

// The text between the first pair of double quotes of a PWD reply (at most 259 characters);
// false without a pair.
[[nodiscard]] bool FtpParseQuotedFolder(const char* text, LShortString* folder);

// A time of fourteen digits YYYYMMDDhhmmss (seconds: the rest of the digits) in UTC, as a time
// value; false when fewer than fourteen digits come.
[[nodiscard]] bool FtpParseUtcTimestamp(const char* text, time_t* value);

// The value of the fact `name` ("size=", lower case) in a fact list, up to the next ';', matched
// without case; false when absent.
[[nodiscard]] bool FtpFindFact(const char* facts, const char* name, LShortString* value);

// Fills `entry` from one MLSD line "facts name": the name after the first blank, the time, kind,
// size and mode facts; false when the line has no name.
[[nodiscard]] bool FtpParseMlsdLine(const char* line, FtpDirEntry* entry);

// The local offset from UTC in seconds now (positive east of Greenwich).
long FtpUtcOffsetSeconds();
