#pragma once

#include <optional>
#include <string>

#include "platform/appkit/formatter.h"

class LMacWindow;

// An input's filter of its window: every text typed so far goes to the window's filter function
// (with the window and the text as UTF-8), whose answer decides; without a function every edit is
// refused. Main thread only.
class LEditControlFormatter : public appkit::Formatter {
 public:
  using Filter = bool (*)(LMacWindow* window, const char* utf8);

  const char* ClassName() const override { return "LEditControlFormatter"; }

  bool IsPartialStringValid(const std::string& partial, std::string* error) override;
  // A text as it is; none for any other value.
  std::optional<std::string> StringForObjectValue(const appkit::ObjectValue& value) const override;

  Filter filterFunction() const { return pFunc; }
  void setFilterFunction(Filter filter) { pFunc = filter; }
  LMacWindow* llibWindow() const { return pWindow; }
  void setLlibWindow(LMacWindow* window) { pWindow = window; }

 private:
  Filter pFunc = nullptr;
  LMacWindow* pWindow = nullptr;
};
