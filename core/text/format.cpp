#include "core/text/format.h"

#include <cstdio>

#include "core/text/json_escape.h"

namespace {

// One numeric conversion is printed into a buffer of this size; its text is cut to fit.
constexpr size_t kConversionBufferSize = 272;
// The first bytes of a long-string target, reserved before formatting into it.
// Characters a short string keeps before its NUL.
constexpr uint64_t kShortStringLimit = LShortString::kSize - 1;
// Widths and precisions saturate here, so that parsing a long digit run cannot overflow and the
// value handed to snprintf stays one the C library must support. The output is cut at
// kConversionBufferSize - 1 characters in any case.
constexpr int kFieldLimit = 4095;

bool IsModifier(char c) {
  return c == '.' || (c >= '0' && c <= '9') || c == 'l' || c == 'z' || c == 'L';
}

// What the modifier bytes between '%' and the conversion say.
struct Modifiers {
  bool zeroPad = false;
  int width = -1;      // -1: none given
  int precision = -1;  // -1: none given
  bool wide = false;   // a 64-bit integer argument
  bool longDouble = false;
};

int AddDigit(int value, char digit) {
  int next = (value < 0 ? 0 : value) * 10 + (digit - '0');
  return next > kFieldLimit ? kFieldLimit : next;
}

Modifiers ParseModifiers(const char* begin, const char* end) {
  Modifiers m;
  bool afterDot = false;
  for (const char* p = begin; p < end; ++p) {
    char c = *p;
    if (c == '.') {
      if (!afterDot)
        m.precision = 0;  // "%.f" means precision 0, as in printf
      afterDot = true;
    } else if (c >= '0' && c <= '9') {
      if (afterDot) {
        m.precision = AddDigit(m.precision, c);
      } else if (c == '0' && m.width < 0) {
        m.zeroPad = true;
      } else {
        m.width = AddDigit(m.width, c);
      }
    } else {  // 'l', 'z' or 'L'
      m.wide = true;
    }
  }
  m.longDouble = end > begin && end[-1] == 'L';
  return m;
}

// Writes a clean printf directive: '%', flags, width, precision, `length` and `conversion`.
void BuildDirective(char* out,
                    const Modifiers& m,
                    bool allowZeroAndPrecision,
                    const char* length,
                    char conversion) {
  char* p = out;
  *p++ = '%';
  if (m.zeroPad && allowZeroAndPrecision)
    *p++ = '0';
  if (m.width >= 0)
    p += snprintf(p, 8, "%d", m.width);
  if (m.precision >= 0 && allowZeroAndPrecision)
    p += snprintf(p, 9, ".%d", m.precision);
  while (*length)
    *p++ = *length++;
  *p++ = conversion;
  *p = 0;
}

enum class ArgumentKind { kNone, kSigned, kUnsigned, kChar, kPointer, kFloat };

ArgumentKind KindOf(char conversion) {
  switch (conversion) {
    case 'd':
    case 'i':
      return ArgumentKind::kSigned;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      return ArgumentKind::kUnsigned;
    case 'c':
      return ArgumentKind::kChar;
    case 'p':
      return ArgumentKind::kPointer;
    case 'e':
    case 'f':
    case 'g':
    case 'E':
    case 'F':
    case 'G':
    case 'a':
    case 'A':
      return ArgumentKind::kFloat;
    default:
      return ArgumentKind::kNone;
  }
}

// Prints one numeric argument into `text` (kConversionBufferSize bytes, always terminated).
// The argument is fetched by the type the conversion and modifiers name, and the directive
// handed to snprintf is rebuilt to match that type exactly.
void ConvertNumber(char* text,
                   ArgumentKind kind,
                   const Modifiers& m,
                   char conversion,
                   va_list& args) {
  char directive[32];
  text[0] = 0;
  switch (kind) {
    case ArgumentKind::kSigned:
      BuildDirective(directive, m, true, m.wide ? "ll" : "", conversion);
      if (m.wide)
        snprintf(text, kConversionBufferSize, directive, va_arg(args, long long));
      else
        snprintf(text, kConversionBufferSize, directive, va_arg(args, int));
      break;
    case ArgumentKind::kUnsigned:
      BuildDirective(directive, m, true, m.wide ? "ll" : "", conversion);
      if (m.wide)
        snprintf(text, kConversionBufferSize, directive, va_arg(args, unsigned long long));
      else
        snprintf(text, kConversionBufferSize, directive, va_arg(args, unsigned int));
      break;
    case ArgumentKind::kChar:
      BuildDirective(directive, m, false, "", 'c');
      snprintf(text, kConversionBufferSize, directive, va_arg(args, int));
      break;
    case ArgumentKind::kPointer:
      BuildDirective(directive, m, false, "", 'p');
      snprintf(text, kConversionBufferSize, directive, va_arg(args, void*));
      break;
    case ArgumentKind::kFloat:
      BuildDirective(directive, m, true, m.longDouble ? "L" : "", conversion);
      if (m.longDouble)
        snprintf(text, kConversionBufferSize, directive, va_arg(args, long double));
      else
        snprintf(text, kConversionBufferSize, directive, va_arg(args, double));
      break;
    case ArgumentKind::kNone:
      break;
  }
}

// The grammar, over any target with a `void operator()(char)`.
template <typename Put>
void RunFormat(const char* format, va_list& args, Put&& put) {
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      put(*p++);
      continue;
    }
    const char* percent = p++;
    const char* modifiersBegin = p;
    while (IsModifier(*p))
      ++p;
    const char* modifiersEnd = p;
    char conversion = *p;
    if (conversion == 0) {  // '%' at the end: literal, and stop at the NUL
      for (const char* q = percent; q < p; ++q)
        put(*q);
      return;
    }
    ++p;
    switch (conversion) {
      case '%':
        put('%');
        continue;
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text)
          while (*text)
            put(*text++);
        continue;
      }
      case 'J':
        EscapeJsonBytes(va_arg(args, const char*), put);
        continue;
      default:
        break;
    }
    ArgumentKind kind = KindOf(conversion);
    if (kind == ArgumentKind::kNone) {  // outside the grammar: literal, no argument
      for (const char* q = percent; q < p; ++q)
        put(*q);
      continue;
    }
    char text[kConversionBufferSize];
    ConvertNumber(text, kind, ParseModifiers(modifiersBegin, modifiersEnd), conversion, args);
    for (const char* q = text; *q; ++q)
      put(*q);
  }
}

}  // namespace

uint64_t FormatToStringV(LLongString* target, const char* format, va_list args) {
  if (!target || !format)
    return 0;
  va_list walk;
  va_copy(walk, args);
  RunFormat(format, walk, [target](char c) { target->PushChar(c); });
  va_end(walk);
  return target->length;
}

uint64_t FormatStringJsonV(LLongString* target, const char* format, va_list args) {
  return FormatToStringV(target, format, args);
}

uint64_t FormatQueryV(BoundedText* target, const char* format, va_list args) {
  if (!target || !format)
    return 0;
  va_list walk;
  va_copy(walk, args);
  RunFormat(format, walk, [target](char c) { target->PushChar(c); });
  va_end(walk);
  return target->length;
}

uint64_t FormatQuery(BoundedText* target, const char* format, ...) {
  va_list args;
  va_start(args, format);
  uint64_t length = FormatQueryV(target, format, args);
  va_end(args);
  return length;
}

uint64_t FormatShortV(char* out, const char* format, va_list args) {
  BoundedText bounded{out, 0, kShortStringLimit};
  FormatQueryV(&bounded, format, args);
  out[bounded.length] = 0;
  return bounded.length;
}
