#pragma once

#include "platform/graphics/text_layout.h"

// The toolkit numbers text alignments 0 left, 1 right, 2 centre; other numbers are left.
gfx::TextAlignment TextAlignmentFromNumber(int number);
