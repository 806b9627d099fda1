#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace appkit {

// A four-character code as a big-endian 32-bit number ('ascr' = 0x61736372).
constexpr uint32_t AppleEventCode(const char (&code)[5]) {
  return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
         (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

inline constexpr uint32_t kAppleEventType = AppleEventCode("aevt");
inline constexpr uint32_t kProcessSerialNumberType = AppleEventCode("psn ");
inline constexpr uint32_t kListType = AppleEventCode("list");
inline constexpr uint32_t kUnicodeTextType = AppleEventCode("utxt");
inline constexpr uint32_t kDirectObjectKeyword = AppleEventCode("----");
inline constexpr int16_t kAutoGenerateReturnId = -1;

// A descriptor of an Apple event, as a script runner takes and returns it: a typed value (text,
// a process serial number's bytes), a list of descriptors, or an event with its target and
// keyword parameters.
struct AppleEventDescriptor {
  uint32_t type = 0;
  std::vector<uint8_t> data;
  std::vector<std::shared_ptr<AppleEventDescriptor>> items;  // list items
  // Events only.
  uint32_t eventClass = 0;
  uint32_t eventId = 0;
  int16_t returnId = 0;
  int32_t transactionId = 0;
  std::shared_ptr<AppleEventDescriptor> target;
  std::map<uint32_t, std::shared_ptr<AppleEventDescriptor>> parameters;

  static std::shared_ptr<AppleEventDescriptor> Text(const std::string& utf8);
  static std::shared_ptr<AppleEventDescriptor> List();
  std::string StringValue() const;  // the text of a text descriptor; "" otherwise
};

// A script held as its source text. This system has no AppleScript: a script is never compiled
// or run, and every event sent to it fails with kAppleScriptUnavailable. Main thread only.
class AppleScript {
 public:
  static constexpr int kAppleScriptUnavailable = -1708;  // the event was not handled

  explicit AppleScript(std::string source) : source_(std::move(source)) {}
  virtual ~AppleScript() = default;

  // The script of a file:// URL or path; null (and `error` set) when the file cannot be read.
  static std::unique_ptr<AppleScript> FromContentsOfUrl(const std::string& url, std::string* error);

  const std::string& Source() const { return source_; }
  // Null, with `errorNumber` (may be null) set: there is nothing to run the event.
  std::shared_ptr<AppleEventDescriptor> ExecuteAppleEvent(const AppleEventDescriptor& event,
                                                          int* errorNumber);

 private:
  std::string source_;
};

}  // namespace appkit
