#pragma once

#include <cstdint>
#include <string>

// Dropped data is identified by flavours: pasteboard type names (uniform type identifiers) that
// the toolkit numbers with small ids. Id 0 is no flavour (the empty name); kFlavorFiles ('hfs ')
// is the file list and stands for file URLs; every other name gets the next id of a counter that
// starts at 1, and keeps it for the life of the process. Any thread (one lock).

constexpr uint32_t kFlavorNone = 0;
constexpr uint32_t kFlavorFiles = 0x68667320;  // 'hfs '

// The name of an id; empty for 0 and for ids never given.
std::string FlavorNameForId(uint32_t id);
// The id of a name, registering a new name; 0 for the empty name.
uint32_t FlavorIdForName(const std::string& name);
