#include "core/xml/xml_parser.h"

#include <cstdio>
#include <cstring>

#include "core/text/utf.h"

namespace {

constexpr char kEntityError[] =
    "Strings starting with an ampersand (&) must end with a semicolon (;). Either replace the '&' "
    "with '&amp;' or add a ';' at the end of the control string.";
constexpr char kNameCharacterError[] =
    "Tag and attribute names cannot contain quotes or an ampersand (&). Check that every attribute "
    "is written as name=\"value\".";
// Room for a message with three names of kTokenSize characters.
constexpr size_t kMessageSize = 1024;

bool IsTokenDelimiter(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '/' || c == '=' || c == '>';
}

// Appends the NUL-terminated `text` to the token of `length` characters, keeping at most
// kTokenSize - 1 of them; further characters are dropped.
void KeepInToken(char* token, size_t* length, const char* text) {
  for (; *text; ++text) {
    if (*length < XmlParser::kTokenSize - 1)
      token[(*length)++] = *text;
  }
  token[*length] = 0;
}

int HexDigitValue(int c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The UTF-16 unit that a numeric entity name ("#x41", "#65") stands for.
uint16_t NumericEntityUnit(const char* name) {
  uint32_t value = 0;
  if (name[1] == 'x' || name[1] == 'X') {
    for (const char* c = name + 2; *c; ++c) {
      const int digit = HexDigitValue(static_cast<unsigned char>(*c));
      if (digit >= 0)
        value = value * 16 + static_cast<uint32_t>(digit);  // other characters skipped
    }
  } else {
    for (const char* c = name + 1; *c >= '0' && *c <= '9'; ++c)
      value = value * 10 + static_cast<uint32_t>(*c - '0');
  }
  return static_cast<uint16_t>(value);  // taken as one 16-bit unit; unsigned wrap-around is fine
}

}  // namespace

XmlParser::XmlParser(const char* text, LWaitInterface* waitInterface)
    : source(text ? text : ""), wait(waitInterface) {}

int XmlParser::PeekChar() const {
  return static_cast<unsigned char>(source[position]);
}

int XmlParser::GetChar() {
  const int c = PeekChar();
  if (c == 0)
    return 0;
  ++position;
  ++charsRead_;
  if (c != '\r' && c != '\n') {
    ++column;
    return c;
  }
  // CR LF and LF CR are one line end.
  const int next = PeekChar();
  if ((next == '\r' || next == '\n') && next != c)
    ++position;
  ++line;
  column = 1;
  return '\n';
}

bool XmlParser::ReadToken(char* token, int* endChar) {
  size_t length = 0;
  token[0] = 0;
  int quote = 0;
  for (;;) {
    const int c = GetChar();
    if (c == 0 || (!quote && IsTokenDelimiter(c))) {
      *endChar = c;
      return true;
    }
    // A quoted or escaped name can hold characters that no name may hold (blanks, "=", ">"), which
    // a tree written back would not read the same: the error makes a writer leave the text alone.
    // The token is still read as before, so readers that go on past errors see the same tree.
    if (c == '"' || c == '\'') {
      SetError(kNameCharacterError);
      if (!quote) {
        quote = c;
        continue;
      }
      if (c == quote) {
        quote = 0;
        continue;
      }
    }
    if (c == '&') {
      char entity[kEntityTextSize];
      if (!ReadEntity(entity)) {
        *endChar = PeekChar();
        return false;
      }
      SetError(kNameCharacterError);
      KeepInToken(token, &length, entity);
    } else {
      const char kept[2] = {static_cast<char>(c), 0};
      KeepInToken(token, &length, kept);
    }
    if ((length == 3 && strcmp(token, "!--") == 0) ||
        (length == 8 && (strcmp(token, "!DOCTYPE") == 0 || strcmp(token, "![CDATA[") == 0))) {
      *endChar = c;
      return true;
    }
  }
}

bool XmlParser::ReadAttributeValue(LLongString* value, int* endChar) {
  value->Empty();
  if (PeekChar() == ' ')
    GetChar();
  int quote = 0;
  for (;;) {
    const int c = GetChar();
    if (c == 0 || (!quote && IsTokenDelimiter(c))) {
      *endChar = c;
      value->Terminate();
      return true;
    }
    if (c == '"' || c == '\'') {
      if (!quote) {
        quote = c;
        continue;
      }
      if (c == quote) {
        quote = 0;
        continue;
      }
    }
    if (c == '&') {
      char entity[kEntityTextSize];
      if (!ReadEntity(entity)) {
        *endChar = PeekChar();
        value->Terminate();
        return false;
      }
      value->AppendChars(entity);
    } else {
      value->PushChar(static_cast<char>(c));
    }
  }
}

bool XmlParser::ReadEntity(char* text) {
  text[0] = 0;
  char name[kMaxEntityName + 1];
  size_t length = 0;
  for (;;) {
    const int c = PeekChar();
    if (c == ';') {
      GetChar();
      break;
    }
    // The offending character is left unread: the error points at it.
    if (c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || length == kMaxEntityName) {
      SetError(kEntityError);
      return false;
    }
    name[length++] = static_cast<char>(GetChar());
  }
  name[length] = 0;

  struct Named {
    const char* name;
    const char* text;
  };
  static constexpr Named kNamed[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
  for (const Named& entry : kNamed) {
    if (strcmp(name, entry.name) == 0) {
      strcpy(text, entry.text);
      return true;
    }
  }
  if (name[0] == '#') {
    const uint16_t units[2] = {NumericEntityUnit(name), 0};
    Utf16ToUtf8(text, units, kEntityTextSize);
    return true;
  }
  strcpy(text, "&");  // unknown names are dropped
  return true;
}

void XmlParser::SetError(const char* messageFormat,
                         const char* name1,
                         const char* name2,
                         const char* name3) {
  if (HasError())
    return;
  char message[kMessageSize];
  snprintf(message, sizeof message, messageFormat, name1 ? name1 : "", name2 ? name2 : "",
           name3 ? name3 : "");
  char full[kMessageSize + 64];
  snprintf(full, sizeof full, "Ln %d, Col %d: %s", static_cast<int>(line), static_cast<int>(column),
           message);
  CopyUtf8Truncated(error, full, sizeof error);
}

bool XmlParser::CheckCancelled() {
  if (cancelled)
    return true;
  if (charsRead_ < nextCancelCheck_)
    return false;
  nextCancelCheck_ = charsRead_ + kCancelCheckChars;
  if (wait && wait->IsCancelled())
    cancelled = true;
  return cancelled;
}
