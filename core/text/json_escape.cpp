/*
 * Both entry points adapt the shared escaping template to their target by handing each output byte
 * to its PushChar.
 */
#include "core/text/json_escape.h"

void AppendJsonEscaped(LLongString* target, const char* text) {
  if (!target)
    return;
  EscapeJsonBytes(text, [target](char c) { target->PushChar(c); });
}

void AppendJsonEscapedBounded(BoundedText* target, const char* text) {
  if (!target)
    return;
  EscapeJsonBytes(text, [target](char c) { target->PushChar(c); });
}
