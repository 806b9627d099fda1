/*
 * Reads JSON text in one forward pass and builds a tree of typed values. One loop handles the
 * content of every container: it reads a key or a value at the cursor, files the value as a member
 * or an element, and recurses when a bracket opens. The top level runs through the same loop, so
 * the root first arrives as an element of the caller's value and is then moved into its place.
 * Methods share the cursor and the message; on a fault they leave both as they are, and the report
 * is built from them at the end.
 */
#include "core/json/json_parser.h"

#include <locale.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/text/short_string.h"
#include "core/text/text_routines.h"
#include "core/text/utf.h"

namespace {

// Each escape letter followed by the byte it stands for.
constexpr char kSimpleEscapes[] = "n\nr\rt\tb\bf\f\"\"//\\\\";
// Opening brackets, quotes and ':' are not in this set, so inside an unquoted token they are taken
// as part of it.
constexpr char kDelimiters[] = ",]} \t\r\n";
constexpr size_t kKeySize = sizeof(JsonMember::name);
constexpr size_t kReportSize = 520;

// Zero is left out, so skipping blanks stops at the end of the text. Bytes from 0x80 up are not
// blank whether char is signed or not.
bool IsJsonBlank(char c) {
  return c >= 1 && c <= 32;
}

bool IsDelimiter(char c) {
  return c == 0 || strchr(kDelimiters, c) != nullptr;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// The four hexadecimal digits at `digits` as one UTF-16 unit; -1 when one is not a digit.
int32_t HexUnit(const char* digits) {
  int32_t unit = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = HexValue(digits[i]);
    if (digit < 0)
      return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool IsHighSurrogate(int32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(int32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Numbers in JSON use '.', whatever the program's locale says.
double ParseCDouble(const char* text, char** end) {
  // Created once, on first use, and kept for the life of the program. Under a locale with a
  // decimal comma, plain strtod would stop at the '.' of "2.5" and give 2.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return strtod_l(text, end, cLocale);
}

// The walk goes from link to link, so at the end `tail` is the place to hang the new member, be it
// the list head or the last `next`. The new member goes last, which keeps the order of first
// appearance.
JsonMember* FindOrAppendMember(JsonValue* value, const char* name) {
  JsonMember** tail = &value->members.head;
  for (; *tail; tail = &(*tail)->next) {
    if (strcmp((*tail)->name, name) == 0)
      return *tail;
  }
  JsonMember* member = new JsonMember;
  CopyBounded(member->name, name, sizeof member->name);
  *tail = member;
  return member;
}

}  // namespace

int JsonParser::Parse(LWaitInterface* wait, JsonValue* root, const char* text) {
  start_ = text;
  cursor = text;
  const int result = ParseMembers(wait, root, Mode::kObject, 0);
  if (result == kResultCancelled)
    return result;
  if (result == kResultDone) {
    int memberCount = 0;
    // Counting stops at two, since only none, one or more matter below.
    for (JsonMember* member = root->members.head; member && memberCount < 2; member = member->next)
      ++memberCount;
    // The usual good case. The element is taken out before the assignment because assigning to
    // `*root` resets it first, which would free an element still inside.
    if (root->elementCount == 1 && memberCount == 0) {
      LPtr<JsonValue> single = root->TakeElement(0);
      *root = std::move(*single);
      return kResultDone;
    }
    if (root->elementCount == 0 && memberCount == 1)
      return kResultFailed;
    CopyBounded(message, kNotOneRoot, sizeof message);
  }
  Report(wait, text);
  return kResultFailed;
}

int JsonParser::ParseMembers(LWaitInterface* wait, JsonValue* value, Mode mode, int depth) {
  return ParseContent(wait, value, mode, depth, false);
}

int JsonParser::ParseElements(LWaitInterface* wait, JsonValue* value, Mode mode, int depth) {
  return ParseContent(wait, value, mode, depth, true);
}

bool JsonParser::ParseMemberScalar(JsonValue* value, const LLongString& token) {
  return StoreScalar(value, token);
}

bool JsonParser::ParseElementScalar(JsonValue* value, const LLongString& token) {
  return StoreScalar(value, token);
}

// An empty `pendingKey` means that the next string may be a key and any other value is an element.
// For "\"a\": 1" the first round stores the key a, and the second files 1 under it and clears the
// key. Members and elements can therefore land in the same value.
int JsonParser::ParseContent(LWaitInterface* wait,
                             JsonValue* value,
                             Mode mode,
                             int depth,
                             bool askCancel) {
  char pendingKey[kKeySize] = {};
  for (;;) {
    if (askCancel && wait && wait->IsCancelled())
      return kResultCancelled;
    SkipBlanks();
    const char c = *cursor;
    if (c == 0)
      return kResultDone;  // an unclosed container is accepted
    // Either bracket closes either kind of container. The comma after it is taken here, so the
    // caller's loop resumes at its next item.
    if (c == '}' || c == ']') {
      ++cursor;
      SkipComma();
      return kResultDone;
    }
    if (c == '{' || c == '[') {
      const int result = ParseNested(wait, value, pendingKey, depth);
      if (result != kResultDone)
        return result;
      continue;
    }
    LLongString token;
    if (c == '"' && !pendingKey[0]) {
      if (!ReadString(&token))
        return kResultFailed;
      SkipBlanks();
      // In an array a string is an element unless ':' follows; elsewhere a string with no key
      // pending is always taken as a key.
      if (mode == Mode::kArray && *cursor != ':') {
        JsonValue element;
        if (!ParseElementScalar(&element, token))
          return kResultFailed;
        if (!value->AppendElement(std::move(element)))
          return FailWith(kNoMemory);
        SkipComma();
        continue;
      }
      // A key: its quotes go, and the ':' after it is passed over unread.
      const char* key = token.c_str();
      if (token.length >= 2 && key[0] == '"' && key[token.length - 1] == '"') {
        // The token still has its quotes: for "\"a\"" of length 3 the byte at index 2 becomes the
        // terminator and `key` steps over the first one, leaving a.
        token.data[token.length - 1] = 0;
        ++key;
      } else {
        CopyBounded(message, kNotBound, sizeof message);
      }
      CopyBounded(pendingKey, key, sizeof pendingKey);
      if (*cursor)
        ++cursor;
      continue;
    }
    if (pendingKey[0]) {
      JsonMember* member = FindOrAppendMember(value, pendingKey);
      pendingKey[0] = 0;
      member->value.Reset();  // a key given again keeps its last value
      if (c == '"') {
        if (!ReadString(&token))
          return kResultFailed;
        // Bytes stuck to the closing quote are skipped, so "x"yz gives x.
        while (!IsDelimiter(*cursor))
          ++cursor;
      } else {
        ReadToken(&token);
        // The cursor stands on a delimiter, so there is no value. This must be caught here:
        // StoreScalar would take an empty text for an integer, because its test for digits holds
        // for zero characters.
        if (token.IsEmpty())
          return kResultFailed;
      }
      if (!ParseMemberScalar(&member->value, token))
        return kResultFailed;
      SkipComma();
      continue;
    }
    ReadToken(&token);
    // Reached by "[1,,2]": SkipComma takes one comma after the 1 and the second one yields an
    // empty token. No fault text is set on this way out.
    if (token.IsEmpty())
      return kResultFailed;
    JsonValue element;
    if (!ParseElementScalar(&element, token))
      return kResultFailed;
    if (!value->AppendElement(std::move(element)))
      return FailWith(kNoMemory);
    SkipComma();
  }
}

// The container that opens at the cursor: under the pending key as a member, else as an element.
int JsonParser::ParseNested(LWaitInterface* wait, JsonValue* value, char* pendingKey, int depth) {
  const Mode mode = *cursor == '[' ? Mode::kArray : Mode::kObject;
  const uint32_t type = mode == Mode::kArray ? JsonValue::kTypeArray : JsonValue::kTypeObject;
  // The bracket is passed before the depth check, so a report of too deep nesting counts it in the
  // column.
  ++cursor;
  // Each level costs a round of recursion, so this bounds the stack used. The outermost container
  // arrives with depth 0; 512 nested ones pass and the next one fails.
  if (depth >= kMaxDepth)
    return FailWith(kTooDeep);
  if (pendingKey[0]) {
    JsonMember* member = FindOrAppendMember(value, pendingKey);
    // This buffer belongs to the caller's loop. Left filled, it would make the item after this
    // container a second value for the same key.
    pendingKey[0] = 0;
    member->value.Reset();
    // Must follow Reset, which sets the type back to object.
    member->value.type = type;
    return ParseMembers(wait, &member->value, mode, depth + 1);
  }
  // The pointer into the element array stays good during the recursion, because only the new
  // element grows until it returns. This branch asks about cancelling; the one for members does
  // not.
  JsonValue* element = value->AppendElement(JsonValue());
  if (!element)
    return FailWith(kNoMemory);
  element->type = type;
  return ParseElements(wait, element, mode, depth + 1);
}

// Quotes are still on the token, which is how the string "true" is told from the literal. Strings
// are tried first, then literals, integers and last real numbers.
bool JsonParser::StoreScalar(JsonValue* value, const LLongString& token) {
  const char* text = token.c_str();
  const uint64_t length = token.length;
  if (text[0] == '"') {
    value->type = JsonValue::kTypeString;
    if (length < 2) {
      value->text = token;
      return true;
    }
    if (text[length - 1] != '"')
      return Fail(kNotBound);
    value->text.Release();
    value->text.AppendBytes(text + 1, length - 2);
    return true;
  }
  // Only the start is compared, so a longer token such as truex also counts as true.
  if (strncmp(text, "true", 4) == 0 || strncmp(text, "false", 5) == 0) {
    value->type = JsonValue::kTypeBool;
    // Clears the whole union, since the boolean covers just one of its bytes.
    value->number.integer = 0;
    value->number.boolean = text[0] == 't' ? 1 : 0;
    return true;
  }
  if (strncmp(text, "null", 4) == 0) {
    value->type = JsonValue::kTypeNull;
    return true;
  }
  // "-7" is an integer, as digits alone follow the sign. "2.5" and "1e3" contain other characters
  // and go on to the real number branch.
  const char* digits = text[0] == '-' ? text + 1 : text;
  if (strspn(digits, "0123456789") == strlen(digits)) {
    value->type = JsonValue::kTypeNumber;
    value->numberKind = JsonValue::kNumberInteger;
    value->number.integer = StrToInt64(text);
    return true;
  }
  char* end = nullptr;
  const double real = ParseCDouble(text, &end);
  // Fails only when no leading part is a number, as with zap; anything after a valid start is
  // ignored.
  if (end == text)
    return Fail(kBadValue);
  value->type = JsonValue::kTypeNumber;
  value->numberKind = JsonValue::kNumberFloat;
  value->number.real = real;
  return true;
}

// Builds the result in a second buffer and moves it over `text` only at the end, so a bad escape
// leaves `text` as it was. Enclosing quotes pass through as plain bytes.
bool JsonParser::UnescapeString(LLongString* text) {
  const char* raw = text->c_str();
  const uint64_t length = text->length;
  LLongString decoded;
  if (!decoded.Reserve(length + 1))  // decoding never lengthens the text
    return false;
  for (uint64_t i = 0; i < length;) {
    if (raw[i] != '\\') {
      decoded.PushChar(raw[i++]);
      continue;
    }
    if (i + 1 >= length)
      break;  // a '\' at the very end goes alone
    const char escaped = raw[i + 1];
    i += 2;
    if (escaped != 'u') {
      // A known escape gives its byte; an unknown one is dropped with its '\'.
      for (const char* pair = kSimpleEscapes; *pair; pair += 2) {
        if (*pair == escaped) {
          decoded.PushChar(pair[1]);
          break;
        }
      }
      continue;
    }
    // `i` now stands on the first digit. Fewer than four bytes left counts as a bad digit.
    const int32_t first = i + 4 <= length ? HexUnit(raw + i) : -1;
    if (first < 0)
      return Fail(kBadHexDigit);
    i += 4;
    // One or two units and a closing zero. D83D with DE00 becomes the four bytes F0 9F 98 80.
    uint16_t units[3] = {uint16_t(first), 0, 0};
    if (IsHighSurrogate(first)) {
      // A pair only with a low surrogate escaped right after; else the high one stands alone and
      // writes nothing, and the next escape is decoded by itself.
      if (i + 6 > length || raw[i] != '\\' || raw[i + 1] != 'u')
        continue;
      const int32_t second = HexUnit(raw + i + 2);
      if (second < 0)
        return Fail(kBadHexDigit);
      if (!IsLowSurrogate(second))
        continue;
      units[1] = uint16_t(second);
      i += 6;
    } else if (first == 0 || IsLowSurrogate(first)) {
      // A zero unit would end the text for readers of C strings, and a low surrogate means nothing
      // without a high one before it. Neither writes a byte.
      continue;
    }
    char utf8[8];
    Utf16ToUtf8(utf8, units, sizeof utf8);
    for (const char* b = utf8; *b; ++b)
      decoded.PushChar(*b);
  }
  decoded.Terminate();
  *text = std::move(decoded);
  return true;
}

// Finds the closing quote first and decodes afterwards. Escapes are stepped over whole, so the
// quote in \" does not end the string.
bool JsonParser::ReadString(LLongString* decoded) {
  const char* p = cursor + 1;
  for (;;) {
    if (*p == 0)
      return Fail(kNotDelimited);  // the cursor stays on the opening quote
    if (*p == '"')
      break;
    if (*p == '\\') {
      const int take = p[1] == 'u' ? 6 : 2;
      // Looks at each byte before jumping over it, so `p` can't pass the terminator when the text
      // ends inside an escape.
      for (int i = 1; i < take; ++i) {
        if (p[i] == 0)
          return Fail(kNotDelimited);
      }
      p += take;
      continue;
    }
    ++p;
  }
  decoded->AppendBytes(cursor, uint64_t(p + 1 - cursor));
  // Moved before decoding, so a bad digit is reported at the position after the closing quote, not
  // at the escape.
  cursor = p + 1;
  return UnescapeString(decoded);
}

void JsonParser::ReadToken(LLongString* token) {
  const char* start = cursor;
  while (!IsDelimiter(*cursor))
    ++cursor;
  token->AppendBytes(start, uint64_t(cursor - start));
}

void JsonParser::SkipBlanks() {
  while (IsJsonBlank(*cursor))
    ++cursor;
}

void JsonParser::SkipComma() {
  SkipBlanks();
  if (*cursor == ',')
    ++cursor;
}

bool JsonParser::Fail(const char* text) {
  CopyBounded(message, text, sizeof message);
  return false;
}

int JsonParser::FailWith(const char* text) {
  Fail(text);
  return kResultFailed;
}

// Lines count from 1; the column is the number of bytes between the line's start and the cursor,
// so a letter of two bytes adds two. "\r\n" is one line break. For "{} {}" the cursor has passed
// both objects, which gives (1:5).
void JsonParser::Report(LWaitInterface* wait, const char* text) {
  int line = 1;
  int column = 0;
  for (const char* p = text; p < cursor; ++p) {
    if (*p == '\r' || *p == '\n') {
      if (*p == '\r' && p + 1 < cursor && p[1] == '\n')
        ++p;
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  char report[kReportSize];
  snprintf(report, sizeof report, "Error near(%d:%d): %s", line, column, message);
  if (wait)
    wait->ReportMessage(report);
}
