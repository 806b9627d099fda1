/*
 * Leaves the verdict on each partial text to a filter function and returns string values
 * unchanged; a refusal leaves the error text unset.
 */
#include "gui/controls/edit_control_formatter.h"

bool LEditControlFormatter::IsPartialStringValid(const std::string& partial,
                                                 std::string* /*error*/) {
  return pFunc && pFunc(pWindow, partial.c_str());
}

std::optional<std::string> LEditControlFormatter::StringForObjectValue(
    const appkit::ObjectValue& value) const {
  if (const std::string* text = std::get_if<std::string>(&value))
    return *text;
  return std::nullopt;
}
