#pragma once

#include <cstdint>

// The option bits of a tree view; the view reads the two named here.
using LTreeFlags = uint32_t;
// Labels can be edited in place.
constexpr LTreeFlags kTreeFlagEditLabels = 0x8;
// Rows carry check boxes.
constexpr LTreeFlags kTreeFlagCheckBoxes = 0x100;
