#pragma once

namespace appkit {

// The states of buttons and menu items (off, on, mixed).
constexpr int kOffState = 0;
constexpr int kOnState = 1;
constexpr int kMixedState = -1;

}  // namespace appkit
