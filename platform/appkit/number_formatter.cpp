/*
 * Converts numbers to plain digits and back. Both directions go through Rounded, so a shown value
 * and a read one follow the same fraction limit; reading checks the text's shape before converting
 * it.
 */
#include "platform/appkit/number_formatter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace appkit {
namespace {

constexpr int kDecimalFractionDigits = 3;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether the whole text is an optional minus, digits and (when allowed) a point and digits, with
// at least one digit.
bool IsPlainNumber(const std::string& text, bool allowsPoint) {
  // "5." and ".5" pass when a point is allowed; "-" and "." fail for lack of a digit.
  size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
  size_t digits = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at)
    ++digits;
  if (at < text.size() && text[at] == '.' && allowsPoint)
    for (++at; at < text.size() && IsDigit(text[at]); ++at)
      ++digits;
  return digits > 0 && at == text.size();
}

}  // namespace

// Overwrites earlier float and fraction settings, so call it before those setters.
void NumberFormatter::SetNumberStyle(Style style) {
  style_ = style;
  allowsFloats_ = style == Style::kDecimal;
  maximumFractionDigits_ = style == Style::kDecimal ? kDecimalFractionDigits : 0;
}

double NumberFormatter::Rounded(double number) const {
  const int digits = style_ == Style::kDecimal ? maximumFractionDigits_ : 0;
  const double scale = std::pow(10.0, digits);
  const double rounded = std::round(number * scale) / scale;
  // Scaling can overflow for huge numbers; the number is then returned unrounded.
  return std::isfinite(rounded) ? rounded : number;
}

std::optional<std::string> NumberFormatter::StringForObjectValue(const ObjectValue& value) const {
  const double* number = std::get_if<double>(&value);
  if (!number)
    return std::nullopt;
  const int digits = style_ == Style::kDecimal ? maximumFractionDigits_ : 0;
  char text[400];
  std::snprintf(text, sizeof(text), "%.*f", digits, Rounded(*number));
  std::string shown = text;
  // Only a text with a point is trimmed, so 100 keeps its zeros: 1.500 becomes 1.5 and 2.000
  // becomes 2.
  if (shown.find('.') != std::string::npos) {
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.')
      shown.pop_back();
  }
  // With three digits, -0.0001 rounds to negative zero.
  if (shown == "-0")
    shown = "0";
  return shown;
}

bool NumberFormatter::GetObjectValue(const std::string& text,
                                     ObjectValue* value,
                                     std::string* error) const {
  if (text.empty()) {
    if (value)
      *value = std::monostate();
    return true;
  }
  double number = 0;
  // A number out of double's range also fails, and `value` is left untouched.
  if (!IsPlainNumber(text, allowsFloats_) ||
      std::from_chars(text.data(), text.data() + text.size(), number).ec != std::errc()) {
    if (error)
      *error = "The text is not a number.";
    return false;
  }
  if (value)
    *value = Rounded(number);
  return true;
}

}  // namespace appkit
