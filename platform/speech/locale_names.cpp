/*
 * Looks up a display name by scanning a fixed table, and returns pointers to string literals that
 * the caller must not free.
 */
#include "platform/speech/locale_names.h"

#include <cstring>

namespace speech {
namespace {

struct LocaleName {
  const char* identifier;
  const char* displayName;
};

const LocaleName kLocaleNames[] = {
    {"en-US", "English (United States)"}, {"en-GB", "English (United Kingdom)"},
    {"en-AU", "English (Australia)"},     {"en-CA", "English (Canada)"},
    {"de-DE", "Deutsch (Deutschland)"},   {"fr-FR", "français (France)"},
    {"es-ES", "español (España)"},        {"it-IT", "italiano (Italia)"},
    {"nl-NL", "Nederlands (Nederland)"},  {"pt-BR", "português (Brasil)"},
};

}  // namespace

const char* LocaleDisplayName(const char* identifier) {
  if (!identifier)
    return nullptr;
  for (const LocaleName& name : kLocaleNames) {
    // The match is exact and case-sensitive, so "en-US" is found but "en-us" and "en_US" give
    // null.
    if (std::strcmp(name.identifier, identifier) == 0)
      return name.displayName;
  }
  return nullptr;
}

}  // namespace speech
