#pragma once

#include <cstdint>

#include "platform/graphics/geometry.h"

// The records that dialogs pass to the control creators, and the rectangle controls start at.

// Off the visible area until the layout places the control (points).
constexpr gfx::Rect kDefaultControlRect{0, -300, 500, 30};

// How a button made by CreateButton looks: kinds 1 and 2 are image buttons; the third flag makes
// a check button; the text position is 0 (text left-aligned), 1 (default) or 2 (text below the
// image). The first two flags are not read by the creators.
struct LButtonStyle {
  int kind = 0;
  bool flag1 = false;
  bool flag2 = false;
  bool checkButton = false;
  int textPosition = 1;
};

// Options of edit views, in the order of the record. Text inputs read three of its positions
// by other meanings: the second is the password flag, the fifth number-only and the sixth
// read-only (the accessors below name them).
struct LEditFlags {
  bool resizable = false;   // a multi-line view resizes with its scroll view
  bool lowercase = false;   // input converted to lower case
  bool uppercase = false;   // input converted to upper case (wins over the next two)
  bool digitsOnly = false;  // input keeps only its decimal digits
  bool readOnly = false;
  bool border = false;      // a bezel border round the scroll view
  bool horzScroll = false;  // scroll bars of a multi-line view
  bool vertScroll = false;
  bool singleLine = false;
  bool richText = false;
  bool autoLinks = false;  // automatic link detection, only with richText
  bool spare = false;
  int32_t textAlignment = 0;  // 0 left, 1 centre, 2 right; other values keep the default

  // The record as text inputs are given it.
  static LEditFlags TextInput(bool password, bool numbersOnly, bool readOnly) {
    LEditFlags flags;
    flags.lowercase = password;
    flags.readOnly = numbersOnly;
    flags.border = readOnly;
    return flags;
  }
  bool password() const { return lowercase; }
  bool numbersOnly() const { return readOnly; }
  bool inputReadOnly() const { return border; }
};

// Options of list views, handed to the list view unchanged.
struct LListFlags {
  bool flags[8] = {};
};

// How static text is set: truncation 1 middle, 2 tail, other none; alignment 0 left, 1 centre,
// 2 right, other unchanged.
struct LStaticTextFormat {
  int truncation = 0;
  int alignment = 0;
};
