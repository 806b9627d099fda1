#pragma once

#include <map>
#include <string>

namespace prefs {

// The values of one domain, by key, in byte order of the keys.
using Entries = std::map<std::string, std::string>;

// The text form of a domain file: one line per entry, "key=value" and a LF. In keys and values
// every "%", "=", control character (below 32) and DEL is written as "%" and two upper-case
// hexadecimal digits, so any text, line breaks included, survives and the first "=" of a line
// always separates key and value. Stateless; any thread.
std::string EncodeEntries(const Entries& entries);

// Reads that form back. Lines without "=" and lines with an empty key are skipped; a "%" not
// followed by two hexadecimal digits stands for itself; of two lines with one key the later wins.
Entries DecodeEntries(const std::string& text);

}  // namespace prefs
