// The FTP listing line parsers over arbitrary bytes: ParseLine (and each of its three parsers on
// its own), the date, time and size readers, and the machine-listing line reader. Every field must
// stay within its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "transfer/ftp/ftp_dir_entry.h"
#include "transfer/ftp/ftp_listing.h"
#include "transfer/ftp/ftp_replies.h"

namespace {

void CheckLine(const FtpListLine& line) {
  if (line.name.Length() >= LShortString::kSize || line.group.Length() >= LShortString::kSize ||
      line.owner.Length() >= LShortString::kSize ||
      line.permissions.Length() >= LShortString::kSize) {
    abort();
  }
  if (line.hasDate && (line.month < 1 || line.month > 12))
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536)
    return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* line = text.c_str();  // stops at the first NUL, as a line from the network does
  FtpListLine parsed;
  if (FtpListing::ParseLine(line, &parsed))
    CheckLine(parsed);
  for (auto parser :
       {FtpListing::ParseUnixStrict, FtpListing::ParseUnixLoose, FtpListing::ParseDos}) {
    parsed.Clear();
    if (parser(line, &parsed))
      CheckLine(parsed);
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  if (FtpListing::ParseDate(line, &year, &month, &day) && (month < 1 || month > 12))
    abort();
  (void)FtpListing::ParseTime(line, &hour, &minute);
  int64_t bytes = 0;
  if (FtpListing::ParseSizeWithUnit(line, &bytes) && bytes < 0)
    abort();
  (void)FtpListing::MonthFromName(line);
  size_t pos = 0;
  FtpListing::Token token;
  while (FtpListing::NextToken(line, &pos, &token)) {
    if (token.end > strlen(line) || token.text.Length() >= LShortString::kSize)
      abort();
  }
  FtpDirEntry entry;
  if (FtpParseMlsdLine(line, &entry) && strlen(entry.name) >= sizeof entry.name)
    abort();
  return 0;
}
