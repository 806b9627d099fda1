#pragma once

// The default command map of each model key: one action key per button index ("" = no action),
// ended by a null entry. Some keys (such as "Custom") have a map but no model. Static data; any
// thread.

// The map registered for `key` (exact), or null.
const char* const* FindControllerDefaultMap(const char* key);
