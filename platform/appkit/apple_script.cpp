/*
 * Makes text and list descriptors and loads a script's source from disk, while running an event is
 * answered with an error number and no result.
 */
#include "platform/appkit/apple_script.h"

#include <fstream>
#include <sstream>

namespace appkit {

std::shared_ptr<AppleEventDescriptor> AppleEventDescriptor::Text(const std::string& utf8) {
  auto descriptor = std::make_shared<AppleEventDescriptor>();
  descriptor->type = kUnicodeTextType;
  descriptor->data.assign(utf8.begin(), utf8.end());
  return descriptor;
}

std::shared_ptr<AppleEventDescriptor> AppleEventDescriptor::List() {
  auto descriptor = std::make_shared<AppleEventDescriptor>();
  descriptor->type = kListType;
  return descriptor;
}

std::string AppleEventDescriptor::StringValue() const {
  return type == kUnicodeTextType ? std::string(data.begin(), data.end()) : std::string();
}

std::unique_ptr<AppleScript> AppleScript::FromContentsOfUrl(const std::string& url,
                                                            std::string* error) {
  const std::string prefix = "file://";
  const std::string path = url.rfind(prefix, 0) == 0 ? url.substr(prefix.size()) : url;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    if (error)
      *error = "The script file could not be read.";
    return nullptr;
  }
  std::ostringstream text;
  // An empty file inserts nothing, so the script is made with empty source and is not treated as a
  // read error.
  text << file.rdbuf();
  return std::make_unique<AppleScript>(text.str());
}

std::shared_ptr<AppleEventDescriptor> AppleScript::ExecuteAppleEvent(const AppleEventDescriptor&,
                                                                     int* errorNumber) {
  if (errorNumber)
    *errorNumber = kAppleScriptUnavailable;
  return nullptr;
}

}  // namespace appkit
