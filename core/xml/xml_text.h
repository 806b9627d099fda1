#pragma once

#include "core/text/long_string.h"

// Text helpers of the XML reader and writer. Stateless; any thread.

// Appends `text` to `out` with "<" as "&lt;", ">" as "&gt;", "\"" as "&quot;" and "&" as "&amp;";
// apostrophes stay. Characters go in with PushChar: the caller terminates `out`.
void XmlEscapeText(LLongString* out, const char* text);

// Removes, in place, the leading characters 1-31 and the trailing characters below 32; blanks (32)
// stay at both ends.
void XmlTrimControlChars(char* text);
