#pragma once

#include <memory>
#include <string>

#include "platform/appkit/apple_script.h"

// The script runner: calls a named handler of a script with an Apple event "call a subroutine"
// ('ascr'/'psbr') addressed to this process. Scripts never run on this system (see
// appkit::AppleScript), so every call reports failure; nothing of the script or its parameters
// is ever run as a command. Main thread only.
class LCocoaAppleScript : public appkit::AppleScript {
 public:
  static constexpr uint32_t kEventClass = appkit::AppleEventCode("ascr");
  static constexpr uint32_t kEventId = appkit::AppleEventCode("psbr");
  static constexpr uint32_t kHandlerNameKeyword = appkit::AppleEventCode("snam");
  // The current process's serial number: high word 0, low word 2.
  static constexpr uint32_t kCurrentProcessHigh = 0;
  static constexpr uint32_t kCurrentProcessLow = 2;

  explicit LCocoaAppleScript(std::string source) : appkit::AppleScript(std::move(source)) {}
  // initWithSource: (UTF-8 text).
  static std::unique_ptr<LCocoaAppleScript> InitWithSource(const char* utf8);
  // initWithContentsOfURL:error:; null (and `error` set) when the file cannot be read.
  static std::unique_ptr<LCocoaAppleScript> InitWithContentsOfUrl(const char* url,
                                                                  std::string* error);

  // The subroutine event for the handler (its name lower-cased as 'snam'), with `parameters` (a
  // list descriptor; may be null) as the direct object.
  static appkit::AppleEventDescriptor MakeSubroutineEvent(
      const char* function,
      std::shared_ptr<appkit::AppleEventDescriptor> parameters);

  // The handler's result; null when the script did not run.
  std::shared_ptr<appkit::AppleEventDescriptor> RunWithEventDescriptorReturn(const char* function);
  std::shared_ptr<appkit::AppleEventDescriptor> RunWithEventDescriptorReturn(
      const char* function,
      std::shared_ptr<appkit::AppleEventDescriptor> parameters);
  // True when the handler returned a result.
  bool Run(const char* function, std::shared_ptr<appkit::AppleEventDescriptor> parameters);
};
