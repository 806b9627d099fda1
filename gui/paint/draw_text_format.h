#pragma once

// How a paint context places text in its box. The last three fields are set by the drawing
// operations (0, true, 0.0) and not read by the text layout.
struct LDrawTextFormat {
  int horizontal = 0;  // 0 left, 1 centre, 2 right, anything else natural
  int vertical = 0;    // 0 top, 1 centre, 2 bottom
  int noWrap = 0;      // non-zero: a single line
  int trimming = 0;    // 0 none, 1 character, 2 word, 3 ellipsis
  int reserved = 0;
  bool flag = true;
  float extra = 0.0f;
};

// Text trimming modes.
constexpr int kTrimNone = 0;
constexpr int kTrimCharacter = 1;
constexpr int kTrimWord = 2;
constexpr int kTrimEllipsis = 3;

template <typename T>
struct LBoundingBox2T {
  T left = 0;
  T top = 0;
  T right = 0;
  T bottom = 0;
};
