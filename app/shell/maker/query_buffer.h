#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/bounded_text.h"
#include "core/text/long_string.h"

// The query strings that every page of the maker's web site opened by the program carries: who the
// program is, its installation and a few usage figures, built in a bounded caller-owned buffer.
// Main thread (they read the settings store and rand()).

// The product name sent URL-encoded as "&appname=".
inline constexpr char kProductName[] = "Tarvel Transcription";
// Bytes of a query buffer and the most characters written into it (one byte stays for the NUL).
inline constexpr size_t kQueryBufferBytes = 8194;
inline constexpr size_t kQueryBufferCapacity = kQueryBufferBytes - 1;

// A bounded text over the caller's storage: text beyond `capacity` is dropped, never written past
// it. The caller writes the NUL at data[length] (Terminate) when done.
struct QueryBuffer {
  QueryBuffer(char* data, size_t capacity) : data(data), capacity(capacity) {}

  // Formats with the program's formatter (FormatQueryV: "%s" as is, "%J" JSON-escaped, integers and
  // floats as printf) and appends; answers the length afterwards.
  uint64_t AppendFormat(const char* format, ...);
  // "?software=Tarvel&appname=...&version=...MAC&appbits=64&base=tarvel&domain=orvanto&pclass=plus",
  // then the referral code, installer, install id, help count, OS version and variant.
  void AppendStandardQuery();
  // The usage counter, a usage statistic, a user-choice statistic, the days of use and the used
  // keys; every piece only when it has a value.
  void AppendUsageParams();
  // "&refdata=" with the referral data URL-encoded, when there is any.
  void AppendRefData();
  // "&instsvar=" with the installer's variant, when there is one.
  void AppendInstallerVariant();
  // "&osclass=2&ipprivclass=" and the class of the computer's private IPv4 address.
  void AppendNetworkClass();
  // Writes the NUL after what was written.
  void Terminate() { data[length] = '\0'; }

  char* data;
  size_t length = 0;
  size_t capacity;
};

// One entry of the usage-count table: a feature id (0 ends the used part of the table) and how
// often it was used in this installation.
struct UsageCountEntry {
  uint32_t id = 0;
  uint32_t count = 0;
};

// Where AppendUsageParams reads the usage-count table. None installed: an empty table.
class LUsageCountTable {
 public:
  static void Install(const LUsageCountTable* table);
  static const LUsageCountTable* Installed();

  virtual size_t EntryCount() const = 0;
  virtual UsageCountEntry Entry(size_t index) const = 0;

 protected:
  ~LUsageCountTable() = default;
};

// "Software"/"RefData", every byte URL-escaped, into `out`; true when the result is not empty.
bool GetRefDataEncoded(LLongString& out);
// Days since "Settings"/"InstallDateFirst", rounded; false (and 0) when no install date is stored.
bool GetDaysSinceInstall(int& days);
// Picks one value at random among the settings "<group>/<name>" whose name is not in `excluded`
// (null-terminated list; null for none): its name (at most 259 characters) and its value read as a
// decimal integer. False when there is none.
bool PickRandomSettingsValue(char (&name)[260],
                             int& count,
                             const char* group,
                             const char* const* excluded);
// "A" for a first octet of 1-126, "B" for 128-191, "C" for 192-223, else "" (no address, loopback,
// multicast and reserved). `address` is in host byte order.
const char* PrivateNetworkClass(uint32_t address);
