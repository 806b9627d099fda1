#pragma once

// The names the program shows for recognition locales: the locale's own name for itself, for the
// locales our speech components offer. Stateless; any thread.
namespace speech {

// "English (United States)" for "en-US"; null for an identifier the table does not name.
const char* LocaleDisplayName(const char* identifier);

}  // namespace speech
