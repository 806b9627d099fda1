#include "app/mainwindow/chrome/percent_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PercentEncodingTest, EncodesAllButUnreservedBytesAndNeverCutsAnEscape) {
  struct Case {
    std::string text;
    std::string encoded;
  };
  const Case cases[] = {
      {"", ""},
      {"AZaz09!-._~", "AZaz09!-._~"},
      {"a b/\xC3\xBC", "a%20b%2F%C3%BC"},
      {"?&=+%", "%3F%26%3D%2B%25"},
      // 259 bytes fit exactly; one more is cut off.
      {std::string(259, 'a'), std::string(259, 'a')},
      {std::string(260, 'a'), std::string(259, 'a')},
      // 256 letters leave room for one escape (259 bytes) ...
      {std::string(256, 'a') + " b", std::string(256, 'a') + "%20"},
      // ... 257 do not: the escape is left out whole instead of being split.
      {std::string(257, 'a') + " ", std::string(257, 'a')},
      {std::string(258, 'a') + "/x", std::string(258, 'a')},
  };
  for (const Case& c : cases) {
    char out[kPercentEncodedSize];
    PercentEncode(c.text.c_str(), out);
    EXPECT_EQ(c.encoded, out) << c.text.size();
  }
}

}  // namespace
