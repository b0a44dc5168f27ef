#include <gtest/gtest.h>

#include <string>

#include "forms/convert.h"
#include "forms/errors.h"

namespace forms {
namespace {

TEST(StrToInt, AcceptsOptionallySignedDecimal) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"0", 0},
               {"7", 7},
               {"-1", -1},
               {"+12", 12},
               {"007", 7},
               {"2147483647", 2147483647},
               {"-2147483648", -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RejectsEverythingElseWithTheFrameworkMessage) {
  for (const char* text : {"", "-", "+", "abc", "1a", " 1", "1 ", "--1", "+-1", "1.5", "2147483648", "0x10"}) {
    try {
      StrToInt(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const ConversionError& error) {
      EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

}  // namespace
}  // namespace forms
