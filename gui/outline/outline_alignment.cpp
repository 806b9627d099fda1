/*
 * Turns an alignment number into the text layout's enum, with a fallback for unknown numbers.
 */
#include "gui/outline/outline_alignment.h"

gfx::TextAlignment TextAlignmentFromNumber(int number) {
  switch (number) {
    case 1:
      return gfx::TextAlignment::kRight;
    case 2:
      return gfx::TextAlignment::kCenter;
    default:
      return gfx::TextAlignment::kLeft;
  }
}
