// Dictation::ExpandFileNameTemplate: file names built from a record's fields and the clock.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/settings/ini_file.h"
#include "core/text/short_string.h"
#include "dictation/record/dictation.h"

namespace {

// The value of `token` (without its "%" signs) for the record; empty for an unknown token.
void TokenValue(const Dictation& record, const char* token, LShortString& out) {
  // Emptied first, so a token that matches nothing below simply vanishes from the file name.
  out.Clear();
  const char* section = Dictation::kFileSection;
  if (strcmp(token, "dict-name") == 0) {
    record.GetString(section, "name", "", out.Data());
    return;
  }
  if (strcmp(token, "dict-num") == 0) {
    out.Format("%u", static_cast<unsigned>(record.GetInt(section, "number", 0)));
    return;
  }
  if (strcmp(token, "sender-num") == 0) {
    out.Format("%u", static_cast<unsigned>(record.GetInt(section, "senderid", 0)));
    return;
  }
  if (strcmp(token, "priority") == 0) {
    // Masking to the low byte keeps the value within three digits: 5 gives "005", and 261 gives
    // "005" too.
    out.Format("%03u", static_cast<unsigned>(
                           record.GetInt(section, "priority", Dictation::kDefaultPriority)) &
                           255u);
    return;
  }
  // The offset turns a tm field into the number people write: tm_year counts from 1900 and tm_mon
  // from 0, so January 2026 is 126 + 1900 and 0 + 1, giving "2026" and "01".
  static const struct {
    const char* token;
    const char* format;
    int tm::*field;
    int offset;
  } kClockTokens[] = {
      {"now-year", "%04d", &tm::tm_year, 1900}, {"now-month", "%02d", &tm::tm_mon, 1},
      {"now-day", "%02d", &tm::tm_mday, 0},     {"now-hour", "%02d", &tm::tm_hour, 0},
      {"now-min", "%02d", &tm::tm_min, 0},      {"now-sec", "%02d", &tm::tm_sec, 0},
  };
  for (const auto& clock : kClockTokens) {
    if (strcmp(token, clock.token) != 0)
      continue;
    time_t now = time(nullptr);
    tm local = {};
    localtime_r(&now, &local);
    out.Format(clock.format, local.*clock.field + clock.offset);
    return;
  }
}

}  // namespace

// Alternates between literal text and a name between two percent signs until the pattern ends. In
// 2026, "a%now-year%b%%c" becomes "a2026b%c". A null pattern gives an empty name.
void Dictation::ExpandFileNameTemplate(char* out, const char* pattern) const {
  LShortString result;
  const char* p = pattern ? pattern : "";
  while (*p) {
    const char* percent = strchr(p, '%');
    if (!percent) {
      result.Append(p);
      break;
    }
    LShortString literal;
    size_t literalLength = static_cast<size_t>(percent - p);
    // One place stays free for the terminator written below, so a longer literal is cut; the token
    // name gets the same limit.
    if (literalLength > LShortString::kSize - 1)
      literalLength = LShortString::kSize - 1;
    memcpy(literal.Data(), p, literalLength);
    literal.Data()[literalLength] = 0;
    result.Append(literal);
    const char* close = strchr(percent + 1, '%');
    if (!close) {  // no closing sign: the rest as it stands
      result.Append(percent);
      break;
    }
    // Two signs in a row have no name between them and stand for one percent sign.
    if (close == percent + 1) {
      result.Append("%");
    } else {
      LShortString token;
      size_t tokenLength = static_cast<size_t>(close - percent - 1);
      if (tokenLength > LShortString::kSize - 1)
        tokenLength = LShortString::kSize - 1;
      memcpy(token.Data(), percent + 1, tokenLength);
      token.Data()[tokenLength] = 0;
      LShortString value;
      TokenValue(*this, token, value);
      result.Append(value);
    }
    // Goes on behind the closing sign in the pattern, so a percent sign inside an inserted value
    // is not expanded again.
    p = close + 1;
  }
  // `out` must hold LShortString::kSize bytes. It is written only here, once the pattern has been
  // read to its end.
  CopyBounded(out, result, LShortString::kSize);
}
