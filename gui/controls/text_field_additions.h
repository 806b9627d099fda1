#pragma once

#include <cstddef>
#include <string>

#include "core/text/long_string.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/text_layout.h"

namespace appkit {
class TextField;
}

// The operations every text field of the toolkit shares (static texts, inputs, password inputs,
// the hyperlink): id, text in and out as zero-terminated UTF-8, alignment, number-only and
// read-only, and the drawing of a static field. Main thread only.
struct LTextFieldAdditions {
  // Copies out go into buffers of this size unless the caller gives one.
  static constexpr int kTextBufferSize = 260;
  // The name "LCocoaTextInputSetText" an input posts, with itself as object, after setText.
  static const char kSetTextNotification[];

  // A label: left-aligned, no bezel, no background, neither editable nor selectable.
  static void setStatic(appkit::TextField& field);
  // An input: left-aligned, background, no bezel, editable and selectable, one unwrapped line.
  static void setInput(appkit::TextField& field);
  static void setID(appkit::TextField& field, int id);
  // The text as attributed text: a non-empty earlier text keeps its attributes; otherwise the
  // field's font, line spacing of a third of the system label size, lines no taller than the
  // font and the field's line breaking. The field's alignment covers the whole text.
  static void setStaticText(appkit::TextField& field, const char* utf8);
  // The plain value; an input (not a password input) then posts kSetTextNotification.
  static void setText(appkit::TextField& field, const char* utf8);
  static std::string getText(const appkit::TextField& field);
  static void getText(const appkit::TextField& field, char* buffer);
  // The text cut to `length` bytes with its terminating zero, at a character boundary; nothing
  // is written for a length of 0 or less.
  static void getText(const appkit::TextField& field, char* buffer, int length);
  static void getTextLong(const appkit::TextField& field, LStringLongTemplate<char>* out);
  // UTF-8 bytes.
  static size_t getTextLength(const appkit::TextField& field);
  // Also aligns the whole of a non-empty attributed text.
  static void setTextAlignment(appkit::TextField& field, gfx::TextAlignment alignment);
  static void setTextAlignmentLeft(appkit::TextField& field);
  static void setTextAlignmentRight(appkit::TextField& field);
  static void setTextAlignmentCenter(appkit::TextField& field);
  // A new number formatter (LNumberValueFormatter) that keeps the length limit of the formatter
  // installed before (a length or number formatter's; none otherwise).
  static void setNumberOnly(appkit::TextField& field);
  static void setReadOnly(appkit::TextField& field);
  static int getInt(const appkit::TextField& field);
  // A static field: nothing when not visible; its background; its text in its text colour, on
  // one line at a point when it fits and the title rectangle is at most 24 points high, else
  // wrapped into the title rectangle.
  static void drawStatic(appkit::TextField& field, gfx::Canvas& canvas);
};
