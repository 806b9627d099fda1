/*
 * Turns item names and property lists into URL-escaped text and back. Both directions work on
 * separate fields: names and values are escaped one by one, so a "&" or "=" in the text can only
 * be a separator. Parsing therefore splits first and unescapes afterwards. Nothing is kept between
 * calls, and parsed pairs go to a callback instead of into an item.
 */
#include "core/queue/item_queue_codec.h"

#include <cstring>

#include "core/queue/item_queue_item.h"
#include "core/text/bounded_text.h"
#include "core/text/containers.h"
#include "core/text/short_string.h"
#include "core/text/url_escape.h"

namespace {

// Unescapes the `length` bytes at `field` into `out`.
void UnescapeField(const char* field, uint64_t length, LLongString& out) {
  // The field lies inside a longer text, while the decoder gets a pointer without a length, so it
  // works on a copy of just these bytes.
  LArray<char> escaped(length + 1);
  out.Empty();
  if (!escaped.data || !out.Reserve(length + 1))
    return;  // refused: the empty field
  memcpy(escaped.data, field, length);
  // Unescaping never lengthens a field ("%26" is three bytes and becomes one), so `length` bytes
  // are enough.
  BoundedText target{out.data, 0, length};
  UrlDecodeBounded(&target, escaped.data);
  out.length = target.length;
  out.Terminate();
}

}  // namespace

bool EscapeItemName(const char* name, char* out) {
  LLongString escaped;
  for (const char* c = name ? name : ""; *c; ++c)
    AppendUrlEncodedChar(&escaped, *c);
  escaped.Terminate();
  // Strictly less, to leave room for the NUL: a name of 100 slashes escapes to 300 bytes and is
  // refused.
  const bool fits = escaped.Length() < QueueItem::kNameSize;
  CopyBounded(out, fits ? escaped.c_str() : "", QueueItem::kNameSize);
  return fits;
}

void UnescapeItemName(const char* fileName, char* out) {
  LLongString name;
  UnescapeField(fileName ? fileName : "", fileName ? strlen(fileName) : 0, name);
  CopyBounded(out, name.c_str(), QueueItem::kNameSize);
}

void EncodeItemProperties(const QueueItem& item, LLongString* out) {
  out->Empty();
  bool first = true;
  for (QueueItemProperty* property = item.properties.head; property; property = property->next) {
    if (property->deleted)
      continue;
    // Tested by flag and not by position, so that a deleted first property leaves no leading "&".
    if (!first)
      out->PushChar('&');
    first = false;
    for (const char* c = property->name; *c; ++c)
      AppendUrlEncodedChar(out, *c);
    out->PushChar('=');
    for (const char* c = property->value.c_str(); *c; ++c)
      AppendUrlEncodedChar(out, *c);
  }
  out->Terminate();
}

void ParseItemProperties(const char* text,
                         uint64_t length,
                         void (*take)(void* context, const char* name, const char* value),
                         void* context) {
  LLongString name;
  LLongString value;
  uint64_t start = 0;
  while (start < length) {
    uint64_t end = start;
    while (end < length && text[end] != '&')
      ++end;
    // The first "=" splits the pair: "a=b=c" is the name "a" with the value "b=c".
    uint64_t equals = start;
    while (equals < end && text[equals] != '=')
      ++equals;
    UnescapeField(text + start, equals - start, name);
    if (equals < end)
      UnescapeField(text + equals + 1, end - equals - 1, value);
    else
      value.Empty();
    if (!name.IsEmpty()) {
      char cut[QueueItemProperty::kNameSize];
      CopyBounded(cut, name.c_str(), sizeof cut);
      // `cut` and `value` are reused or gone after the call, so `take` must copy what it keeps.
      take(context, cut, value.c_str());
    }
    start = end + 1;
  }
}
