#pragma once

namespace appkit {

// The states of check boxes, radio buttons and menu items.
constexpr int kMixedState = -1;
constexpr int kOffState = 0;
constexpr int kOnState = 1;

}  // namespace appkit
