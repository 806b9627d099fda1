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

// Options of text inputs and edit views, in the order of the record.
struct LEditFlags {
  bool flag0 = false;
  bool password = false;
  bool flag2 = false;
  bool flag3 = false;
  bool numbersOnly = false;
  bool readOnly = false;  // for edit views: a bezel border
  bool horizontalScroller = false;
  bool verticalScroller = false;
  bool noScrollers = false;
  bool flag9 = false;
  bool flag10 = false;
  bool flag11 = false;
  int alignment = 0;  // 0 left, 1 centre, 2 right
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
