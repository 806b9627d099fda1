/*
 * Decides what becomes of typed or pasted text and answers line questions by stepping through the
 * storage's paragraphs. It keeps no state. The line functions rely on a paragraph's range
 * including its line break, so that the end of one is the start of the next.
 */
#include "gui/edit/edit_text_rules.h"

#include <glib.h>

#include <algorithm>

namespace {

// The converted copy belongs to the caller of GLib, hence the g_free. It can be longer than the
// input.
std::string ChangeCase(std::string_view text, bool upper) {
  gchar* changed = upper ? g_utf8_strup(text.data(), static_cast<gssize>(text.size()))
                         : g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string result = changed ? changed : "";
  g_free(changed);
  return result;
}

}  // namespace

LEditInputDecision FilterEditInput(const LEditInputRules& rules,
                                   size_t textLength,
                                   size_t replacedLength,
                                   std::string_view replacement) {
  LEditInputDecision decision;
  // The min keeps the unsigned subtraction from wrapping. Replacing 2 of 4 units with "xy" gives 4
  // - 2 + 2 = 4.
  const size_t newLength =
      textLength - std::min(replacedLength, textLength) + appkit::Utf16Length(replacement);
  if (newLength >= rules.maximumLength) {
    decision.kind = LEditInputDecision::Kind::kRefuseLimit;
    return decision;
  }
  if (rules.uppercase || rules.lowercase) {
    decision.filtered = ChangeCase(replacement, rules.uppercase);
  } else if (rules.digitsOnly) {
    // Going by bytes is enough: in UTF-8 the bytes of a longer character are all above the ASCII
    // digits. Input without digits gives an empty replacement.
    for (char c : replacement) {
      if (c >= '0' && c <= '9')
        decision.filtered += c;
    }
  } else {
    return decision;
  }
  decision.kind = LEditInputDecision::Kind::kReplace;
  return decision;
}

std::string FlattenToOneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

size_t NumberOfLinesBasedOnLineBreaks(const appkit::TextStorage& storage) {
  size_t lines = 0;
  for (size_t position = 0; position < storage.Length(); ++lines)
    position = storage.ParagraphRange({position, 0}).End();
  return lines;
}

size_t CharIndexOfLine(const appkit::TextStorage& storage, size_t line) {
  size_t position = 0;
  for (size_t i = 0; i < line; ++i) {
    position = storage.ParagraphRange({position, 0}).End();
    if (position >= storage.Length())
      return 0;
  }
  return position;
}

size_t LineLength(const appkit::TextStorage& storage, size_t index) {
  return storage.ParagraphRange({std::min(index, storage.Length()), 0}).length;
}

size_t LineFromCharIndex(const appkit::TextStorage& storage, size_t index) {
  if (index > storage.Length())
    return 0;
  size_t line = 0;
  for (size_t position = 0; position < storage.Length(); ++line) {
    const size_t end = storage.ParagraphRange({position, 0}).End();
    // The end of a text without a final break still belongs to its last line.
    if (index < end || (end == storage.Length() && index == end &&
                        storage.ParagraphRange({position, 0}) == storage.ParagraphRange({end, 0})))
      return line;
    position = end;
  }
  return line;
}

appkit::TextRange16 ReportedSelectionRange(appkit::TextRange16 selection, size_t textLength) {
  if (selection.length > 0 || textLength == 0)
    return selection;
  return appkit::TextRange16{selection.location > 0 ? selection.location - 1 : 0, 1};
}
