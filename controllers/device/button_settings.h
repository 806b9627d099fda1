#pragma once

#include <string>

// Names of the controller settings: section "InputDevice", the configured device under its key
// "1", and the button keys below "ButtonMasks" and "CommandMap".
inline constexpr char kInputDeviceSection[] = "InputDevice";
inline constexpr char kConfiguredDeviceKey[] = "1";

// `left` and `child` joined with "/" and ended by one ("InputDevice" + "1" = "InputDevice/1/"); a
// trailing "/" of the child is dropped first, and an empty left part gives "/<child>/".
std::string JoinKeyPath(const std::string& left, const std::string& child);
// The key of the configured device: "InputDevice/1/".
std::string ConfiguredDeviceKey();
// Whether `name` is the canonical decimal form of a number below `count`; the number goes to
// `index`.
bool ParseButtonKey(const char* name, unsigned long count, unsigned long* index);
