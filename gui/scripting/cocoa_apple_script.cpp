/*
 * Builds the Apple event that calls a named handler and passes it to the base class to execute.
 * Run and the short overload both go through the two-argument RunWithEventDescriptorReturn, so a
 * null result is the one sign of failure for all of them.
 */
#include "gui/scripting/cocoa_apple_script.h"

#include <cctype>
#include <cstring>

std::unique_ptr<LCocoaAppleScript> LCocoaAppleScript::InitWithSource(const char* utf8) {
  return std::make_unique<LCocoaAppleScript>(utf8 ? utf8 : "");
}

std::unique_ptr<LCocoaAppleScript> LCocoaAppleScript::InitWithContentsOfUrl(const char* url,
                                                                            std::string* error) {
  std::unique_ptr<appkit::AppleScript> script =
      appkit::AppleScript::FromContentsOfUrl(url ? url : "", error);
  if (!script)
    return nullptr;
  // The loaded object is of the base class, so its source text is used to make one of this class.
  return std::make_unique<LCocoaAppleScript>(script->Source());
}

appkit::AppleEventDescriptor LCocoaAppleScript::MakeSubroutineEvent(
    const char* function,
    std::shared_ptr<appkit::AppleEventDescriptor> parameters) {
  appkit::AppleEventDescriptor event;
  event.type = appkit::kAppleEventType;
  event.eventClass = kEventClass;
  event.eventId = kEventId;
  event.returnId = appkit::kAutoGenerateReturnId;
  event.transactionId = 0;
  auto target = std::make_shared<appkit::AppleEventDescriptor>();
  target->type = appkit::kProcessSerialNumberType;
  // The two words are copied as raw bytes in the machine's byte order, high word first, 8 bytes in
  // all.
  const uint32_t psn[2] = {kCurrentProcessHigh, kCurrentProcessLow};
  target->data.resize(sizeof psn);
  std::memcpy(target->data.data(), psn, sizeof psn);
  event.target = std::move(target);
  std::string name = function ? function : "";
  for (char& c : name)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  event.parameters[kHandlerNameKeyword] = appkit::AppleEventDescriptor::Text(name);
  // With null parameters the event has no direct object entry at all, not an empty one.
  if (parameters)
    event.parameters[appkit::kDirectObjectKeyword] = std::move(parameters);
  return event;
}

std::shared_ptr<appkit::AppleEventDescriptor> LCocoaAppleScript::RunWithEventDescriptorReturn(
    const char* function) {
  return RunWithEventDescriptorReturn(function, nullptr);
}

std::shared_ptr<appkit::AppleEventDescriptor> LCocoaAppleScript::RunWithEventDescriptorReturn(
    const char* function,
    std::shared_ptr<appkit::AppleEventDescriptor> parameters) {
  // The error number is dropped here; callers see only null.
  int errorNumber = 0;
  return ExecuteAppleEvent(MakeSubroutineEvent(function, std::move(parameters)), &errorNumber);
}

bool LCocoaAppleScript::Run(const char* function,
                            std::shared_ptr<appkit::AppleEventDescriptor> parameters) {
  return RunWithEventDescriptorReturn(function, std::move(parameters)) != nullptr;
}
