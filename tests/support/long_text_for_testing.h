#pragma once

#include "core/text/long_string.h"
#include "core/text/pointers.h"

namespace tarvel::test {

// A counted long string holding `text`, as the string containers store values.
inline LPtr<LLongString> LongText(const char* text) {
  return LPtr<LLongString>(new LLongString(text));
}

}  // namespace tarvel::test
